#pragma once
// The generator's sampling region in (Q^2, xB, t) for a 5.75 GeV beam, as the
// generator draws it: Q^2 uniform, then xB uniform between its limits at that
// Q^2, then t uniform between -1 GeV^2 and t_min - 1e-5 GeV^2 (t_min from the
// centre-of-mass formula). Shared by the model's tests and benchmarks.

#include <algorithm>
#include <cmath>

namespace region {

inline constexpr double kBeamEnergy = 5.75;    // [GeV]
inline constexpr double kProtonMass = 0.938272;  // [GeV]
inline constexpr double kQ2Min = 1.0;          // [GeV^2]
inline constexpr double kQ2Max = 4.0;          // [GeV^2]
inline constexpr double kW2Min = 4.0;          // [GeV^2]
inline constexpr double kEdgeMargin = 1e-5;    // inward margin of the xB and t limits
inline constexpr double kXMaxCap = 0.5;        // largest upper xB bound
inline constexpr double kTLow = -1.0;          // lower t bound [GeV^2]

// A point of the region.
struct Point {
  double Q2;  // [GeV^2]
  double xB;
  double t;   // [GeV^2]
};

// Lower xB bound: the electron scattered straight back, moved inward.
inline double xMin(double Q2) {
  const double e = kBeamEnergy, m = kProtonMass;
  return Q2 * (2.0 * e) / ((4.0 * e * e - Q2) * m) + kEdgeMargin;
}

// Upper xB bound: W^2 = 4 GeV^2, moved inward, capped at 0.5.
inline double xMax(double Q2) {
  const double m = kProtonMass;
  return std::min(Q2 / ((kW2Min + Q2) - m * m) - kEdgeMargin, kXMaxCap);
}

// t_min from the centre-of-mass energies of the virtual and the real photon [GeV^2].
inline double tMinCentreOfMass(double Q2, double xB) {
  const double m = kProtonMass;
  const double nu = Q2 / (xB * (2.0 * m));
  const double w2 = (m * m - Q2) + (2.0 * m) * nu;
  const double w = std::sqrt(w2);
  const double nuStar = ((w2 - Q2) - m * m) / (2.0 * w);
  const double kStar = (w2 - m * m) / (2.0 * w);
  const double qStar = std::sqrt(nuStar * nuStar + Q2);
  return Q2 * Q2 / (4.0 * w2) - (qStar - kStar) * (qStar - kStar);
}

// Upper t bound [GeV^2].
inline double tHigh(double Q2, double xB) { return tMinCentreOfMass(Q2, xB) - kEdgeMargin; }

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
