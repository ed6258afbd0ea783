#pragma once
// The box of CFF arguments (xi, t, mu^2) that a kinematic region needs: what
// the CFF tables must cover so that no point of the region falls back to
// direct evaluation.

namespace tostrel {

// Which skewness the model gives the CFFs (ComptonFormFactors.h).
enum class SkewnessChoice {
  kExact,    // exactSkewness(xB, t, Q2)
  kBmk2002,  // skewness(xB) = xB/(2 - xB)
};

// A kinematic region for one beam energy: Q^2 in [Q2Min, Q2Max] [GeV^2], xB
// in [xBMin, xBMax] and above the backward-scattering limit of the beam
// energy [GeV], t in [tMin, t_min(xB, Q^2)] and above t_max(xB, Q^2) [GeV^2].
struct KinematicRegion {
  double beamEnergy;
  double Q2Min, Q2Max;
  double xBMin, xBMax;
  double tMin;
};

// The CFF arguments, a box: xi in [xiMin, xiMax], t in [tMin, 0] [GeV^2],
// mu^2 from the scale floor up to mu2Max [GeV^2].
struct CffBox {
  double xiMin, xiMax;
  double tMin;
  double mu2Max;
};

// True when the region is a non-empty finite box with Q2Min > 0, xBMin >= 0,
// xBMax < 1, tMin < 0 and a positive finite beam energy.
bool isValidRegion(const KinematicRegion& region);

// The box of CFF arguments over the region for the given skewness, widened by
// a small relative margin (so that rounding at the region's edges stays inside).
// The region must be valid.
CffBox cffBoxOf(const KinematicRegion& region, SkewnessChoice skewness);

}  // namespace tostrel
