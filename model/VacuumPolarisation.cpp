#include "VacuumPolarisation.h"

#include "PhysicsConstants.h"
#include "VacuumPolarisationConstants.h"

#include <cmath>

namespace tostrel {
namespace {

// ln(1 + x) for x >= 0: std::log above x = 1, where 1 + x rounds by less than
// half an ulp of the logarithm, log1p below. This system's log1p is about three
// times slower than its log over varied arguments (measured: 15 against 5 ns).
double logOnePlus(double x) { return x > 1.0 ? std::log(1.0 + x) : std::log1p(x); }

}  // namespace

double leptonLoop(double Q2, double mass) {
  const double m2 = mass * mass;
  const double s = Q2 / m2;
  if (s < vp::kSeriesBelowQ2OverM2) return kAlpha / (15.0 * kPi) * s * (1.0 - 3.0 * s / 28.0);
  const double r = 4.0 * m2 / Q2;
  const double b = std::sqrt(1.0 + r);
  // ln((b + 1)/(b - 1)) = ln(1 + 2(b + 1)/r), since b - 1 = r/(b + 1): no
  // b - 1 formed, and one logarithm good to the last bit for every r (for a
  // heavy loop the bracket cancels between terms of size r and needs it so).
  const double log = logOnePlus(2.0 * (b + 1.0) / r);
  return kAlpha / (3.0 * kPi) * (-5.0 / 3.0 + r + b * (1.0 - 0.5 * r) * log);
}

double hadronicVacuumPolarisation(double Q2) {
  const vp::HadronicBand* band = &vp::kHadronicBands[0];
  for (const vp::HadronicBand& b : vp::kHadronicBands) {
    band = &b;
    if (Q2 <= b.upperEdge * b.upperEdge) break;
  }
  return band->A + band->B * logOnePlus(band->C * Q2);
}

double vacuumPolarisationPi(double Q2) {
  if (!(Q2 > 0.0)) return 0.0;
  return leptonLoop(Q2, vp::kElectronMass) + leptonLoop(Q2, vp::kMuonMass) + leptonLoop(Q2, vp::kTauMass) +
         hadronicVacuumPolarisation(Q2);
}

double vacuumPolarisationFactor(double Q2) { return 1.0 / (1.0 - vacuumPolarisationPi(Q2)); }

}  // namespace tostrel
