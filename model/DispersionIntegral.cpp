#include "DispersionIntegral.h"

#include <cmath>
#include <numbers>

namespace tostrel {
namespace {

// Newton iteration on P_N stops when the step is below this [in cos theta].
constexpr double kNewtonTolerance = 1e-15;
constexpr int kNewtonMaxSteps = 100;
// Power of the substitution x = xi u^6 on [0, xi].
constexpr int kEndpointPower = 6;
// Real parts summed side by side by realParts: enough independent chains of
// additions to keep the adders busy.
constexpr int kRealPartsSideBySide = 4;

// P_N(x) and P'_N(x) by the three-term recurrence, |x| < 1.
struct LegendreValue {
  double p;
  double derivative;
};
LegendreValue legendre(int n, double x) {
  double p0 = 1.0;
  double p1 = x;
  for (int k = 2; k <= n; ++k) {
    const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
    p0 = p1;
    p1 = p2;
  }
  return {p1, n * (x * p1 - p0) / (x * x - 1.0)};
}

}  // namespace

// Nodes and weights by Newton iteration on the Legendre polynomial from the
// usual cosine first guess; the standard library has std::legendre but no
// quadrature rule, and a hand-typed table of 32 nodes could not be checked at
// a glance.
GaussLegendreNodes gaussLegendre(int n) {
  GaussLegendreNodes rule{std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < (n + 1) / 2; ++i) {
    double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    for (int step = 0; step < kNewtonMaxSteps; ++step) {
      const LegendreValue v = legendre(n, x);
      const double dx = v.p / v.derivative;
      x -= dx;
      if (std::abs(dx) < kNewtonTolerance) break;
    }
    const double derivative = legendre(n, x).derivative;
    const double w = 2.0 / ((1.0 - x * x) * derivative * derivative);
    // Map [-1, 1] to [0, 1]: nodes (1 -/+ x)/2, weights w/2.
    rule.nodes[i] = 0.5 * (1.0 - x);
    rule.nodes[n - 1 - i] = 0.5 * (1.0 + x);
    rule.weights[i] = 0.5 * w;
    rule.weights[n - 1 - i] = 0.5 * w;
  }
  return rule;
}

namespace {

GaussLegendreRule makeRule() {
  const GaussLegendreNodes general = gaussLegendre(kDispersionOrder);
  GaussLegendreRule rule{};
  for (int i = 0; i < kDispersionOrder; ++i) {
    rule.nodes[i] = general.nodes[i];
    rule.weights[i] = general.weights[i];
  }
  return rule;
}

}  // namespace

const GaussLegendreRule& gaussLegendreRule() {
  static const GaussLegendreRule rule = makeRule();
  return rule;
}

DispersionNodes::DispersionNodes(double xi) : fXi(xi) {
  const GaussLegendreRule& rule = gaussLegendreRule();
  const double xi2 = xi * xi;
  for (int i = 0; i < kDispersionOrder; ++i) {
    const double u = rule.nodes[i];
    // [0, xi]: x = xi u^6, dx = 6 xi u^5 du.
    const double u5 = std::pow(u, kEndpointPower - 1);
    const double xLow = xi * u5 * u;
    const double jacobianLow = kEndpointPower * xi * u5;
    // [xi, 1]: x = xi + (1 - xi) u.
    const double xHigh = xi + (1.0 - xi) * u;
    const double jacobianHigh = 1.0 - xi;
    const int kl = i;
    const int kh = kDispersionOrder + i;
    fX[kl] = xLow;
    fX[kh] = xHigh;
    const double denLow = xi2 - xLow * xLow;
    const double denHigh = xi2 - xHigh * xHigh;
    fWeightVector[kl] = rule.weights[i] * jacobianLow * 2.0 * xLow / denLow;
    fWeightVector[kh] = rule.weights[i] * jacobianHigh * 2.0 * xHigh / denHigh;
    fWeightAxial[kl] = rule.weights[i] * jacobianLow * 2.0 * xi / denLow;
    fWeightAxial[kh] = rule.weights[i] * jacobianHigh * 2.0 * xi / denHigh;
  }
  fLogVector = std::log(xi2 / (1.0 - xi2));
  fLogAxial = std::log((1.0 + xi) / (1.0 - xi));
}

double DispersionNodes::vectorRealPart(const double* g, double g0) const {
  double sum = 0.0;
  for (int k = 0; k < kCount; ++k) sum += fWeightVector[k] * (g[k] - g0);
  return sum + g0 * fLogVector;
}

double DispersionNodes::axialRealPart(const double* g, double g0) const {
  double sum = 0.0;
  for (int k = 0; k < kCount; ++k) sum += fWeightAxial[k] * (g[k] - g0);
  return sum + g0 * fLogAxial;
}

void DispersionNodes::realParts(Kernel kernel, const double* g, std::size_t stride, int count, double* out) const {
  const std::array<double, kCount>& weight = kernel == Kernel::kAxial ? fWeightAxial : fWeightVector;
  const double logTerm = kernel == Kernel::kAxial ? fLogAxial : fLogVector;
  int l = 0;
  for (; l + kRealPartsSideBySide <= count; l += kRealPartsSideBySide) {
    const double* a = g + static_cast<std::size_t>(l) * stride;
    const double* b = a + stride;
    const double* c = b + stride;
    const double* d = c + stride;
    const double a0 = a[kCount], b0 = b[kCount], c0 = c[kCount], d0 = d[kCount];
    double sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
    for (int k = 0; k < kCount; ++k) {
      sa += weight[k] * (a[k] - a0);
      sb += weight[k] * (b[k] - b0);
      sc += weight[k] * (c[k] - c0);
      sd += weight[k] * (d[k] - d0);
    }
    out[l] = sa + a0 * logTerm;
    out[l + 1] = sb + b0 * logTerm;
    out[l + 2] = sc + c0 * logTerm;
    out[l + 3] = sd + d0 * logTerm;
  }
  for (; l < count; ++l) {
    const double* a = g + static_cast<std::size_t>(l) * stride;
    out[l] = kernel == Kernel::kAxial ? axialRealPart(a, a[kCount]) : vectorRealPart(a, a[kCount]);
  }
}

}  // namespace tostrel
