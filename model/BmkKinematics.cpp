#include "BmkKinematics.h"

#include "PhysicsConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tostrel {

namespace {

// Relative slack (dimensionless, and in units of Q^2 for t) within which a
// point beyond a kinematic limit counts as on it: a few thousand ulps, wide
// enough for the same limit computed by another formula.
constexpr double kLimitTolerance = 1e-12;

// 4 M^2 [GeV^2].
constexpr double kFourM2 = 4.0 * kProtonMass * kProtonMass;

// alpha^3 (hbar c)^2 / (32 pi M^2) [nb]: the cross-section prefactor without 1/(E^2 xB sqrt(1 + eps^2)).
constexpr double kPrefactorConstant =
    kAlpha * kAlpha * kAlpha * kHbarC2 / (32.0 * kPi * kProtonMass * kProtonMass);

// t_min from eps^2 and root = sqrt(1 + eps^2): -Q^2 [2(1 - xB)(1 - root) + eps^2] /
// [4 xB (1 - xB) + eps^2], with 1 - root = -eps^2 / (1 + root) so that no term
// cancels, and over a single denominator.
double tMinimumFrom(double xB, double Q2, double eps2, double root) {
  const double onePlusRoot = 1.0 + root;
  const double numerator = eps2 * (2.0 * xB * onePlusRoot + eps2);
  return -Q2 * numerator / (onePlusRoot * onePlusRoot * (4.0 * xB * (1.0 - xB) + eps2));
}

}  // namespace

double leptonY(double beamEnergy, double xB, double Q2) {
  return Q2 / (2.0 * kProtonMass * beamEnergy * xB);
}

double tMinimum(double xB, double Q2) {
  const double eps2 = kFourM2 * xB * xB / Q2;
  return tMinimumFrom(xB, Q2, eps2, std::sqrt(1.0 + eps2));
}

double tMaximum(double xB, double Q2) {
  const double eps2 = kFourM2 * xB * xB / Q2;
  const double root = std::sqrt(1.0 + eps2);
  return -Q2 * (2.0 * (1.0 - xB) * (1.0 + root) + eps2) / (4.0 * xB * (1.0 - xB) + eps2);
}

double tCollinear(double xB, double Q2, double y) { return -Q2 * (1.0 - y) / (1.0 - xB * y); }

KinematicsDefect computeBmkKinematics(double beamEnergy, double xB, double Q2, double t, BmkKinematics& k) {
  // Every test is written so that a NaN fails it.
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy))) return KinematicsDefect::kBeamEnergyNotPositive;
  if (!(Q2 > 0.0 && std::isfinite(Q2))) return KinematicsDefect::kQ2NotPositive;
  if (!(xB > 0.0 && xB < 1.0)) return KinematicsDefect::kXBOutsideUnitInterval;
  const double invQ2 = 1.0 / Q2;
  const double y = leptonY(beamEnergy, xB, Q2);
  if (!(y < 1.0)) return KinematicsDefect::kYNotBelowOne;
  const double eps2 = kFourM2 * xB * xB * invQ2;
  const double ly = 1.0 - y - y * y * eps2 / 4.0;
  if (ly < -kLimitTolerance) return KinematicsDefect::kBeyondBackwardScattering;
  const double root = std::sqrt(1.0 + eps2);
  const double tMin = tMinimumFrom(xB, Q2, eps2, root);
  if (!(t <= tMin + kLimitTolerance * Q2)) return KinematicsDefect::kTAboveTMin;

  // BMK (30): K^2 = (t_min - t)/Q^2 (1 - xB) l_y {sqrt(1 + eps^2)
  //   + [4 xB (1 - xB) + eps^2] / [4 (1 - xB)] (t - t_min)/Q^2}; the brace
  // vanishes at t = t_max.
  const double wideFactor = 4.0 * xB * (1.0 - xB) + eps2;
  const double brace = root + wideFactor / (4.0 * (1.0 - xB)) * ((t - tMin) * invQ2);
  if (brace < -kLimitTolerance) return KinematicsDefect::kTBelowTMax;

  k.beamEnergy = beamEnergy;
  k.xB = xB;
  k.Q2 = Q2;
  k.t = t;
  k.y = y;
  k.eps2 = eps2;
  k.sqrtOnePlusEps2 = root;
  k.ly = std::max(0.0, ly);
  k.tMin = tMin;
  k.K2 = std::max(0.0, (tMin - t) * invQ2 * (1.0 - xB) * k.ly * brace);
  k.K = std::sqrt(k.K2);
  // The same product without l_y: K~^2/Q^2, since (1 - xB) sqrt(1 + eps^2) Q^2 =
  // [xB(1 - xB) + eps^2/4](t_min - t_max).
  k.kTilde2 = std::max(0.0, (tMin - t) * invQ2 * (1.0 - xB) * brace);
  k.tPrimeOverQ2 = (t - tMin) * invQ2;
  k.rootMinusOne = eps2 / (1.0 + root);
  k.uy = 2.0 - 2.0 * y + y * y + 0.5 * eps2 * y * y;

  const double tq = t * invQ2;
  k.tOverQ2 = tq;
  const double j0 = 1.0 - y - y * eps2 / 2.0;
  k.J = j0 * (1.0 + tq) - (1.0 - xB) * (2.0 - y) * tq;

  // J is linear and K^2 quadratic in t; J^2 - 4K^2 has a double root at t_c.
  k.tCollinear = tCollinear(xB, Q2, y);
  const double j1 = (j0 - (1.0 - xB) * (2.0 - y)) * invQ2;
  k.kappa = j1 * j1 + k.ly * wideFactor * invQ2 * invQ2;

  k.d = y * (1.0 + eps2);
  const double invD = 1.0 / k.d;
  k.a1 = -k.J * invD;
  k.bOverK = -2.0 * invD;
  k.b = k.bOverK * k.K;
  k.s = 1.0 + tq;
  k.invS = 1.0 / k.s;
  k.a2 = k.s - k.a1;
  k.a2SqMinusB2 = k.a2 * k.a2 - k.bOverK * k.bOverK * k.K2;
  const double dt = (t - k.tCollinear) * invD;
  k.a1SqMinusB2 = k.kappa * dt * dt;
  k.prefactor = kPrefactorConstant / (beamEnergy * beamEnergy * xB * root);
  return KinematicsDefect::kNone;
}

KinematicsDefect findDefect(double beamEnergy, double xB, double Q2, double t) {
  BmkKinematics scratch{};
  return computeBmkKinematics(beamEnergy, xB, Q2, t, scratch);
}

BmkKinematics makeBmkKinematics(double beamEnergy, double xB, double Q2, double t) {
  BmkKinematics k{};
  if (computeBmkKinematics(beamEnergy, xB, Q2, t, k) != KinematicsDefect::kNone)
    throw std::domain_error("makeBmkKinematics: the point is outside the physical region");
  return k;
}

double p1AtSinHalf2(const BmkKinematics& kin, double sinHalf2) {
  return kin.a1SqMinusB2 / (kin.a1 + kin.b) + 2.0 * kin.b * sinHalf2;
}

double p1AtPhi(const BmkKinematics& kin, double phiTrento) {
  const double h = std::sin(0.5 * phiTrento);
  return p1AtSinHalf2(kin, h * h);
}

double p2AtPhi(const BmkKinematics& kin, double phiTrento) { return kin.s - p1AtPhi(kin, phiTrento); }

}  // namespace tostrel
