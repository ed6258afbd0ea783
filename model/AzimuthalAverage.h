#pragma once
// Azimuthal averages of harmonic numerators over the lepton propagators,
// <N/(P1 P2)> = (1/2pi) int_0^2pi dphi N(c)/(P1 P2) with c = cos(phi_BMK),
// N(c) = n0 + n1 c + n2 c^2 + n3 c^3, P1 = a1 + b c, P2 = a2 - b c: exact in
// closed form. (Bethe-Heitler and the 2002 interference stop at c^2; the
// exact-kinematics interference has cos 3 phi.)

#include "BmkKinematics.h"

namespace tostrel {

// The numerator n0 + n1 c + n2 c^2, with n1 and n2 given over K and K^2:
// physical numerators carry these powers of K, and the ratios stay finite at
// K = 0, where the closed form would otherwise divide by a vanishing b.
struct HarmonicNumerator {
  double n0;        // constant term
  double n1OverK;   // coefficient of c, divided by K
  double n2OverK2;  // coefficient of c^2, divided by K^2
  double n3OverK3 = 0.0;  // coefficient of c^3, divided by K^3
};

// The averages of the three harmonics over the propagators, in the units in
// which a numerator is given: <N/(P1 P2)> = n0 m0 + (n1/K) m1 + (n2/K^2) m2 + (n3/K^3) m3.
// Computed once per kinematic point, they serve every numerator there.
struct PropagatorMoments {
  double m0;  // <1/(P1 P2)>
  double m1;  // K <c/(P1 P2)>
  double m2;  // K^2 <c^2/(P1 P2)>
  double m3;  // K^3 <c^3/(P1 P2)>
};

// The moments at the kinematics kin, in closed form. By partial fractions
// N/(P1 P2) = q0 + q1 c + N(-a1/b)/(s P1) + N(a2/b)/(s P2), with the quotient
// q1 = -n3/b^2, q0 = -[n2 + n3 (a2 - a1)/b]/b^2 (<c> = 0), and
// <1/(a + b c)> = sign(a)/sqrt(a^2 - b^2) and a1^2 - b^2 = kappa (t - t_c)^2/(y(1 + eps^2))^2.
// Where s = 1 + t/Q^2 nearly vanishes the split loses its digits and the
// moments are taken by quadrature instead.
PropagatorMoments propagatorMoments(const BmkKinematics& kin);

// <N/(P1 P2)> from the moments of its kinematic point.
inline double averageOverPropagators(const PropagatorMoments& m, const HarmonicNumerator& n) {
  return n.n0 * m.m0 + n.n1OverK * m.m1 + n.n2OverK2 * m.m2 + n.n3OverK3 * m.m3;
}

// <N/(P1 P2)> at the kinematics kin, in the units of the numerator.
double averageOverPropagators(const BmkKinematics& kin, const HarmonicNumerator& n);

}  // namespace tostrel
