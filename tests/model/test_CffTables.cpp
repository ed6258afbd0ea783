// The start-up tables against direct evaluation, and the box of CFF
// arguments that a kinematic region needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>

#include "BmkKinematics.h"
#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "TableRegion.h"

using tostrel::CffBox;
using tostrel::CffTables;
using tostrel::ComptonFormFactors;

namespace {

// The error of a tabulated CFF relative to max(|Re|, |Im|) of the direct one.
double relativeError(std::complex<double> table, std::complex<double> direct) {
  const double scale = std::max(std::abs(direct.real()), std::abs(direct.imag()));
  return std::max(std::abs(table.real() - direct.real()), std::abs(table.imag() - direct.imag())) / scale;
}

void expectClose(const CffTables& tables, double xi, double t, double Q2, bool withDTerm) {
  const ComptonFormFactors a = tables.lookup(xi, t, Q2);
  const ComptonFormFactors b = tostrel::evaluateCffs(xi, t, Q2, withDTerm);
  const std::string where = "xi = " + std::to_string(xi) + ", t = " + std::to_string(t) +
                            ", Q2 = " + std::to_string(Q2) + (withDTerm ? ", D-term" : "");
  EXPECT_LT(relativeError(a.H, b.H), tostrel::kTableAccuracy) << "H at " << where;
  EXPECT_LT(relativeError(a.E, b.E), tostrel::kTableAccuracy) << "E at " << where;
  EXPECT_LT(relativeError(a.Ht, b.Ht), tostrel::kTableAccuracy) << "Ht at " << where;
  EXPECT_EQ(a.Et, b.Et) << "Et (analytic) at " << where;
}

// Uniform in [lo, hi) from 53 random bits: the same points on every platform.
double uniform(std::mt19937_64& engine, double lo, double hi) {
  return lo + (hi - lo) * static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

class CffTablesTest : public ::testing::TestWithParam<bool> {};

}  // namespace

// Random points of the default box (the generator's region with the exact
// skewness: xi in [0.0257, 0.3286], t in [-1, 0], mu^2 up to 4 GeV^2), a
// quarter of them near the scale floor, where the sea's scale nodes start.
TEST_P(CffTablesTest, RandomPointsOfTheDefaultBox) {
  const bool withDTerm = GetParam();
  const CffTables tables(withDTerm);
  const CffBox& box = tables.box();
  std::mt19937_64 engine(20240611);
  for (int n = 0; n < 400; ++n) {
    const double xi = std::clamp(std::exp(uniform(engine, std::log(box.xiMin), std::log(box.xiMax))), box.xiMin, box.xiMax);
    const double t = uniform(engine, box.tMin, 0.0);
    const double Q2 = n % 4 == 0 ? uniform(engine, 1.6, 1.9) : uniform(engine, 1.0, 4.0);
    ASSERT_TRUE(tables.covers(xi, t, Q2));
    expectClose(tables, xi, t, Q2, withDTerm);
  }
}

// The edges and corners of the box, t = 0, and scales on and between the
// scale nodes, including the floor and the top.
TEST_P(CffTablesTest, BoxEdges) {
  const bool withDTerm = GetParam();
  const CffTables tables(withDTerm);
  const CffBox& box = tables.box();
  for (double xi : {box.xiMin, 1.001 * box.xiMin, 0.2, 0.999 * box.xiMax, box.xiMax})
    for (double t : {box.tMin, 0.999 * box.tMin, -0.5, -0.005, -1e-9, 0.0})
      for (double Q2 : {1.0, 1.69, 1.85, 3.25, 4.0, box.mu2Max}) {
        ASSERT_TRUE(tables.covers(xi, t, Q2));
        expectClose(tables, xi, t, Q2, withDTerm);
      }
}

INSTANTIATE_TEST_SUITE_P(DTerm, CffTablesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

// A wider box (another beam energy, a larger Q^2 range) keeps the accuracy.
TEST(CffTables, ConfiguredBox) {
  const CffBox box = tostrel::cffBoxOf({11.0, 1.0, 10.0, 0.05, 0.7, -1.5}, tostrel::SkewnessChoice::kExact);
  const CffTables tables(box);
  std::mt19937_64 engine(7);
  for (int n = 0; n < 100; ++n) {
    const double xi = std::clamp(std::exp(uniform(engine, std::log(box.xiMin), std::log(box.xiMax))), box.xiMin, box.xiMax);
    const double t = uniform(engine, box.tMin, 0.0);
    const double Q2 = uniform(engine, 1.0, 10.0);
    ASSERT_TRUE(tables.covers(xi, t, Q2));
    expectClose(tables, xi, t, Q2, true);
  }
}

// The two interpolation kernels give the same values to the last bit (the
// wide one only where the processor has AVX2; the test then compares the
// portable kernel with itself).
TEST(CffTables, KernelsAgreeToTheLastBit) {
  const CffBox box = tostrel::defaultCffBox();
  const CffTables fastest(box, true, CffTables::Kernel::kFastest);
  const CffTables portable(box, true, CffTables::Kernel::kPortable);
  EXPECT_FALSE(portable.wideKernel());
  std::mt19937_64 engine(11);
  for (int n = 0; n < 2000; ++n) {
    const double xi = std::clamp(std::exp(uniform(engine, std::log(box.xiMin), std::log(box.xiMax))), box.xiMin, box.xiMax);
    const double t = uniform(engine, box.tMin, 0.0);
    const double Q2 = uniform(engine, 1.0, 4.0);
    const ComptonFormFactors a = fastest.lookup(xi, t, Q2);
    const ComptonFormFactors b = portable.lookup(xi, t, Q2);
    ASSERT_EQ(a.H, b.H) << xi << " " << t << " " << Q2;
    ASSERT_EQ(a.E, b.E) << xi << " " << t << " " << Q2;
    ASSERT_EQ(a.Ht, b.Ht) << xi << " " << t << " " << Q2;
    ASSERT_EQ(a.Et, b.Et) << xi << " " << t << " " << Q2;
  }
}

// Outside the box the lookup is the direct evaluation itself.
TEST(CffTables, FallsBackToDirectEvaluationOutside) {
  const CffTables tables;
  const CffBox& box = tables.box();
  struct Case {
    double xi, t, Q2;
  };
  const Case cases[] = {{0.99 * box.xiMin, -0.3, 2.0}, {1.01 * box.xiMax, -0.3, 2.0}, {0.2, 1.01 * box.tMin, 2.0},
                        {0.2, -0.3, 1.01 * box.mu2Max}, {0.2, 1e-3, 2.0}};
  for (const Case& c : cases) {
    EXPECT_FALSE(tables.covers(c.xi, c.t, c.Q2));
    const ComptonFormFactors a = tables.lookup(c.xi, c.t, c.Q2);
    const ComptonFormFactors b = tostrel::evaluateCffs(c.xi, c.t, c.Q2, true);
    const std::string where = "xi = " + std::to_string(c.xi) + ", t = " + std::to_string(c.t) +
                              ", Q2 = " + std::to_string(c.Q2);
    EXPECT_EQ(a.H, b.H) << where;
    EXPECT_EQ(a.E, b.E) << where;
    EXPECT_EQ(a.Ht, b.Ht) << where;
    EXPECT_EQ(a.Et, b.Et) << where;
  }
}

// The box of a region contains the CFF arguments of every point of a dense
// scan of the region, for both skewness choices; a region of a higher beam
// energy and a wider range too. The scan uses the region's own definition
// (TableRegion.h), edges included.
TEST(TableRegion, EveryPointOfARegionLiesInItsBox) {
  const tostrel::KinematicRegion regions[] = {
      {5.75, 1.0, 4.0, 0.0, 0.5, -1.0},   // the generator's, as TOstrel's default
      {11.0, 1.0, 10.0, 0.05, 0.7, -1.5},  // a configured one
      {5.75, 2.0, 3.0, 0.2, 0.4, -0.5},
  };
  constexpr int kSteps = 40;
  for (const auto& r : regions)
    for (auto choice : {tostrel::SkewnessChoice::kExact, tostrel::SkewnessChoice::kBmk2002}) {
      ASSERT_TRUE(tostrel::isValidRegion(r));
      const CffBox box = tostrel::cffBoxOf(r, choice);
      int outside = 0, inside = 0;
      for (int i = 0; i <= kSteps; ++i) {
        const double Q2 = r.Q2Min + (r.Q2Max - r.Q2Min) * i / kSteps;
        const double xBack = Q2 * 2.0 * r.beamEnergy / ((4.0 * r.beamEnergy * r.beamEnergy - Q2) * 0.938272);
        const double xLow = std::max(r.xBMin, xBack);
        for (int j = 0; j <= kSteps; ++j) {
          const double xB = xLow + (r.xBMax - xLow) * j / kSteps;
          const double tHigh = tostrel::tMinimum(xB, Q2);
          const double tLow = std::max(r.tMin, tostrel::tMaximum(xB, Q2));
          for (int k = 0; k <= kSteps; ++k) {
            const double t = tLow + (tHigh - tLow) * k / kSteps;
            if (!(t <= tHigh && tostrel::findDefect(r.beamEnergy, xB, Q2, t) == tostrel::KinematicsDefect::kNone))
              continue;
            const double xi = choice == tostrel::SkewnessChoice::kExact ? tostrel::exactSkewness(xB, t, Q2)
                                                                         : tostrel::skewness(xB);
            const bool in = xi >= box.xiMin && xi <= box.xiMax && t >= box.tMin && t <= 0.0 &&
                            std::max(Q2, 1.69) <= box.mu2Max;
            ++inside;
            if (!in && ++outside <= 5)
              ADD_FAILURE() << "E " << r.beamEnergy << " Q2 " << Q2 << " xB " << xB << " t " << t << " xi " << xi
                            << " outside [" << box.xiMin << ", " << box.xiMax << "]";
          }
        }
      }
      EXPECT_EQ(outside, 0);
      EXPECT_GT(inside, 1000);
    }
}

// The exact skewness reaches below the 2002 one: over the generator's region
// it spans [0.02575, 0.3279] (exact-kinematics.md 5.5); the box holds it with
// a small margin, and no more than that.
TEST(TableRegion, DefaultBoxIsTheExactSkewnessRangeOfTheRegion) {
  const CffBox box = tostrel::defaultCffBox();
  EXPECT_LT(box.xiMin, 0.02575);
  EXPECT_GT(box.xiMin, 0.0254);
  EXPECT_GT(box.xiMax, 0.3279);
  EXPECT_LT(box.xiMax, 0.34);
  EXPECT_LE(box.tMin, -1.0);
  EXPECT_GE(box.mu2Max, 4.0);
  // At t = 0 the exact skewness is the 2002 one.
  EXPECT_DOUBLE_EQ(tostrel::exactSkewness(0.3, 0.0, 2.0), tostrel::skewness(0.3));
  EXPECT_NEAR(tostrel::exactSkewness(0.0934, -1.0, 1.0), 0.02575, 5e-5);
}
