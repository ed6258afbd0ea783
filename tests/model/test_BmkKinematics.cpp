#include "BmkKinematics.h"
#include "GeneratorRegion.h"
#include "PhysicsConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using tostrel::KinematicsDefect;
using tostrel::findDefect;
using tostrel::makeBmkKinematics;

constexpr double kE = region::kBeamEnergy;
// Fractions of the generator's region at which the kinematic functions are checked.
constexpr double kFractions[] = {0.0, 0.13, 0.5, 0.87, 1.0};

TEST(BmkKinematics, TMinMatchesCentreOfMassForm) {
  // Two different formulas for the same limit; the centre-of-mass form
  // cancels (q* - k*)^2 against Q^4/4W^2, losing up to ~1e3 ulps.
  for (double u : kFractions)
    for (double v : kFractions) {
      const auto p = region::at(u, v, 0.0);
      const double cm = region::tMinCentreOfMass(p.Q2, p.xB);
      EXPECT_NEAR(tostrel::tMinimum(p.xB, p.Q2), cm, 1e-12 * std::abs(cm)) << "Q2 " << p.Q2 << " xB " << p.xB;
    }
}

TEST(BmkKinematics, CollinearIdentityAndLimits) {
  for (double u : kFractions)
    for (double v : kFractions)
      for (double w : {0.0, 0.4, 0.9}) {
        const auto p = region::at(u, v, w);
        const auto k = makeBmkKinematics(kE, p.xB, p.Q2, p.t);
        const std::string where = "Q2 " + std::to_string(p.Q2) + " xB " + std::to_string(p.xB) + " t " + std::to_string(p.t);
        // J^2 - 4K^2 = kappa (t - t_c)^2: both sides of order J^2; rounding of a few ulps of J^2.
        const double dt = p.t - k.tCollinear;
        EXPECT_NEAR(k.J * k.J - 4.0 * k.K2, k.kappa * dt * dt, 1e-14 * k.J * k.J) << where;
        // y from the laboratory: Q^2 = 2 M E xB y.
        EXPECT_NEAR(2.0 * tostrel::kProtonMass * kE * p.xB * k.y, p.Q2, 1e-15 * p.Q2) << where;
        // P1 <= 0 < P2 over the whole azimuth; P1 + P2 = 1 + t/Q^2.
        for (double phi : {0.0, 1.0, 2.0, tostrel::kPi}) {
          EXPECT_LE(tostrel::p1AtPhi(k, phi), 0.0) << where << " phi " << phi;
          EXPECT_GT(tostrel::p2AtPhi(k, phi), 0.0) << where << " phi " << phi;
        }
      }
}

TEST(BmkKinematics, KVanishesAtTMinAndAtBackwardLimit) {
  const double Q2 = 2.0, xB = 0.3;
  const auto atTMin = makeBmkKinematics(kE, xB, Q2, tostrel::tMinimum(xB, Q2));
  EXPECT_EQ(atTMin.K, 0.0);
  EXPECT_EQ(atTMin.b, 0.0);
  // At the backward xB limit l_y = 0, so K = 0 at any t. The limit from
  // Q^2 = 4 E E' (xB at its lower edge): xB = Q^2 2E / ((4E^2 - Q^2) M).
  const double xBack = Q2 * 2.0 * kE / ((4.0 * kE * kE - Q2) * tostrel::kProtonMass);
  const auto back = makeBmkKinematics(kE, xBack, Q2, -0.5);
  EXPECT_LT(back.ly, 1e-15);
  EXPECT_LT(back.K, 1e-7);  // sqrt of rounding-level l_y
}

