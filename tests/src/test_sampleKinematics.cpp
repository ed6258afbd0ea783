#include "Defaults.h"
#include "TRandom.h"
#include "sampleKinematics.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

constexpr double E = kBeamEnergy;
constexpr double M = kProtonMass;
constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Each identity below is a few dozen roundings of terms no larger than the
// scale passed with it; 64 eps of that scale bounds their sum.
constexpr double kRelTol = 64 * kEps;
// Trials sampled for the identities: enough to cover the (Q2, xB, t) region densely.
constexpr int kTrials = 100'000;

// Q2 from kQ2Min to kQ2Max in steps of 0.01 GeV^2, both ends included.
std::vector<double> q2Grid() {
  std::vector<double> q2;
  for (int i = 0; i <= 300; ++i) q2.push_back(kQ2Min + (kQ2Max - kQ2Min) * i / 300.0);
  return q2;
}

// Record at (Q2, xB) with its scattering and t bounds, as the sampler fills it
// before the t draw.
TrialKinematics at(double Q2, double xB) {
  TrialKinematics k;
  k.Q2 = Q2;
  const DrawBounds x = xBBounds(kSettings, Q2);
  k.xMin = x.low;
  k.xMax = x.high;
  k.xB = xB;
  deriveScattering(kSettings, k);
  const DrawBounds t = tBounds(kSettings, k);
  k.tLow = t.low;
  k.tHigh = t.high;
  k.tAlongQ = dvcsgen::tAlongQ(kSettings, k);
  return k;
}

TEST(Clip, StrictComparisonKeepsEqualAndNaN) {
  const struct {
    const char* name;
    double bound;
    double expectBelow;  // clipBelow(bound, 1.0)
    double expectAbove;  // clipAbove(bound, 1.0)
  } cases[] = {
      {"below the limit", 0.5, 1.0, 0.5},
      {"equal to the limit", 1.0, 1.0, 1.0},
      {"just above the limit", std::nextafter(1.0, 2.0), std::nextafter(1.0, 2.0), 1.0},
      {"far above the limit", 7.0, 7.0, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipBelow(c.bound, 1.0), c.expectBelow) << c.name;
    EXPECT_EQ(clipAbove(c.bound, 1.0), c.expectAbove) << c.name;
  }
  // Equal bounds show that they are kept only when the zeros differ in sign.
  EXPECT_TRUE(std::signbit(clipBelow(-0.0, 0.0))) << "-0 equal to a floor of +0 stays -0";
  EXPECT_FALSE(std::signbit(clipAbove(0.0, -0.0))) << "+0 equal to a cap of -0 stays +0";
  EXPECT_TRUE(std::isnan(clipBelow(kNaN, 1.0))) << "NaN passes the floor";
  EXPECT_TRUE(std::isnan(clipAbove(kNaN, 1.0))) << "NaN passes the cap";
  const DrawBounds x = xBBounds(kSettings, kNaN);
  EXPECT_TRUE(std::isnan(x.low) && std::isnan(x.high)) << "NaN Q2 gives NaN xB bounds";
}

TEST(XBBounds, FloorNeverCapAboveW2Threshold) {
  // The xB cap takes over where the W2 = kW2Min limit, less its margin, passes
  // kXMaxCap: Q2/(kW2Min - M^2 + Q2) = kXMaxCap + kEdgeMargin.
  const double xCut = kXMaxCap + kEdgeMargin;
  const double q2Cap = xCut * (kW2Min - M * M) / (1 - xCut);
  ASSERT_NEAR(q2Cap, 3.12, 0.01);
  for (double Q2 : q2Grid()) {
    const DrawBounds x = xBBounds(kSettings, Q2);
    // Kinematic lower limit, worked out from the electron scattered straight
    // back: Q2 = 4 E E', nu = E - E', xB = Q2 / (2 M nu).
    const double xBack = Q2 / (2 * M * (E - Q2 / (4 * E)));
    EXPECT_NEAR(x.low, xBack + kEdgeMargin, kRelTol) << "Q2 " << Q2;
    EXPECT_GT(x.low, kXMinFloor) << "the floor never applies, Q2 " << Q2;
    if (std::abs(Q2 - q2Cap) < 1e-9) continue;
    if (Q2 > q2Cap) {
      EXPECT_EQ(x.high, kXMaxCap) << "Q2 " << Q2;
    } else {
      // W2 = M^2 + Q2 (1/xB - 1) = kW2Min.
      EXPECT_NEAR(x.high, Q2 / (kW2Min - M * M + Q2) - kEdgeMargin, kRelTol) << "Q2 " << Q2;
      EXPECT_LT(x.high, kXMaxCap) << "Q2 " << Q2;
    }
    EXPECT_GT(x.high - x.low, 0.11) << "the xB range is never empty, Q2 " << Q2;
  }
}

