/*
 * Combines the form factors into azimuthal harmonics: quadratically for the squared DVCS
 * amplitude, linearly for its interference with Bethe-Heitler. dvcsSquared calls down through
 * dvcsHarmonic0 to dvcsCoefficient, while interferenceHarmonics restores the factors of K and the
 * helicity that interferenceCoefficients leaves out. Values pass through arguments and results
 * alone, so calls can come in any order.
 */
#include "DvcsInterference.h"

#include <complex>

#include "PhysicsConstants.h"

namespace tostrel {
namespace {

// t / 4M^2 at t [GeV^2].
double tOver4M2(double t) { return t * kInverseFourM2; }

// Re(a b*), written out: the complex product would go through the library's
// NaN-safe multiplication.
double realOfProductWithConjugate(std::complex<double> a, std::complex<double> b) {
  return a.real() * b.real() + a.imag() * b.imag();
}

}  // namespace

double dvcsCoefficient(double xB, double t, const ComptonFormFactors& f) {
  const double x = xB;
  const double x2 = x * x;
  const double twoMinus = 2.0 - x;
  const double tau = tOver4M2(t);
  // tau is negative for t < 0, so the Et term adds to the sum, and the E term does too once -tau
  // exceeds x2 / (2 - x)^2, about 0.043 at x = 0.343.
  const double sum = 4.0 * (1.0 - x) * (std::norm(f.H) + std::norm(f.Ht)) -
                     x2 * 2.0 * (realOfProductWithConjugate(f.H, f.E) + realOfProductWithConjugate(f.Ht, f.Et)) -
                     (x2 + twoMinus * twoMinus * tau) * std::norm(f.E) -
                     x2 * tau * std::norm(f.Et);
  return sum / (twoMinus * twoMinus);
}

double dvcsHarmonic0(double xB, double y, double t, const ComptonFormFactors& f) {
  return 2.0 * (2.0 - 2.0 * y + y * y) * dvcsCoefficient(xB, t, f);
}

double dvcsSquared(double xB, double y, double Q2, double t, const ComptonFormFactors& f) {
  return dvcsHarmonic0(xB, y, t, f) / (y * y * Q2);
}

std::complex<double> interferenceCoefficient(double xB, double t, double F1, double F2,
                                             const ComptonFormFactors& f) {
  const double ratio = xB / (2.0 - xB);
  return F1 * f.H + ratio * (F1 + F2) * f.Ht - tOver4M2(t) * F2 * f.E;
}

std::complex<double> interferenceDeltaCoefficient(double xB, double F1, double F2,
                                                  const ComptonFormFactors& f) {
  const double ratio = xB / (2.0 - xB);
  return -ratio * (F1 + F2) * (ratio * (f.H + f.E) + f.Ht);
}

InterferenceCoefficients interferenceCoefficients(double xB, double y, double Q2, double t, double K2,
                                                  double F1, double F2, const ComptonFormFactors& f) {
  const std::complex<double> cI = interferenceCoefficient(xB, t, F1, F2, f);
  // The Ht terms of the two coefficients cancel here, so sum depends on H and E alone.
  const std::complex<double> sum = cI + interferenceDeltaCoefficient(xB, F1, F2, f);
  const double twoMinusY = 2.0 - y;
  const double oneMinusY = 1.0 - y;
  InterferenceCoefficients c{};
  // y must stay below 1, since the first term divides by 1 - y. At K2 = 0 only the t/Q2 term
  // survives; at y = 0.5 the factor on K2 is 1.5^2 / 0.5 = 4.5.
  c.c0 = -8.0 * twoMinusY *
         (twoMinusY * twoMinusY / oneMinusY * K2 * cI.real() + (t / Q2) * oneMinusY * (2.0 - xB) * sum.real());
  c.c1OverK = -8.0 * (2.0 - 2.0 * y + y * y) * cI.real();
  c.s1OverK = 8.0 * y * twoMinusY * cI.imag();
  return c;
}

InterferenceHarmonics interferenceHarmonics(double xB, double y, double Q2, double t, double K,
                                            double F1, double F2, const ComptonFormFactors& f,
                                            double lambda) {
  const InterferenceCoefficients c = interferenceCoefficients(xB, y, Q2, t, K * K, F1, F2, f);
  // At K = 0 both c1 and s1 vanish and c0 remains; flipping the sign of lambda flips s1 alone.
  return {c.c0, K * c.c1OverK, K * lambda * c.s1OverK};
}

}  // namespace tostrel
