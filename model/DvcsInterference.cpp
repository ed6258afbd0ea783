#include "DvcsInterference.h"

#include <complex>

#include "GpdParameters.h"

namespace tostrel {
namespace {

// t / 4M^2 at t [GeV^2].
double tOver4M2(double t) { return t / (4.0 * gpd::kProtonMass * gpd::kProtonMass); }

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

InterferenceHarmonics interferenceHarmonics(double xB, double y, double Q2, double t, double K,
                                            double F1, double F2, const ComptonFormFactors& f,
                                            double lambda) {
  const std::complex<double> cI = interferenceCoefficient(xB, t, F1, F2, f);
  const std::complex<double> dcI = interferenceDeltaCoefficient(xB, F1, F2, f);
  const double twoMinusY = 2.0 - y;
  const double oneMinusY = 1.0 - y;
  InterferenceHarmonics h{};
  h.c0 = -8.0 * twoMinusY *
         std::real(twoMinusY * twoMinusY / oneMinusY * K * K * cI +
                   (t / Q2) * oneMinusY * (2.0 - xB) * (cI + dcI));
  h.c1 = -8.0 * K * (2.0 - 2.0 * y + y * y) * std::real(cI);
  h.s1 = 8.0 * K * lambda * y * twoMinusY * std::imag(cI);
  return h;
}

}  // namespace tostrel