TEST(BmkKinematics, StableP1MatchesDirectFormAwayFromCollinear) {
  // Away from the collinear curve a1 + b cos(phi_BMK) is accurate; the two
  // forms agree to rounding of terms of order |a1|.
  const auto k = makeBmkKinematics(kE, 0.3, 2.0, -0.3);
  for (double phi = 0.0; phi < 2.0 * tostrel::kPi; phi += 0.3) {
    const double direct = k.a1 + k.b * std::cos(tostrel::kPi - phi);
    EXPECT_NEAR(tostrel::p1AtPhi(k, phi), direct, 1e-14 * std::abs(k.a1)) << "phi " << phi;
  }
}

TEST(BmkKinematics, StableP1KeepsDigitsNextToCollinearCurve) {
  // At t = t_c (1 + 1e-9) and phi = 0, P1 is of order 1e-18 while a1 is of
  // order 1: the direct form is pure rounding. The stable form equals
  // (a1^2 - b^2)/(a1 + b) with a1^2 - b^2 = kappa (t - t_c)^2/(y(1+eps^2))^2:
  // check it against that product computed independently.
  const double Q2 = 1.5, xB = 0.2;
  const double y = tostrel::leptonY(kE, xB, Q2);
  const double tc = tostrel::tCollinear(xB, Q2, y);
  const double t = tc * (1.0 + 1e-9);
  const auto k = makeBmkKinematics(kE, xB, Q2, t);
  const double d = y * (1.0 + k.eps2);
  const double expected = k.kappa * (t - tc) * (t - tc) / (d * d) / (k.a1 + k.b);
  EXPECT_LT(tostrel::p1AtPhi(k, 0.0), 0.0);
  EXPECT_NEAR(tostrel::p1AtPhi(k, 0.0), expected, 1e-14 * std::abs(expected));
}

TEST(BmkKinematics, DefectsOutsideThePhysicalRegion) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const double tMin = tostrel::tMinimum(0.3, 2.0);
  struct Case {
    const char* name;
    double E, xB, Q2, t;
    KinematicsDefect expected;
  };
  const Case cases[] = {
      {"inside", kE, 0.3, 2.0, -0.3, KinematicsDefect::kNone},
      {"t at t_min within rounding", kE, 0.3, 2.0, tMin * (1.0 - 1e-14), KinematicsDefect::kNone},
      {"t above t_min", kE, 0.3, 2.0, tMin * (1.0 - 1e-9), KinematicsDefect::kTAboveTMin},
      {"t positive", kE, 0.3, 2.0, 0.1, KinematicsDefect::kTAboveTMin},
      {"t NaN", kE, 0.3, 2.0, kNan, KinematicsDefect::kTAboveTMin},
      {"t below t_max", kE, 0.3, 2.0, -20.0, KinematicsDefect::kTBelowTMax},
      {"xB zero", kE, 0.0, 2.0, -0.3, KinematicsDefect::kXBOutsideUnitInterval},
      {"xB one", kE, 1.0, 2.0, -0.3, KinematicsDefect::kXBOutsideUnitInterval},
      {"xB negative", kE, -0.2, 2.0, -0.3, KinematicsDefect::kXBOutsideUnitInterval},
      {"xB NaN", kE, kNan, 2.0, -0.3, KinematicsDefect::kXBOutsideUnitInterval},
      {"y above one", kE, 0.1, 2.0, -0.3, KinematicsDefect::kYNotBelowOne},
      {"no real scattering angle", kE, 0.188, 2.0, -0.3, KinematicsDefect::kBeyondBackwardScattering},
      {"Q2 zero", kE, 0.3, 0.0, -0.3, KinematicsDefect::kQ2NotPositive},
      {"Q2 infinite", kE, 0.3, std::numeric_limits<double>::infinity(), -0.3, KinematicsDefect::kQ2NotPositive},
      {"beam energy zero", 0.0, 0.3, 2.0, -0.3, KinematicsDefect::kBeamEnergyNotPositive},
  };
  for (const auto& c : cases) EXPECT_EQ(findDefect(c.E, c.xB, c.Q2, c.t), c.expected) << c.name;
}

}  // namespace
