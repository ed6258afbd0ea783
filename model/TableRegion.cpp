#include "TableRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BmkKinematics.h"
#include "ComptonFormFactors.h"
#include "GpdOnLine.h"
#include "PhysicsConstants.h"

namespace tostrel {
namespace {

// Grid of the scan over the region: points in Q^2 and in xB, ends included.
// At fixed xB and Q^2, xi is monotonic in t (d xi/d(t/Q^2) has the sign of
// 1 - 3xB/2), so its extremes over t lie at the two ends of the t range; the
// grid is for the dependence on Q^2 and xB, smooth but not monotonic where
// t_max, not tMin, bounds t.
constexpr int kScanQ2Points = 129;
constexpr int kScanXPoints = 65;
// Relative widening of the scanned xi range (far more than the grid can miss,
// a fraction of a table cell), and of the t and scale ranges (rounding).
constexpr double kXiMargin = 1e-2;
constexpr double kRelativeMargin = 2e-3;
// The xi range of a box is kept inside [kSmallestXi, kLargestXi]: the exact
// skewness reaches 0 at t = -2 Q^2 (and can reach 1 at large xB), where the
// GPD model is undefined; points beyond these bounds are evaluated directly.
constexpr double kSmallestXi = 1e-3;
constexpr double kLargestXi = 0.95;

// The backward-scattering limit of xB at Q2 for beam energy E (the electron
// scattered straight back), or infinity where 4E^2 <= Q^2.
double backwardLimit(double beamEnergy, double Q2) {
  const double denominator = (4.0 * beamEnergy * beamEnergy - Q2) * kProtonMass;
  return denominator > 0.0 ? Q2 * 2.0 * beamEnergy / denominator : std::numeric_limits<double>::infinity();
}

double skewnessOf(SkewnessChoice choice, double xB, double t, double Q2) {
  return choice == SkewnessChoice::kExact ? exactSkewness(xB, t, Q2) : skewness(xB);
}

}  // namespace

bool isValidRegion(const KinematicRegion& r) {
  const bool finite = std::isfinite(r.beamEnergy) && std::isfinite(r.Q2Min) && std::isfinite(r.Q2Max) &&
                      std::isfinite(r.xBMin) && std::isfinite(r.xBMax) && std::isfinite(r.tMin);
  return finite && r.beamEnergy > 0.0 && r.Q2Min > 0.0 && r.Q2Max >= r.Q2Min && r.xBMin >= 0.0 &&
         r.xBMax > r.xBMin && r.xBMax < 1.0 && r.tMin < 0.0;
}

CffBox cffBoxOf(const KinematicRegion& r, SkewnessChoice choice) {
  double xiMin = std::numeric_limits<double>::infinity();
  double xiMax = 0.0;
  for (int i = 0; i < kScanQ2Points; ++i) {
    const double Q2 = r.Q2Min + (r.Q2Max - r.Q2Min) * i / (kScanQ2Points - 1);
    const double xLow = std::max(r.xBMin, backwardLimit(r.beamEnergy, Q2));
    if (!(xLow < r.xBMax)) continue;
    for (int j = 0; j < kScanXPoints; ++j) {
      const double xB = xLow + (r.xBMax - xLow) * j / (kScanXPoints - 1);
      const double tHigh = tMinimum(xB, Q2);
      const double tLow = std::max(r.tMin, tMaximum(xB, Q2));
      if (!(tLow <= tHigh)) continue;
      for (double t : {tLow, tHigh}) {
        const double xi = skewnessOf(choice, xB, t, Q2);
        xiMin = std::min(xiMin, xi);
        xiMax = std::max(xiMax, xi);
      }
    }
  }
  if (!(xiMin <= xiMax)) {  // no physical point: a box of the xB range alone
    xiMin = skewness(std::max(r.xBMin, 1e-3));
    xiMax = skewness(r.xBMax);
  }
  xiMin = std::clamp(xiMin, kSmallestXi, kLargestXi);
  xiMax = std::clamp(xiMax, kSmallestXi, kLargestXi);
  CffBox box{};
  box.xiMin = xiMin * (1.0 - kXiMargin);
  box.xiMax = std::min(xiMax * (1.0 + kXiMargin), 0.5 * (1.0 + xiMax));
  box.tMin = r.tMin * (1.0 + kRelativeMargin);
  box.mu2Max = gpd::cffScale(r.Q2Max) * (1.0 + kRelativeMargin);
  return box;
}

}  // namespace tostrel
