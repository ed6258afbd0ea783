#include "GpdOnLine.h"

#include <algorithm>
#include <cmath>

namespace tostrel::gpd {
namespace {

// Stop the Gauss series when a term falls below this fraction of the sum.
constexpr double kSeriesTolerance = 1e-15;
// Upper bound on the number of series terms: near z = 1 (x -> 1) the terms of
// the E^d series fall like k^-5.6, so about 500 terms are needed there.
constexpr int kSeriesMaxTerms = 100000;

// Prefactors of the closed forms: (3/4) 2^3 for G1, (15/8) 2^5 for G2 (the
// remaining 2^m xi^m (1+xi)^-m is z^m).
constexpr double kProfile1Prefactor = 6.0;
constexpr double kProfile2Prefactor = 60.0;

// Forward normalisations N = charge / B(1 - alpha(0), gamma + 1) of E and
// Htilde, from the sum rules int E^q_v dx = kappa_q and int Ht^q_v dx = g_A^q.
// (Computed where used, not as namespace-scope constants, so that nothing
// depends on the order of static initialisation.)
double forwardNorm(double integral, double power) {
  return integral / std::beta(1.0 - kValenceIntercept, power + 1.0);
}

double atScale(const LinearInL& c, double L) { return c.at4 + c.slope * L; }

// G1 with the hypergeometric factor left out, from z^m = exp(m ln z).
double profile1Bare(const LinePoint& p, double zPowerM, double m) {
  return kProfile1Prefactor * zPowerM * p.factor1 / ((m + 2.0) * (m + 3.0));
}

double profile2Bare(const LinePoint& p, double zPowerM, double m) {
  return kProfile2Prefactor * zPowerM * p.factor2 / ((m + 3.0) * (m + 4.0) * (m + 5.0));
}

}  // namespace

double seaSlope(double mu2) {
  const double m2 = kProtonMass * kProtonMass;
  return kSeaProfileB0 + kSeaProfileB1 * std::log(m2 / (mu2 + m2));
}

ScaleParameters scaleParameters(double Q2, double floor) {
  ScaleParameters s{};
  s.mu2 = cffScale(Q2, floor);
  s.L = std::log(s.mu2 / kReferenceScale);
  const double L = s.L;
  s.kappaS = seaKappa(L);
  s.bS = seaSlope(s.mu2);
  s.deltaS = kSeaInterceptPoly[0] + kSeaInterceptPoly[1] * L + kSeaInterceptPoly[2] * L * L;
  for (int j = 0; j < kExpansionTerms; ++j) {
    s.cu[j] = atScale(kCoeffUv[j], L);
    s.cd[j] = atScale(kCoeffDv[j], L);
    s.cs[j] = atScale(kCoeffSea[j], L);
  }
  return s;
}

double hypergeometric2F1(double a, double b, double c, double z) {
  double term = 1.0;
  double sum = 1.0;
  for (int k = 0; k < kSeriesMaxTerms; ++k) {
    term *= (a + k) * (b + k) / ((c + k) * (k + 1.0)) * z;
    sum += term;
    if (std::abs(term) <= kSeriesTolerance * std::abs(sum)) break;
  }
  return sum;
}

LinePoint::LinePoint(double xValue) : x(xValue) {
  z = 2.0 * x / (1.0 + x);
  logZ = std::log(z);
  sqrtZ = std::sqrt(z);
  const double onePlus = 1.0 + x;
  factor1 = (1.0 - x) / (onePlus * onePlus);
  factor2 = (1.0 - x) * (1.0 - x) / (onePlus * onePlus * onePlus);
}

double crossoverProfile1(double xi, double m, double gamma) {
  const LinePoint p(xi);
  return profile1Bare(p, std::exp(m * p.logZ), m) *
         hypergeometric2F1(3.0 - gamma, m + 2.0, m + 4.0, p.z);
}

double crossoverProfile2(double xi, double m) {
  const LinePoint p(xi);
  return profile2Bare(p, std::exp(m * p.logZ), m);
}

namespace {

// Term ratios r_k of 2F1(a, b; c; z) = sum_k prod_{i<k} (r_i z), up to the
// length at which the series at z = 1 has converged: for the E^d series
// (c - a - b = 4.6 > 0) the terms at z < 1 are smaller and the sum larger
// (it falls monotonically with z), so the same length suffices for every
// point 0 < x < 1.
std::vector<double> seriesRatios(double a, double b, double c) {
  std::vector<double> ratios;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 0; k < kSeriesMaxTerms; ++k) {
    const double r = (a + k) * (b + k) / ((c + k) * (k + 1.0));
    ratios.push_back(r);
    term *= r;
    sum += term;
    if (std::abs(term) <= kSeriesTolerance * std::abs(sum)) break;
  }
  return ratios;
}

}  // namespace

