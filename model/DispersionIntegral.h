#pragma once
// Real parts of the Compton form factors from their imaginary parts by the
// leading-order dispersion relation on [0, 1], in subtracted form (g0 = g(xi)):
//   vector (H, E):    Re = int_0^1 [g(x)-g0] 2x /(xi^2-x^2) dx + g0 ln(xi^2/(1-xi^2))
//   axial (Htilde):   Re = int_0^1 [g(x)-g0] 2xi/(xi^2-x^2) dx + g0 ln((1+xi)/(1-xi))
// The integrand is smooth at x = xi; its x -> 0 end-point singularity
// (g ~ x^-1.11 at worst) is removed by x = xi u^6 on [0, xi]; [xi, 1] is
// mapped linearly; each piece uses Gauss-Legendre in u on [0, 1].

#include <array>
#include <cstddef>
#include <vector>

namespace tostrel {

// Gauss-Legendre nodes per piece: 32 gives 6e-11 relative against adaptive
// quadrature over the model's range.
inline constexpr int kDispersionOrder = 32;

// Gauss-Legendre nodes and weights on [0, 1].
struct GaussLegendreRule {
  std::array<double, kDispersionOrder> nodes;
  std::array<double, kDispersionOrder> weights;
};

// The rule of order kDispersionOrder, computed once on first use.
const GaussLegendreRule& gaussLegendreRule();

// The Gauss-Legendre rule of any order n >= 1 on [0, 1]: nodes in increasing
// order, weights.
struct GaussLegendreNodes {
  std::vector<double> nodes;
  std::vector<double> weights;
};
GaussLegendreNodes gaussLegendre(int n);

// The quadrature points of the dispersion integral at one xi, with the
// kernels folded into the weights.
class DispersionNodes {
public:
  static constexpr int kCount = 2 * kDispersionOrder;  // points per integral

  // xi in (0, 1).
  explicit DispersionNodes(double xi);

  double xi() const { return fXi; }
  // The k-th point x_k in (0, 1), k < kCount.
  double x(int k) const { return fX[k]; }

  // Re F for F = H, E (kernel 1/(xi-x) - 1/(xi+x)) from g[k] = g(x_k) and
  // g0 = g(xi), with g = Im F / pi.
  double vectorRealPart(const double* g, double g0) const;
  // Re Htilde (kernel 1/(xi-x) + 1/(xi+x)) from g[k] and g0 likewise.
  double axialRealPart(const double* g, double g0) const;

  // The kernel of a real part.
  enum class Kernel { kVector, kAxial };
  // The real parts of count functions at once, function l sampled at
  // g[l * stride + k] (k < kCount) and at xi in g[l * stride + kCount], into
  // out[l]: each the same sum as vectorRealPart or axialRealPart, in the same
  // order and so to the last bit, but several side by side, so that the
  // additions of one do not wait for the previous one's.
  void realParts(Kernel kernel, const double* g, std::size_t stride, int count, double* out) const;

private:
  double fXi;
  std::array<double, kCount> fX;
  std::array<double, kCount> fWeightVector;  // w dx/du 2x/(xi^2-x^2)
  std::array<double, kCount> fWeightAxial;   // w dx/du 2xi/(xi^2-x^2)
  double fLogVector;                         // ln(xi^2/(1-xi^2))
  double fLogAxial;                          // ln((1+xi)/(1-xi))
};

}  // namespace tostrel
