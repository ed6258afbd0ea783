/*
 * Evaluates the squared Bethe-Heitler amplitude either at one angle or averaged over the azimuth.
 * Both paths start from one BhCoefficients, computed once per kinematic point and independent of
 * the angle, then apply the same normalisation. The form factors passed in must belong to kin.t,
 * since nothing here checks it.
 */
#include "BetheHeitler.h"

#include "PhysicsConstants.h"

#include <cmath>

namespace tostrel {

double bhNormalisation(const BmkKinematics& kin) {
  const double d = kin.xB * kin.d;
  // t is negative in the physical region, so this factor is negative too and cancels the sign of
  // P1 P2.
  return 1.0 / (d * d * kin.t);
}

BhCoefficients bhCoefficients(const BmkKinematics& kin, const DiracPauli& ff) {
  const double x = kin.xB;
  const double x2 = x * x;
  const double y = kin.y;
  const double eps2 = kin.eps2;
  const double t = kin.t;
  const double invT = 1.0 / t;
  const double tq = kin.tOverQ2;
  const double m2 = kProtonMass * kProtonMass;
  // With t < 0 both terms of A add, so A cannot go negative.
  const double A = ff.F1 * ff.F1 - t * kInverseFourM2 * ff.F2 * ff.F2;
  const double B = (ff.F1 + ff.F2) * (ff.F1 + ff.F2);
  const double twoMinusY = 2.0 - y;
  const double oneMinusTq = 1.0 - tq;
  const double onePlusTq = 1.0 + tq;

  BhCoefficients c{};
  c.c0 = 8.0 * kin.K2 * ((2.0 + 3.0 * eps2) * A * kin.Q2 * invT + 2.0 * x2 * B) +
         twoMinusY * twoMinusY *
             ((2.0 + eps2) * (4.0 * x2 * m2 * onePlusTq * onePlusTq * invT + 4.0 * (1.0 - x) * (1.0 + x * tq)) * A +
              4.0 * x2 * (x + (1.0 - x + eps2 / 2.0) * oneMinusTq * oneMinusTq - x * (1.0 - 2.0 * x) * tq * tq) * B) +
         8.0 * (1.0 + eps2) * kin.ly * (2.0 * eps2 * (1.0 - t * kInverseFourM2) * A - x2 * oneMinusTq * oneMinusTq * B);
  c.c1OverK = 8.0 * twoMinusY * ((4.0 * x2 * m2 * invT - 2.0 * x - eps2) * A + 2.0 * x2 * (1.0 - (1.0 - 2.0 * x) * tq) * B);
  c.c2OverK2 = 8.0 * x2 * ((4.0 * m2 * invT) * A + 2.0 * B);
  return c;
}

// Only the constant term gets its K^2 back; the other two stay divided by K and K^2, hence finite
// at K = 0.
HarmonicNumerator bhAverageNumerator(const BmkKinematics& kin, const BhCoefficients& c) {
  // cos(2 phi) = 2c^2 - 1.
  return {c.c0 - kin.K2 * c.c2OverK2, c.c1OverK, 2.0 * c.c2OverK2};
}

double bhNumeratorAt(const BmkKinematics& kin, const BhCoefficients& c, double cosPhiTrento) {
  // cos(phi_BMK) = -cos(phi_Trento), cos(2 phi_BMK) = 2 cos^2(phi_Trento) - 1.
  return c.c0 - kin.K * c.c1OverK * cosPhiTrento + kin.K2 * c.c2OverK2 * (2.0 * cosPhiTrento * cosPhiTrento - 1.0);
}

double bhAmplitudeSquared(const BmkKinematics& kin, const BhCoefficients& c, double phiTrento) {
  // One sine gives all: cos(phi_Trento) = 1 - 2 sin^2(phi_Trento/2).
  const double h = std::sin(0.5 * phiTrento);
  const double sinHalf2 = h * h;
  const double p1 = p1AtSinHalf2(kin, sinHalf2);
  // The two propagators sum to s = 1 + t/Q^2 at every angle.
  const double p2 = kin.s - p1;
  // At phiTrento = pi, sinHalf2 = 1 and the cosine is -1, giving c0 + c1 + c2.
  return bhNumeratorAt(kin, c, 1.0 - 2.0 * sinHalf2) * bhNormalisation(kin) / (p1 * p2);
}

double bhAmplitudeSquaredAverage(const BmkKinematics& kin, const BhCoefficients& c) {
  return averageOverPropagators(kin, bhAverageNumerator(kin, c)) * bhNormalisation(kin);
}

}  // namespace tostrel
