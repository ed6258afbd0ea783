#pragma once
// The generator's sampling region in (Q^2, xB, t) for a 5.75 GeV beam, as the
// generator draws it: Q^2 uniform, then xB uniform between its limits at that
// Q^2, then t uniform between -1 GeV^2 and t_min - 1e-5 GeV^2 (t_min from the
// centre-of-mass formula), with the generator's own bounds. Shared by the
// model's tests and benchmarks.

#include "RunSettings.h"
#include "sampleKinematics.h"

namespace region {

// The settings of the generator's default run.
inline const dvcsgen::RunSettings kSettings{};
// The generator's beam energy [GeV].
inline constexpr double kBeamEnergy = dvcsgen::kBeamEnergy;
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

// The generator's own bounds of the xB draw at this Q^2, clipped.
inline double xMin(double Q2) { return xBBounds(kSettings, Q2).low; }
inline double xMax(double Q2) { return xBBounds(kSettings, Q2).high; }

// The generator's scalars at (Q^2, xB): nu, W2 and the centre-of-mass energies.
inline dvcsgen::TrialKinematics scatteringAt(double Q2, double xB) {
  dvcsgen::TrialKinematics k;
  k.Q2 = Q2;
  k.xB = xB;
  deriveScattering(kSettings, k);
  return k;
}

// t_min from the centre-of-mass energies of the virtual and the real photon [GeV^2].
inline double tMinCentreOfMass(double Q2, double xB) {
  const dvcsgen::TrialKinematics k = scatteringAt(Q2, xB);
  const double forward = k.qStar - k.kStar;
  return k.Q2 * k.Q2 / (4.0 * k.W2) - forward * forward;
}

// Upper t bound [GeV^2]: the generator's, t_min moved inward and clipped.
inline double tHigh(double Q2, double xB) { return tBounds(kSettings, scatteringAt(Q2, xB)).high; }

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