TEST(TBounds, FloorAlwaysCapNever) {
  // Kinematic limits of t worked out independently of the centre-of-mass
  // route, from xB and eps^2 = 4 xB^2 M^2 / Q2:
  // t = -Q2 [2 (1 - xB)(1 -+ sqrt(1 + eps^2)) + eps^2] / [4 xB (1 - xB) + eps^2].
  auto tLimit = [](double Q2, double xB, double sign) {
    const double eps2 = 4 * xB * xB * M * M / Q2;
    return -Q2 * (2 * (1 - xB) * (1 + sign * std::sqrt(1 + eps2)) + eps2) / (4 * xB * (1 - xB) + eps2);
  };
  for (double Q2 : q2Grid()) {
    const DrawBounds x = xBBounds(kSettings, Q2);
    for (int j = 0; j <= 20; ++j) {
      const double xB = x.low + (x.high - x.low) * j / 20.0;
      const TrialKinematics k = at(Q2, xB);
      const double tNearZero = tLimit(Q2, xB, -1);
      const double tBackward = tLimit(Q2, xB, +1);
      // Both routes carry a cancellation between terms of order Q2.
      EXPECT_NEAR(k.tHigh, tNearZero - kEdgeMargin, 1e3 * kEps) << "Q2 " << Q2 << " xB " << xB;
      EXPECT_LT(k.tHigh, kTHighCap) << "the cap never applies, Q2 " << Q2 << " xB " << xB;
      EXPECT_LT(tBackward, -3.5) << "Q2 " << Q2 << " xB " << xB;
      EXPECT_EQ(k.tLow, kTLowFloor) << "the floor always applies, Q2 " << Q2 << " xB " << xB;
    }
  }
}

TEST(SampleKinematics, FiveDrawsInOrder) {
  TRandom random(kRandomSeed);
  TRandom replay(kRandomSeed);
  // The uniform deviate by hand: lower bound plus width times the next number.
  auto uniform = [&replay](double x1, double x2) { return x1 + (x2 - x1) * replay.Rndm(); };
  TRandom fresh(kRandomSeed);
  EXPECT_EQ(sampleKinematics(kSettings, fresh).Q2, 1.0 + 3.0 * 0.1543001532554629)
      << "first draw of the run's seed, worked out independently";
  for (int trial = 1; trial <= 1000; ++trial) {
    const TrialKinematics k = sampleKinematics(kSettings, random);
    EXPECT_EQ(k.Q2, uniform(kQ2Min, kQ2Max)) << "trial " << trial;
    EXPECT_EQ(k.xB, uniform(k.xMin, k.xMax)) << "trial " << trial;
    EXPECT_EQ(k.phiHadron, uniform(0.0, kPhiSpan)) << "trial " << trial;
    EXPECT_EQ(k.phiBeam, uniform(0.0, kPhiSpan)) << "trial " << trial;
    EXPECT_EQ(k.t, uniform(k.tLow, k.tHigh)) << "trial " << trial;
    TRandom nextOfRun = random;
    TRandom nextOfReplay = replay;
    ASSERT_EQ(nextOfRun.Uniform(0.0, 1.0), nextOfReplay.Rndm()) << "five draws and no more, trial " << trial;
  }
}