ValenceLine::ValenceLine(double t)
    : fExponentV(-kValenceIntercept - kValenceSlopeH * t),
      fExponentT(-kValenceIntercept - kValenceSlopeHt * t) {
  for (int j = 0; j < kExpansionTerms; ++j) {
    const double m = fExponentV + 0.5 * j;
    const double bare = kProfile1Prefactor / ((m + 2.0) * (m + 3.0));
    fCoef0[j] = (kChargeU2 * kCoeffUv[j].at4 + kChargeD2 * kCoeffDv[j].at4) * bare;
    fCoef1[j] = (kChargeU2 * kCoeffUv[j].slope + kChargeD2 * kCoeffDv[j].slope) * bare;
  }
  const double m = fExponentV;
  const double bareE = kProfile1Prefactor / ((m + 2.0) * (m + 3.0));
  fCoefEu = kChargeU2 * forwardNorm(kKappaU, kPowerEu) * bareE;
  fCoefEd = kChargeD2 * forwardNorm(kKappaD, kPowerEd) * bareE;
  fHypergeometricEu = (m + 2.0) / (m + 4.0);
  fRatiosEd = seriesRatios(3.0 - kPowerEd, m + 2.0, m + 4.0);
  const double mT = fExponentT;
  const double chargeWeightedNormHt = kChargeU2 * forwardNorm(kAxialChargeU, kPowerHt) +
                                      kChargeD2 * forwardNorm(kAxialChargeD, kPowerHt);
  fCoefHt = chargeWeightedNormHt * kProfile1Prefactor / ((mT + 2.0) * (mT + 3.0));
}

LineValues ValenceLine::at(const LinePoint& p) const {
  LineValues v{};
  double zStep = std::exp(fExponentV * p.logZ) * p.factor1;  // z^(m + j/2) (1-x)/(1+x)^2
  const double g1 = zStep;
  for (int j = 0; j < kExpansionTerms; ++j) {
    v.hValence0 += fCoef0[j] * zStep;
    v.hValence1 += fCoef1[j] * zStep;
    zStep *= p.sqrtZ;
  }
  // E^u: gamma = 4, a terminating series; E^d: gamma = 5.6, the Gauss series.
  const double hypU = 1.0 - p.z * fHypergeometricEu;
  double term = 1.0;
  double hypD = 1.0;
  for (const double r : fRatiosEd) {
    term *= r * p.z;
    hypD += term;
    if (std::abs(term) <= kSeriesTolerance * std::abs(hypD)) break;
  }
  v.e = g1 * (fCoefEu * hypU + fCoefEd * hypD);
  v.ht = fCoefHt * std::exp(fExponentT * p.logZ) * p.factor1;
  return v;
}

SeaLine::SeaLine(double t, const ScaleParameters& s) : fExponent(-s.deltaS - kSeaSlope * t) {
  for (int j = 0; j < kExpansionTerms; ++j) {
    const double m = fExponent + 0.5 * j;
    fCoef[j] = s.cs[j] * kProfile2Prefactor / ((m + 3.0) * (m + 4.0) * (m + 5.0));
  }
}

double SeaLine::at(const LinePoint& p) const {
  double zStep = std::exp(fExponent * p.logZ) * p.factor2;
  double sum = 0.0;
  for (int j = 0; j < kExpansionTerms; ++j) {
    sum += fCoef[j] * zStep;
    zStep *= p.sqrtZ;
  }
  return sum;
}

double seaPrefactor(const ScaleParameters& s, double t) {
  return seaFlavourFactor(s.kappaS) * std::exp(s.bS * t);
}

}  // namespace tostrel::gpd
