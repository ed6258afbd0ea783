/*
 * Computes four complex Compton form factors H, E, Ht and Et at one (xi, t, Q2) as a sea part plus
 * valence and pole terms. The sea part is an integral over complex conformal spin j on a fixed set
 * of nodes, its integrand split into factors of Q2, t and xi so that tables can reuse each one.
 * These factor vectors share the node index k of contour() and are multiplied entry by entry. The
 * valence part is given by its imaginary part on the line x = xi, from which dispersion integrals
 * with one subtraction at x = xi produce the real part.
 */
#include "Km15.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "ComplexGamma.h"
#include "DispersionIntegral.h"

namespace tostrel::km15 {
namespace {

constexpr double kPi = std::numbers::pi;
// Colour factors of QCD and the LO beta function beta0 = -11 + 2 n_f / 3
// (in the convention of a = alpha_s / (2 pi)).
constexpr double kCF = 4.0 / 3.0;
constexpr double kCA = 3.0;
constexpr double kTF = 0.5;
constexpr double kBeta0 = -11.0 + 2.0 * kFlavours / 3.0;
// sum_q e_q^2 / n_f for u, d, s, c: (4/9 + 1/9 + 1/9 + 4/9) / 4.
constexpr double kChargeFactor = 5.0 / 18.0;
// Declared range of the fit in -t [GeV^2] and xB.
constexpr double kRangeMaxMinusT = 1.0;
constexpr double kRangeTOverQ2 = 0.25;
constexpr double kRangeXBMin = 1e-5;
constexpr double kRangeXBMax = 0.65;

// (z)_p = z (z+1) ... (z+p-1).
template <typename T>
T pochhammer(T z, int p) {
  // An empty product (p = 0) gives 1; for example (2)_3 = 2 * 3 * 4 = 24. The template serves both
  // the real numerator and the complex denominator of conformalMoment.
  T product = 1.0;
  for (int i = 0; i < p; ++i) product *= z + static_cast<double>(i);
  return product;
}

}  // namespace

SeaModel km15SeaModel() {
  return {{kSeaNorm, kSeaIntercept, kSeaSlope, kSeaMass2, kSeaPochhammer, kSeaWaves, 0.0},
          {kGluonNorm, kGluonIntercept, kGluonSlope, kGluonMass2, kGluonPochhammer, kGluonWaves, 0.0}};
}

// One-loop running in closed form. kBeta0 is negative, so the denominator grows with Q2 and the
// coupling falls; at Q2 = kCouplingRefScale the logarithm is zero and kCouplingAtRef comes back.
double coupling(double Q2) {
  return kCouplingAtRef / (1.0 - 0.5 * kBeta0 * kCouplingAtRef * std::log(Q2 / kCouplingRefScale));
}

Complex wilsonCoefficient(Complex j) {
  // Gamma(3/2) = sqrt(pi)/2.
  const double gamma32 = 0.5 * std::sqrt(kPi);
  // 2^(j+1) Gamma(j+5/2) / (Gamma(3/2) Gamma(j+3)), combined as logarithms because the separate
  // Gamma functions become extremely small far up the contour. At j = 0 it is 2 * 1.5 / 2 = 1.5.
  return std::exp((j + 1.0) * std::numbers::ln2 + logGamma(j + 2.5) - logGamma(j + 3.0)) / gamma32;
}

// Argument n is j + 1, not j. Two sum rules check any edit: qq vanishes at n = 1, where s1 = 1
// gives -3 - 1 + 4 = 0, and qq + gq vanishes at n = 2, where the two are 32/9 and -32/9.
AnomalousDimensions anomalousDimensions(Complex n) {
  const Complex s1 = std::numbers::egamma + digamma(n + 1.0);
  const Complex n2 = n * n + n + 2.0;
  AnomalousDimensions g;
  g.qq = kCF * (-3.0 - 2.0 / (n * (n + 1.0)) + 4.0 * s1);
  g.qg = -4.0 * kFlavours * kTF * n2 / (n * (n + 1.0) * (n + 2.0));
  g.gq = -2.0 * kCF * n2 / ((n - 1.0) * n * (n + 1.0));
  g.gg = 0.5 * (-22.0 * kCA / 3.0 - 8.0 * kCA * (1.0 / ((n - 1.0) * n) + 1.0 / ((n + 1.0) * (n + 2.0)) - s1) +
                8.0 * kFlavours * kTF / 3.0);
  return g;
}

// Holds everything in the evolution that does not depend on Q2, so that a change of scale costs
// only two exponentials per partial wave.
EvolutionBasis evolutionBasis(Complex j) {
  EvolutionBasis b;
  b.g = anomalousDimensions(j + 1.0);
  const AnomalousDimensions& g = b.g;
  // Eigenvalues of the 2x2 matrix; the root written as d sqrt(1 + 4 qg gq / d^2)
  // stays continuous along the contour, and E is symmetric in the labels.
  const Complex d = g.qq - g.gg;
  const Complex root = d * std::sqrt(1.0 + 4.0 * g.qg * g.gq / (d * d));
  b.plus = 0.5 * (g.qq + g.gg + root);
  b.minus = 0.5 * (g.qq + g.gg - root);
  b.inverse = 1.0 / (b.plus - b.minus);
  return b;
}

double couplingLogRatio(double Q2from, double Q2to) { return std::log(coupling(Q2to) / coupling(Q2from)); }

// With logRatio = 0 both exponentials are 1 and the matrix reduces to the identity. Towards higher
// Q2 logRatio is negative, and since kBeta0 is negative too, a positive eigenvalue damps its
// component.
Evolution evolution(const EvolutionBasis& b, double logRatio) {
  const AnomalousDimensions& g = b.g;
  const Complex rPlus = std::exp(-b.plus / kBeta0 * logRatio);
  const Complex rMinus = std::exp(-b.minus / kBeta0 * logRatio);
  // E = P+ r+ + P- r-, projectors P+- = (gamma - lambda-+ 1) / (lambda+- - lambda-+).
  Evolution e;
  e.qq = ((g.qq - b.minus) * rPlus - (g.qq - b.plus) * rMinus) * b.inverse;
  e.qg = g.qg * (rPlus - rMinus) * b.inverse;
  e.gq = g.gq * (rPlus - rMinus) * b.inverse;
  e.gg = ((g.gg - b.minus) * rPlus - (g.gg - b.plus) * rMinus) * b.inverse;
  return e;
}

Evolution evolution(Complex j, double Q2from, double Q2to) {
  return evolution(evolutionBasis(j), couplingLogRatio(Q2from, Q2to));
}

Complex conformalMoment(const PartonMoments& a, Complex j, double t) {
  const double dipole = 1.0 - t / a.mass2;
  // Equals 1 at t = 0. Otherwise its numerator cancels the first factor of the Pochhammer
  // denominator and puts the t-dependent pole j = intercept - 1 + slope * t in its place. At j = 1
  // and t = 0 the whole moment is just norm.
  const Complex regge = (1.0 + j - a.intercept) / (1.0 + j - a.intercept - a.slope * t);
  return a.norm * pochhammer(2.0 - a.intercept, a.pochhammer) / pochhammer(1.0 - a.intercept + j, a.pochhammer) *
         regge / (dipole * dipole);
}

// Built once on first use and shared afterwards. Factor vectors made from it are tied to its node
// order, so they can be combined only with each other.
const Contour& contour() {
  static const Contour c = [] {
    Contour nodes;
    const GaussLegendreNodes rule = gaussLegendre(kContourOrder);
    for (std::size_t piece = 0; piece + 1 < kContourSplits.size(); ++piece) {
      const double lo = kContourSplits[piece], width = kContourSplits[piece + 1] - lo;
      for (int i = 0; i < kContourOrder; ++i) {
        // Re j stays at kContourAbscissa and the quadrature runs over Im j, piece by piece,
        // mapping the rule's unit interval to [lo, lo + width].
        nodes.j.emplace_back(kContourAbscissa, lo + width * rule.nodes[i]);
        nodes.weight.push_back(width * rule.weights[i]);
        nodes.tanHalfPiJ.push_back(std::tan(0.5 * kPi * nodes.j.back()));
      }
    }
    return nodes;
  }();
  return c;
}

SeaScaleDependence::SeaScaleDependence(const SeaModel& model) {
  const Contour& c = contour();
  fWaves.resize(c.j.size());
  for (std::size_t k = 0; k < c.j.size(); ++k) {
    for (int nu = 0; nu < 3; ++nu) {
      // The nu-th partial wave: Wilson coefficient and evolution at j + 2 nu.
      const Complex jn = c.j[k] + 2.0 * nu;
      const Complex wilson = wilsonCoefficient(jn);
      // The shift by 2 nu enters here alone; conformalMoment and the power of xi are taken at the
      // unshifted j.
      fWaves[k][nu] = {model.quark.waves[nu] * wilson, model.gluon.waves[nu] * wilson, evolutionBasis(jn)};
    }
  }
}

ScaleFactors SeaScaleDependence::at(double Q2) const {
  const double logRatio = couplingLogRatio(kInputScale, Q2);
  ScaleFactors s{std::vector<Complex>(fWaves.size()), std::vector<Complex>(fWaves.size())};
  for (std::size_t k = 0; k < fWaves.size(); ++k) {
    Complex quark = 0.0, gluon = 0.0;
    for (const Wave& w : fWaves[k]) {
      // Just the quark row of the matrix is used: qq carries the input quarks and qg the input
      // gluons. At Q2 = kInputScale qg is zero, so the gluon moments drop out there.
      const Evolution e = evolution(w.basis, logRatio);
      quark += w.quark * e.qq;
      gluon += w.gluon * e.qg;
    }
    s.quark[k] = kChargeFactor * quark;
    s.gluon[k] = kChargeFactor * gluon;
  }
  return s;
}

ScaleFactors scaleFactors(const SeaModel& model, double Q2) { return SeaScaleDependence(model).at(Q2); }

MomentFactors momentFactors(const SeaModel& model, double t, bool forE) {
  const Contour& c = contour();
  MomentFactors m{std::vector<Complex>(c.j.size()), std::vector<Complex>(c.j.size())};
  const double kappaQ = forE ? model.quark.kappa : 1.0;
  const double kappaG = forE ? model.gluon.kappa : 1.0;
  for (std::size_t k = 0; k < c.j.size(); ++k) {
    m.quark[k] = kappaQ * conformalMoment(model.quark, c.j[k], t);
    m.gluon[k] = kappaG * conformalMoment(model.gluon, c.j[k], t);
  }
  return m;
}

SkewnessFactors skewnessFactors(double xi) {
  const Contour& c = contour();
  SkewnessFactors x{std::vector<Complex>(c.j.size()), std::vector<Complex>(c.j.size())};
  const double logXi = std::log(xi);
  for (std::size_t k = 0; k < c.j.size(); ++k) {
    const Complex j = c.j[k];
    // xi^-(j+1) times the quadrature weight, which is included here and nowhere else. The real
    // part differs by the factor tan(pi j / 2).
    x.imaginary[k] = c.weight[k] * std::exp(-(j + 1.0) * logXi);
    x.real[k] = x.imaginary[k] * c.tanHalfPiJ[k];
  }
  return x;
}

std::vector<Complex> seaProducts(const ScaleFactors& s, const MomentFactors& m) {
  std::vector<Complex> f(s.quark.size());
  for (std::size_t k = 0; k < f.size(); ++k) f[k] = s.quark[k] * m.quark[k] + s.gluon[k] * m.gluon[k];
  return f;
}

// Evaluates n products at one xi. The array is ordered by node first, with product s at node k
// stored at products[k * n + s], so the inner loop runs over contiguous memory. It must hold n
// entries for each contour node; re and im are overwritten.
void seaCffs(const Complex* products, int n, const SkewnessFactors& x, double* re, double* im) {
  // Re(a b) written out: the library's complex product would compute the
  // imaginary part too, and the table build makes about 3e6 of these.
  for (int s = 0; s < n; ++s) re[s] = im[s] = 0.0;
  for (std::size_t k = 0; k < x.imaginary.size(); ++k) {
    const Complex xi = x.imaginary[k], xr = x.real[k];
    const Complex* f = products + k * static_cast<std::size_t>(n);
    for (int s = 0; s < n; ++s) {
      im[s] += xi.real() * f[s].real() - xi.imag() * f[s].imag();
      re[s] += xr.real() * f[s].real() - xr.imag() * f[s].imag();
    }
  }
}

Complex seaCff(const std::vector<Complex>& f, const SkewnessFactors& x) {
  double re = 0.0, im = 0.0;
  seaCffs(f.data(), 1, x, &re, &im);
  return {re, im};
}

Complex seaCff(const ScaleFactors& s, const MomentFactors& m, const SkewnessFactors& x) {
  return seaCff(seaProducts(s, m), x);
}

// The mapping seaScale(Q2) is applied here; scaleFactors and SeaScaleDependence::at take their Q2
// as given, so callers combining the factors themselves must apply it first.
Complex seaH(const SeaModel& model, double xi, double t, double Q2, bool forE) {
  return seaCff(scaleFactors(model, seaScale(Q2)), momentFactors(model, t, forE), skewnessFactors(xi));
}

// Imaginary part on the line x = xi. Here z = 1 - rho; at x = 1/3, for example, both are 1/2 and
// the leading factor is 3 pi / 4.
double valenceImaginaryPart(const ValenceParameters& v, double x, double t) {
  const double rho = (1.0 - x) / (1.0 + x);
  const double z = 2.0 * x / (1.0 + x);
  return kPi / (1.0 + x) * v.norm * v.skewRatio * std::pow(z, -(v.intercept + v.slope * t)) *
         std::pow(rho, v.power) / (1.0 - rho * t / v.mass2);
}

ValenceDispersion::ValenceDispersion() {
  const GaussLegendreNodes rule = gaussLegendre(kValenceOrder);
  for (int k = 0; k < kValenceOrder; ++k) {
    const double u = rule.nodes[k];
    // The substitution x = u^kValenceMapPower crowds nodes towards x = 0, where the Regge power of
    // z varies fastest. Its Jacobian kValenceMapPower * u^(kValenceMapPower - 1) goes into the
    // weight.
    const double u9 = std::pow(u, kValenceMapPower - 1);
    fX.push_back(u9 * u);
    fWeight.push_back(rule.weights[k] * kValenceMapPower * u9);
  }
}

// Principal-value integral of 2x / (xi^2 - x^2). Subtracting im0, the value at x = xi, removes the
// pole from the sum, and the logarithm restores the subtracted piece analytically; it is zero at
// xi^2 = 1/2. im[k] must be taken at x(k) and at the same t as im0.
double ValenceDispersion::vectorRealPart(double xi, const double* im, double im0) const {
  const double xi2 = xi * xi;
  double sum = 0.0;
  for (std::size_t k = 0; k < fX.size(); ++k) sum += fWeight[k] * 2.0 * fX[k] / (xi2 - fX[k] * fX[k]) * (im[k] - im0);
  return (sum + std::log(xi2 / (1.0 - xi2)) * im0) / kPi;
}

// Same subtraction with the kernel 2 xi / (xi^2 - x^2), whose principal value over (0, 1) is ln((1
// + xi) / (1 - xi)), for example ln 3 at xi = 1/2.
double ValenceDispersion::axialRealPart(double xi, const double* im, double im0) const {
  const double xi2 = xi * xi;
  double sum = 0.0;
  for (std::size_t k = 0; k < fX.size(); ++k) sum += fWeight[k] * 2.0 * xi / (xi2 - fX[k] * fX[k]) * (im[k] - im0);
  return (sum + std::log((1.0 + xi) / (1.0 - xi)) * im0) / kPi;
}

double subtractionConstant(double t) {
  const double dipole = 1.0 - t / kSubtractionMass2;
  return kSubtraction / (dipole * dipole);
}

double pionPole(double xi, double t) {
  const double dipole = 1.0 - t / kPionPoleMass2;
  return kPionPoleStrength * kPionPoleNorm / ((kPionMass2 - t) * dipole * dipole * xi);
}

bool inDeclaredRange(double xB, double t, double Q2) {
  // The two limits on -t meet at Q2 = 4 GeV^2: below that Q2 / 4 decides, above it the fixed 1
  // GeV^2. A NaN argument yields false.
  return Q2 >= kScaleFreeze && -t < std::min(kRangeMaxMinusT, kRangeTOverQ2 * Q2) && xB > kRangeXBMin &&
         xB < kRangeXBMax;
}

ComptonFormFactors evaluateKm15Cffs(double xi, double t, double Q2) {
  // Written as a negated condition so that a NaN xi is rejected as well. inDeclaredRange is not
  // consulted here; checking it is up to the caller.
  if (!(xi > 0.0 && xi < 1.0)) throw std::invalid_argument("evaluateKm15Cffs: xi outside (0, 1)");
  static const ValenceDispersion dispersion;
  const int n = dispersion.size();
  std::vector<double> imH(n), imHt(n);
  for (int k = 0; k < n; ++k) {
    imH[k] = valenceImaginaryPart(kValenceH, dispersion.x(k), t);
    imHt[k] = valenceImaginaryPart(kValenceHt, dispersion.x(k), t);
  }
  const double imH0 = valenceImaginaryPart(kValenceH, xi, t);
  const double imHt0 = valenceImaginaryPart(kValenceHt, xi, t);
  const Complex sea = seaH(km15SeaModel(), xi, t, Q2);
  const double delta = subtractionConstant(t);
  ComptonFormFactors f;
  // The subtraction constant enters H with a minus sign and E with a plus sign, so it cancels in H
  // + E. Keep both signs in step.
  f.H = {sea.real() + dispersion.vectorRealPart(xi, imH.data(), imH0) - delta, sea.imag() + imH0};
  f.E = {delta, 0.0};
  f.Ht = {dispersion.axialRealPart(xi, imHt.data(), imHt0), imHt0};
  f.Et = {pionPole(xi, t), 0.0};
  return f;
}

}  // namespace tostrel::km15
