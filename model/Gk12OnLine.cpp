#include "Gk12OnLine.h"

#include <cmath>

namespace tostrel::gpd {
namespace {

// Prefactors of the closed forms at x = xi: (3/4) 2^3 for G1 and (15/8) 2^5
// for G2 (the remaining 2^m xi^m (1+xi)^-m is z^m).
constexpr double kProfile1Prefactor = 6.0;
constexpr double kProfile2Prefactor = 60.0;
// (1 - x)^2 = 1 - 2x + x^2: the extra large-x factor of the sea E over the
// (1-x)^5 of G2, and of the non-pole Etilde over the (1-x)^3 of G1.
constexpr std::array<double, 3> kBinomial{1.0, -2.0, 1.0};

double atScale(const LinearInL& c, double L) { return c.at4 + c.slope * L; }

}  // namespace

double htNormalisation(const std::array<LinearInL, kHtTerms>& c, double L) {
  double a = 0.0;
  for (int i = 0; i < kHtTerms; ++i)
    a += atScale(c[i], L) * std::beta(1.0 - kValenceIntercept + i, kPowerHt + 1.0);
  return a;
}

Gk12ScaleParameters gk12ScaleParameters(const ScaleParameters& s) {
  Gk12ScaleParameters g{};
  const double weightU = kChargeU2 * kAxialChargeU / htNormalisation(kCoeffHtU, s.L);
  const double weightD = kChargeD2 * kAxialChargeD / htNormalisation(kCoeffHtD, s.L);
  for (int i = 0; i < kHtTerms; ++i)
    g.htWeights[i] = weightU * atScale(kCoeffHtU[i], s.L) + weightD * atScale(kCoeffHtD[i], s.L);
  g.bE = kSeaESlopeRatio * s.bS;
  g.deltaS = s.deltaS;
  return g;
}

std::array<double, kHtTerms> etNonPoleWeights(double t) {
  const double c = (kChargeU2 * kEtNonPoleNormU + kChargeD2 * kEtNonPoleNormD) * std::exp(kEtNonPoleSlope * t);
  return {kBinomial[0] * c, kBinomial[1] * c, kBinomial[2] * c};
}

HtBasisLine::HtBasisLine(double t) : fExponent(-kValenceIntercept - kValenceSlopeHt * t) {
  for (int i = 0; i < kHtTerms; ++i) {
    const double m = fExponent + i;
    fCoef[i] = kProfile1Prefactor / ((m + 2.0) * (m + 3.0));
  }
}

std::array<double, kHtTerms> HtBasisLine::at(const LinePoint& p) const {
  return at(p, std::exp(fExponent * p.logZ));
}

std::array<double, kHtTerms> HtBasisLine::at(const LinePoint& p, double zPower) const {
  std::array<double, kHtTerms> basis{};
  double zStep = zPower * p.factor1;  // z^(m_t + i) (1-x)/(1+x)^2
  for (int i = 0; i < kHtTerms; ++i) {
    basis[i] = fCoef[i] * zStep;
    zStep *= p.z;
  }
  return basis;
}

SeaELine::SeaELine(double t, const Gk12ScaleParameters& s) : fExponent(-s.deltaS - kSeaSlope * t) {
  // u, d, s sea E alike: 2 (e_u^2 + e_d^2 + e_s^2) = 4/3, quark plus antiquark.
  const double norm = 2.0 * (kChargeU2 + 2.0 * kChargeD2) * kSeaENorm;
  for (int i = 0; i < 3; ++i) {
    const double m = fExponent + i;
    fCoef[i] = norm * kBinomial[i] * kProfile2Prefactor / ((m + 3.0) * (m + 4.0) * (m + 5.0));
  }
}

double SeaELine::at(const LinePoint& p) const { return at(p, std::exp(fExponent * p.logZ)); }

double SeaELine::at(const LinePoint& p, double zPower) const {
  // z^m (1-x)^2/(1+x)^3 times the three steps in z.
  return zPower * p.factor2 * (fCoef[0] + p.z * (fCoef[1] + p.z * fCoef[2]));
}

}  // namespace tostrel::gpd
