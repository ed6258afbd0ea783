#pragma once
// The generator's sampling region in (Q^2, xB, t) for a 5.75 GeV beam, as the
// generator draws it: Q^2 uniform, then xB uniform between its limits at that
// Q^2, then t uniform between -1 GeV^2 and t_min - 1e-5 GeV^2 (t_min from the
// centre-of-mass formula), with the run's default bounds. Written out here from
// the kinematics, so that the model's tests and benchmarks need nothing of the
// generator but the defaults of a run.

#include "Defaults.h"

#include <algorithm>
#include <cmath>

namespace region {

// The generator's beam energy [GeV] and proton mass [GeV].
inline constexpr double kBeamEnergy = dvcsgen::kBeamEnergy;
inline constexpr double kProtonMass = dvcsgen::kProtonMass;
// Q2 range of the draw [GeV^2].
inline constexpr double kQ2Min = dvcsgen::kQ2Min;
inline constexpr double kQ2Max = dvcsgen::kQ2Max;
// Lower t bound [GeV^2]: the generator's floor, which applies on every trial.
inline constexpr double kTLow = dvcsgen::kTLowFloor;

// A point of the region.
struct Point {
  double Q2;  // [GeV^2]
  double xB;
  double t;   // [GeV^2]
};

// The bounds of the xB draw at this Q^2: the backward-scattering limit and the
// W2 = W2min line, each moved inward by the margin, then floored and capped.
inline double xMin(double Q2) {
  const double E = kBeamEnergy;
  return std::max(Q2 * 2.0 * E / ((4.0 * E * E - Q2) * kProtonMass) + dvcsgen::kEdgeMargin, dvcsgen::kXMinFloor);
}
inline double xMax(double Q2) {
  const double M = kProtonMass;
  return std::min(Q2 / (dvcsgen::kW2Min + Q2 - M * M) - dvcsgen::kEdgeMargin, dvcsgen::kXMaxCap);
}

// The virtual photon-proton system at (Q^2, xB): W2 [GeV^2] and the momenta of
// the virtual and the real photon in its centre-of-mass frame [GeV].
struct CentreOfMass {
  double W2;
  double qStar;
  double kStar;
};

inline CentreOfMass centreOfMassAt(double Q2, double xB) {
  const double M = kProtonMass;
  const double nu = Q2 / (2.0 * M * xB);
  const double W2 = M * M - Q2 + 2.0 * M * nu;
  const double W = std::sqrt(W2);
  const double nuStar = (W2 - Q2 - M * M) / (2.0 * W);
  return {W2, std::sqrt(nuStar * nuStar + Q2), (W2 - M * M) / (2.0 * W)};
}

// t_min from the centre-of-mass energies of the virtual and the real photon [GeV^2].
inline double tMinCentreOfMass(double Q2, double xB) {
  const CentreOfMass c = centreOfMassAt(Q2, xB);
  const double forward = c.qStar - c.kStar;
  return Q2 * Q2 / (4.0 * c.W2) - forward * forward;
}

// Upper t bound [GeV^2]: t_min moved inward and capped.
inline double tHigh(double Q2, double xB) {
  return std::min(tMinCentreOfMass(Q2, xB) - dvcsgen::kEdgeMargin, dvcsgen::kTHighCap);
}

// The point at sampling fractions (u, v, w) in [0, 1]^3, mapped as the draws are.
inline Point at(double u, double v, double w) {
  Point p{};
  p.Q2 = kQ2Min + u * (kQ2Max - kQ2Min);
  p.xB = xMin(p.Q2) + v * (xMax(p.Q2) - xMin(p.Q2));
  p.t = kTLow + w * (tHigh(p.Q2, p.xB) - kTLow);
  return p;
}

// Generation volume of the point's (xB, t) cell per unit Q^2 and azimuth [GeV^2]:
// the weight that turns the sampling measure into the phase-space measure.
inline double volumeWeight(double Q2, double xB) {
  return (xMax(Q2) - xMin(Q2)) * (tHigh(Q2, xB) - kTLow);
}

}  // namespace region