TEST(SampleKinematics, DerivedScalarsMatchTheirDefinitions) {
  // Every bit of the factor the event files have always been drawn with.
  EXPECT_EQ(volumeFactor(kSettings), 18.84955592153876);
  EXPECT_EQ(volumeFactor(kSettings), 2 * std::numbers::pi * 3.0);
  TRandom random(kRandomSeed);
  for (int trial = 1; trial <= kTrials; ++trial) {
    const TrialKinematics k = sampleKinematics(kSettings, random);
    const double nu = k.nu;
    const double s2 = k.Q2 / (k.Eprime * 4 * E);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " Q2 " << k.Q2 << " xB " << k.xB << " t " << k.t);
    // Draws inside their clipped bounds.
    ASSERT_TRUE(k.xMin <= k.xB && k.xB <= k.xMax);
    ASSERT_TRUE(k.tLow <= k.t && k.t <= k.tHigh);
    ASSERT_TRUE(0 <= k.phiHadron && k.phiHadron <= kPhiSpan && 0 <= k.phiBeam && k.phiBeam <= kPhiSpan);
    // Arguments of the square roots and arcsines inside their domains.
    ASSERT_TRUE(s2 > 0 && s2 < 1) << "sin^2(thetaE/2) = " << s2;
    const double s2Star = (k.tHigh - k.t) / (4 * k.qStar * k.kStar);
    ASSERT_TRUE(s2Star >= 0 && s2Star < 1) << "sin^2(thetaStar/2) = " << s2Star;
    ASSERT_TRUE(std::isfinite(k.thetaStar) && k.thetaStar < 1.2);
    ASSERT_LT(k.thetaQ, 0);
    ASSERT_TRUE(k.betaCM > 0.75 && k.betaCM < 0.93);
    ASSERT_GT(k.volume, 0);

    // Definitions and the identities they imply, each computed another way.
    EXPECT_NEAR(k.Q2 / (2 * M * nu), k.xB, kRelTol);
    EXPECT_NEAR(k.W2, M * M + 2 * M * nu - k.Q2, kRelTol * 2 * M * nu);
    EXPECT_NEAR(k.Eprime, E - nu, kRelTol * E);
    // Q2 = 4 E E' sin^2(thetaE/2) for a massless electron.
    EXPECT_NEAR(4 * E * k.Eprime * std::pow(std::sin(k.thetaE / 2), 2), k.Q2, kRelTol * k.Q2);
    // q = beam - electron: |q|^2 = nu^2 + Q2, and its components.
    EXPECT_NEAR(k.qLab * k.qLab, nu * nu + k.Q2, kRelTol * E * E);
    EXPECT_NEAR(k.qLab * std::sin(k.thetaQ), -k.Eprime * std::sin(k.thetaE), kRelTol * E);
    EXPECT_NEAR(k.qLab * std::cos(k.thetaQ), E - k.Eprime * std::cos(k.thetaE), kRelTol * E);
    // Centre-of-mass frame: q* on the virtual-photon shell, final energies add to W.
    EXPECT_NEAR(k.nuStar * k.nuStar - k.qStar * k.qStar, -k.Q2, kRelTol * k.qStar * k.qStar);
    EXPECT_NEAR(k.kStar + k.EpStar, std::sqrt(k.W2), kRelTol * std::sqrt(k.W2));
    EXPECT_NEAR(k.EpStar * k.EpStar - k.kStar * k.kStar, M * M, kRelTol * k.EpStar * k.EpStar);
    EXPECT_NEAR(k.betaCM, k.qLab / (nu + M), kRelTol);
    // t = tHigh - 4 q* k* sin^2(thetaStar/2).
    EXPECT_NEAR(k.t, k.tHigh - 4 * k.qStar * k.kStar * std::pow(std::sin(k.thetaStar / 2), 2),
                kRelTol * 4 * k.qStar * k.kStar);
    EXPECT_NEAR(k.volume, 6 * std::numbers::pi * (k.xMax - k.xMin) * (k.tHigh - k.tLow), kRelTol * k.volume);
  }
}

TEST(SampleKinematics, EdgesOfTheRegionStayInsideTheDomains) {
  for (double Q2 : {kQ2Min, 2.0, 3.1, 3.2, kQ2Max}) {
    const DrawBounds x = xBBounds(kSettings, Q2);
    for (double xB : {x.low, x.high}) {
      TrialKinematics k = at(Q2, xB);
      for (double t : {k.tLow, k.tHigh}) {
        k.t = t;
        completeKinematics(kSettings, k);
        SCOPED_TRACE(::testing::Message() << "Q2 " << Q2 << " xB " << xB << " t " << t);
        const double s2 = k.Q2 / (k.Eprime * 4 * E);
        EXPECT_LT(s2, 1);
        for (double v : {k.nu, k.W2, k.Eprime, k.thetaE, k.qLab, k.thetaQ, k.nuStar, k.kStar, k.EpStar,
                         k.qStar, k.thetaStar, k.betaCM})
          EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(k.betaCM > 0 && k.betaCM < 1);
        if (t == k.tHigh) {
          EXPECT_EQ(k.thetaStar, 0.0) << "photon along q at the upper t bound";
        }
      }
      // Without its margin the lower xB bound sends the electron straight
      // back: the margin alone keeps the arcsine argument below 1. E' = E - nu
      // cancels there, magnifying the rounding of xB by E / E'.
      if (xB == x.low) {
        const TrialKinematics back = at(Q2, x.low - kEdgeMargin);
        EXPECT_NEAR(back.Q2 / (back.Eprime * 4 * E), 1.0, kRelTol * E / back.Eprime);
      }
    }
  }
}

}  // namespace
