#include "AzimuthalAverage.h"

#include "PhysicsConstants.h"

#include <cmath>

namespace tostrel {

namespace {

// Below this |s| the partial fractions lose more than about -log10(kSmallS)
// digits to cancellation (their terms scale as 1/s); quadrature takes over.
constexpr double kSmallS = 1e-3;
// Relative change between two successive trapezoid estimates at which the
// second is converged (the rule converges geometrically for this integrand).
constexpr double kTrapezoidTolerance = 1e-15;
// Limits of the number of trapezoid intervals on [0, pi].
constexpr int kTrapezoidMinIntervals = 16;
constexpr int kTrapezoidMaxIntervals = 1 << 20;

// N(c)/(P1 P2) at the Trento azimuth phi, with the digit-keeping P1.
double integrand(const BmkKinematics& kin, const HarmonicNumerator& n, double phiTrento) {
  const double c = -std::cos(phiTrento);  // cos(phi_BMK), phi_BMK = pi - phi_Trento
  const double numerator = n.n0 + kin.K * c * (n.n1OverK + kin.K * c * (n.n2OverK2 + kin.K * c * n.n3OverK3));
  const double p1 = p1AtPhi(kin, phiTrento);
  return numerator / (p1 * (kin.s - p1));
}

// The integrand is a smooth periodic function of phi, so the trapezoid rule
// converges geometrically (faster than any fixed-order rule); it is even in
// phi, so [0, pi] suffices. Used only near s = 0, never near the collinear
// curve (which does not reach that corner).
double averageByTrapezoid(const BmkKinematics& kin, const HarmonicNumerator& n) {
  int intervals = kTrapezoidMinIntervals;
  double h = kPi / intervals;
  double sum = 0.5 * (integrand(kin, n, 0.0) + integrand(kin, n, kPi));
  for (int j = 1; j < intervals; ++j) sum += integrand(kin, n, j * h);
  double estimate = sum / intervals;
  while (intervals < kTrapezoidMaxIntervals) {
    // Doubling keeps the old nodes; add the midpoints.
    for (int j = 0; j < intervals; ++j) sum += integrand(kin, n, (j + 0.5) * h);
    intervals *= 2;
    h *= 0.5;
    const double refined = sum / intervals;
    const bool converged = std::abs(refined - estimate) <= kTrapezoidTolerance * std::abs(refined);
    estimate = refined;
    if (converged) break;
  }
  return estimate;
}

}  // namespace

PropagatorMoments propagatorMoments(const BmkKinematics& kin) {
  if (std::abs(kin.s) < kSmallS)
    return {averageByTrapezoid(kin, {1.0, 0.0, 0.0}), averageByTrapezoid(kin, {0.0, 1.0, 0.0}),
            averageByTrapezoid(kin, {0.0, 0.0, 1.0}), averageByTrapezoid(kin, {0.0, 0.0, 0.0, 1.0})};
  // n1/b, n2/b^2 and n3/b^3 from the ratios over K (b/K = -2/d): finite as K -> 0.
  const double r1 = -0.5 * kin.d;        // (n1/b) per unit n1/K
  const double r2 = 0.25 * kin.d * kin.d;  // (n2/b^2) per unit n2/K^2
  const double r3 = r1 * r2;               // (n3/b^3) per unit n3/K^3
  const double a1 = kin.a1;
  const double a2 = kin.a2;
  const double meanInvP1 = std::copysign(1.0, a1) / std::sqrt(kin.a1SqMinusB2);
  const double meanInvP2 = std::copysign(1.0, a2) / std::sqrt(kin.a2SqMinusB2);
  // Each moment is q0 + [N(-a1/b) <1/P1> + N(a2/b) <1/P2>]/s for its unit numerator.
  PropagatorMoments m{};
  m.m0 = (meanInvP1 + meanInvP2) * kin.invS;
  m.m1 = r1 * (a2 * meanInvP2 - a1 * meanInvP1) * kin.invS;
  m.m2 = r2 * ((a1 * a1 * meanInvP1 + a2 * a2 * meanInvP2) * kin.invS - 1.0);
  m.m3 = r3 * ((a2 * a2 * a2 * meanInvP2 - a1 * a1 * a1 * meanInvP1) * kin.invS - (a2 - a1));
  return m;
}

double averageOverPropagators(const BmkKinematics& kin, const HarmonicNumerator& n) {
  return averageOverPropagators(propagatorMoments(kin), n);
}

}  // namespace tostrel
