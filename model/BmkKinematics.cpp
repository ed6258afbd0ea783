#include "BmkKinematics.h"

#include "PhysicsConstants.h"

#include <algorithm>
#include <cmath>

namespace tostrel {

namespace {

// Relative slack (dimensionless, and in units of Q^2 for t) within which a
// point beyond a kinematic limit counts as on it: a few hundred ulps, wide
// enough for the same limit computed by another formula.
constexpr double kLimitTolerance = 1e-12;

double epsilonSquared(double xB, double Q2) {
  return 4.0 * xB * xB * kProtonMass * kProtonMass / Q2;
}

}  // namespace

double leptonY(double beamEnergy, double xB, double Q2) {
  return Q2 / (2.0 * kProtonMass * beamEnergy * xB);
}

double tMinimum(double xB, double Q2) {
  // -Q^2 [2(1 - xB)(1 - sqrt(1 + eps^2)) + eps^2] / [4 xB (1 - xB) + eps^2], with
  // 1 - sqrt(1 + eps^2) = -eps^2 / (1 + sqrt(1 + eps^2)) so that no term cancels.
  const double eps2 = epsilonSquared(xB, Q2);
  const double root = std::sqrt(1.0 + eps2);
  const double numerator = eps2 * (2.0 * xB + eps2 / (1.0 + root)) / (1.0 + root);
  return -Q2 * numerator / (4.0 * xB * (1.0 - xB) + eps2);
}

double tMaximum(double xB, double Q2) {
  const double eps2 = epsilonSquared(xB, Q2);
  const double root = std::sqrt(1.0 + eps2);
  return -Q2 * (2.0 * (1.0 - xB) * (1.0 + root) + eps2) / (4.0 * xB * (1.0 - xB) + eps2);
}

double tCollinear(double xB, double Q2, double y) { return -Q2 * (1.0 - y) / (1.0 - xB * y); }

KinematicsDefect findDefect(double beamEnergy, double xB, double Q2, double t) {
  // Every test is written so that a NaN fails it.
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy))) return KinematicsDefect::kBeamEnergyNotPositive;
  if (!(Q2 > 0.0 && std::isfinite(Q2))) return KinematicsDefect::kQ2NotPositive;
  if (!(xB > 0.0 && xB < 1.0)) return KinematicsDefect::kXBOutsideUnitInterval;
  const double y = leptonY(beamEnergy, xB, Q2);
  if (!(y < 1.0)) return KinematicsDefect::kYNotBelowOne;
  const double ly = 1.0 - y - y * y * epsilonSquared(xB, Q2) / 4.0;
  if (ly < -kLimitTolerance) return KinematicsDefect::kBeyondBackwardScattering;
  const double slack = kLimitTolerance * Q2;
  if (!(t <= tMinimum(xB, Q2) + slack)) return KinematicsDefect::kTAboveTMin;
  if (t < tMaximum(xB, Q2) - slack) return KinematicsDefect::kTBelowTMax;
  return KinematicsDefect::kNone;
}

BmkKinematics makeBmkKinematics(double beamEnergy, double xB, double Q2, double t) {
  BmkKinematics k{};
  k.beamEnergy = beamEnergy;
  k.xB = xB;
  k.Q2 = Q2;
  k.t = t;
  k.y = leptonY(beamEnergy, xB, Q2);
  k.eps2 = epsilonSquared(xB, Q2);
  k.sqrtOnePlusEps2 = std::sqrt(1.0 + k.eps2);
  const double y = k.y;
  const double eps2 = k.eps2;
  k.ly = std::max(0.0, 1.0 - y - y * y * eps2 / 4.0);
  k.tMin = tMinimum(xB, Q2);

  // BMK (30): K^2 = (t_min - t)/Q^2 (1 - xB) l_y {sqrt(1 + eps^2)
  //   + [4 xB (1 - xB) + eps^2] / [4 (1 - xB)] (t - t_min)/Q^2}.
  const double wideFactor = 4.0 * xB * (1.0 - xB) + eps2;
  const double brace = k.sqrtOnePlusEps2 + wideFactor / (4.0 * (1.0 - xB)) * (t - k.tMin) / Q2;
  k.K2 = std::max(0.0, (k.tMin - t) / Q2 * (1.0 - xB) * k.ly * brace);
  k.K = std::sqrt(k.K2);

  const double tq = t / Q2;
  const double j0 = 1.0 - y - y * eps2 / 2.0;
  k.J = j0 * (1.0 + tq) - (1.0 - xB) * (2.0 - y) * tq;

  // J is linear and K^2 quadratic in t; J^2 - 4K^2 has a double root at t_c.
  k.tCollinear = tCollinear(xB, Q2, y);
  const double j1 = (j0 - (1.0 - xB) * (2.0 - y)) / Q2;
  k.kappa = j1 * j1 + k.ly * wideFactor / (Q2 * Q2);

  const double d = y * (1.0 + eps2);
  k.a1 = -k.J / d;
  k.bOverK = -2.0 / d;
  k.b = k.bOverK * k.K;
  k.s = 1.0 + tq;
  k.a2 = k.s - k.a1;
  const double dt = t - k.tCollinear;
  k.a1SqMinusB2 = k.kappa * dt * dt / (d * d);

  k.prefactor = kAlpha * kAlpha * kAlpha * kHbarC2 /
                (32.0 * kPi * kProtonMass * kProtonMass * beamEnergy * beamEnergy * xB * k.sqrtOnePlusEps2);
  return k;
}

double p1AtPhi(const BmkKinematics& kin, double phiTrento) {
  const double h = std::sin(0.5 * phiTrento);
  return kin.a1SqMinusB2 / (kin.a1 + kin.b) + 2.0 * kin.b * h * h;
}

double p2AtPhi(const BmkKinematics& kin, double phiTrento) { return kin.s - p1AtPhi(kin, phiTrento); }

}  // namespace tostrel
