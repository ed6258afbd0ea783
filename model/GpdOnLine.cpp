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

LinePoint::LinePoint(double xValue) : x(xValue), w(0.0), invZ(0.0), wPowerEd(0.0) {
  z = 2.0 * x / (1.0 + x);
  logZ = std::log(z);
  sqrtZ = std::sqrt(z);
  const double onePlus = 1.0 + x;
  factor1 = (1.0 - x) / (onePlus * onePlus);
  factor2 = (1.0 - x) * (1.0 - x) / (onePlus * onePlus * onePlus);
  if (z > kLinearTransformZ) {
    w = (1.0 - x) / onePlus;
    invZ = 1.0 / z;
    wPowerEd = std::pow(w, kPowerEd - 1.0);
  }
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
// length at which the series at z = zMax has converged to kSeriesTolerance
// with all its terms counted in magnitude; at smaller z the terms are smaller
// still, so the same length suffices for every z in [0, zMax]. (Each use
// stops at its own convergence; the length is a bound.)
std::vector<double> seriesRatios(double a, double b, double c, double zMax) {
  std::vector<double> ratios;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 0; k < kSeriesMaxTerms; ++k) {
    const double r = (a + k) * (b + k) / ((c + k) * (k + 1.0));
    ratios.push_back(r);
    term *= r * zMax;
    sum += std::abs(term);
    if (std::abs(term) <= kSeriesTolerance * sum) break;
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
  // The series in z serves z <= kLinearTransformZ, the one in w = 1 - z
  // serves w < 1 - kLinearTransformZ.
  fRatiosEd = seriesRatios(3.0 - kPowerEd, m + 2.0, m + 4.0, kLinearTransformZ);
  const double a = 3.0 - kPowerEd, b = m + 2.0, c = m + 4.0;
  fTransformA = std::tgamma(c) * std::tgamma(kPowerEd - 1.0) / std::tgamma(m + 1.0 + kPowerEd);
  fTransformB = (m + 2.0) * (m + 3.0) / ((1.0 - kPowerEd) * (2.0 - kPowerEd));
  fTransformSlope = b / (a - 1.0);
  fRatiosEdW = seriesRatios(-m - 1.0, kPowerEd - 2.0, kPowerEd, 1.0 - kLinearTransformZ);
  const double mT = fExponentT;
  const double chargeWeightedNormHt = kChargeU2 * forwardNorm(kAxialChargeU, kPowerHt) +
                                      kChargeD2 * forwardNorm(kAxialChargeD, kPowerHt);
  fCoefHt = chargeWeightedNormHt * kProfile1Prefactor / ((mT + 2.0) * (mT + 3.0));
}

LineValues ValenceLine::at(const LinePoint& p) const {
  return at(p, std::exp(fExponentV * p.logZ), std::exp(fExponentT * p.logZ));
}

namespace {

// sum_k prod_{i<k} (ratios_i u), stopped at a relative term size of kSeriesTolerance.
double gaussSeries(const std::vector<double>& ratios, double u) {
  double term = 1.0;
  double sum = 1.0;
  for (const double r : ratios) {
    term *= r * u;
    sum += term;
    if (std::abs(term) <= kSeriesTolerance * std::abs(sum)) break;
  }
  return sum;
}

}  // namespace

LineValues ValenceLine::at(const LinePoint& p, double zPowerV, double zPowerT) const {
  LineValues v{};
  double zStep = zPowerV * p.factor1;  // z^(m + j/2) (1-x)/(1+x)^2
  const double g1 = zStep;
  for (int j = 0; j < kExpansionTerms; ++j) {
    v.hValence0 += fCoef0[j] * zStep;
    v.hValence1 += fCoef1[j] * zStep;
    zStep *= p.sqrtZ;
  }
  // E^u: gamma = 4, a terminating series; E^d: gamma = 5.6, the Gauss series,
  // or near z = 1 its transformation, where z^m of g1 cancels against z^-m.
  const double hypU = 1.0 - p.z * fHypergeometricEu;
  double eD = 0.0;
  if (p.z > kLinearTransformZ) {
    const double z2 = p.invZ * p.invZ;
    eD = p.factor1 * z2 *
         (fTransformA * (1.0 + fTransformSlope * p.w * p.invZ) +
          fTransformB * p.wPowerEd * p.invZ * gaussSeries(fRatiosEdW, p.w));
  } else {
    eD = g1 * gaussSeries(fRatiosEd, p.z);
  }
  v.e = g1 * fCoefEu * hypU + fCoefEd * eD;
  v.ht = fCoefHt * zPowerT * p.factor1;
  return v;
}

SeaLine::SeaLine(double t, const ScaleParameters& s) : fExponent(-s.deltaS - kSeaSlope * t) {
  for (int j = 0; j < kExpansionTerms; ++j) {
    const double m = fExponent + 0.5 * j;
    fCoef[j] = s.cs[j] * kProfile2Prefactor / ((m + 3.0) * (m + 4.0) * (m + 5.0));
  }
}

double SeaLine::at(const LinePoint& p) const { return at(p, std::exp(fExponent * p.logZ)); }

double SeaLine::at(const LinePoint& p, double zPower) const {
  double zStep = zPower * p.factor2;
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
