// The start-up tables of both GK parameter sets and of KM15 against direct
// evaluation and the reference values, and the box of CFF arguments that a
// kinematic region needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>

#include "BmkKinematics.h"
#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "Km15.h"
#include "Km15Tables.h"
#include "TableRegion.h"

using tostrel::CffBox;
using tostrel::CffTables;
using tostrel::ComptonFormFactors;
using tostrel::gpd::GpdSet;

namespace {

// The error of a tabulated CFF relative to max(|Re|, |Im|) of the direct one,
// or to a larger scale of its pieces: the D-term |Delta(t)| is tabulated with
// H and E, and E of gk2012 can cancel to far below it (valence E, sea E and
// -Delta at xi near 0.11).
double relativeError(std::complex<double> table, std::complex<double> direct, double pieceScale = 0.0) {
  const double scale = std::max({std::abs(direct.real()), std::abs(direct.imag()), pieceScale});
  return std::max(std::abs(table.real() - direct.real()), std::abs(table.imag() - direct.imag())) / scale;
}

// A model of the tables: parameter set and D-term.
struct Setting {
  GpdSet set;
  bool withDTerm;
};

void expectClose(const CffTables& tables, double xi, double t, double Q2, Setting s) {
  const ComptonFormFactors a = tables.lookup(xi, t, Q2);
  const ComptonFormFactors b = tostrel::evaluateCffs(xi, t, Q2, s.withDTerm, s.set);
  const std::string where = "xi = " + std::to_string(xi) + ", t = " + std::to_string(t) +
                            ", Q2 = " + std::to_string(Q2) + (s.withDTerm ? ", D-term" : "");
  const double delta = s.withDTerm ? std::abs(tostrel::dTermSubtraction(t)) : 0.0;
  EXPECT_LT(relativeError(a.H, b.H, delta), tostrel::kTableAccuracy) << "H at " << where;
  EXPECT_LT(relativeError(a.E, b.E, delta), tostrel::kTableAccuracy) << "E at " << where;
  EXPECT_LT(relativeError(a.Ht, b.Ht), tostrel::kTableAccuracy) << "Ht at " << where;
  if (s.set == GpdSet::gk2009)
    EXPECT_EQ(a.Et, b.Et) << "Et (analytic) at " << where;
  else
    EXPECT_LT(relativeError(a.Et, b.Et), tostrel::kTableAccuracy) << "Et at " << where;
}

// Uniform in [lo, hi) from 53 random bits: the same points on every platform.
double uniform(std::mt19937_64& engine, double lo, double hi) {
  return lo + (hi - lo) * static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

class CffTablesTest : public ::testing::TestWithParam<Setting> {};

}  // namespace

// Random points of the default box (the generator's region with the exact
// skewness: xi in [0.0257, 0.3286], t in [-1, 0], mu^2 up to 4 GeV^2), a
// quarter of them near the scale floor, where the sea's scale nodes start.
TEST_P(CffTablesTest, RandomPointsOfTheDefaultBox) {
  const Setting setting = GetParam();
  const CffTables tables(setting.withDTerm, setting.set);
  const CffBox& box = tables.box();
  std::mt19937_64 engine(20240611);
  for (int n = 0; n < 400; ++n) {
    const double xi = std::clamp(std::exp(uniform(engine, std::log(box.xiMin), std::log(box.xiMax))), box.xiMin, box.xiMax);
    const double t = uniform(engine, box.tMin, 0.0);
    const double Q2 = n % 4 == 0 ? uniform(engine, 1.6, 1.9) : uniform(engine, 1.0, 4.0);
    ASSERT_TRUE(tables.covers(xi, t, Q2));
    expectClose(tables, xi, t, Q2, setting);
  }
}

// The edges and corners of the box, t = 0, and scales on and between the
// scale nodes, including the floor and the top.
TEST_P(CffTablesTest, BoxEdges) {
  const Setting setting = GetParam();
  const CffTables tables(setting.withDTerm, setting.set);
  const CffBox& box = tables.box();
  for (double xi : {box.xiMin, 1.001 * box.xiMin, 0.2, 0.999 * box.xiMax, box.xiMax})
    for (double t : {box.tMin, 0.999 * box.tMin, -0.5, -0.005, -1e-9, 0.0})
      for (double Q2 : {1.0, 1.69, 1.85, 3.25, 4.0, box.mu2Max}) {
        ASSERT_TRUE(tables.covers(xi, t, Q2));
        expectClose(tables, xi, t, Q2, setting);
      }
}

INSTANTIATE_TEST_SUITE_P(Sets, CffTablesTest,
                         ::testing::Values(Setting{GpdSet::gk2012, true}, Setting{GpdSet::gk2012, false},
                                           Setting{GpdSet::gk2009, true}, Setting{GpdSet::gk2009, false}),
                         [](const ::testing::TestParamInfo<Setting>& p) {
                           return std::string(p.param.set == GpdSet::gk2012 ? "Gk2012" : "Gk2009") +
                                  (p.param.withDTerm ? "DTermOn" : "DTermOff");
                         });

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
    expectClose(tables, xi, t, Q2, {GpdSet::gk2012, true});
  }
}

// Every interpolation kernel the processor can run gives the values of the
// portable one to the last bit (a kernel it cannot run is named and skipped).
TEST(CffTables, KernelsAgreeToTheLastBit) {
  const CffBox box = tostrel::defaultCffBox();
  const CffTables portable(box, true, CffTables::Kernel::kPortable);
  EXPECT_EQ(portable.kernel(), CffTables::Kernel::kPortable);
  const CffTables fastest(box, true, CffTables::Kernel::kFastest);
  EXPECT_NE(fastest.kernel(), CffTables::Kernel::kFastest);
  for (CffTables::Kernel kernel : {CffTables::Kernel::kAvx2, CffTables::Kernel::kAvx512}) {
    const char* name = CffTables::kernelName(kernel);
    SCOPED_TRACE(name);
    if (!CffTables::kernelAvailable(kernel)) {
      std::cout << "[ INFO ] the " << name << " kernel is not compared: this processor cannot run it\n";
      EXPECT_THROW(CffTables(box, true, kernel), std::invalid_argument);
      continue;
    }
    const CffTables wide(box, true, kernel);
    EXPECT_EQ(wide.kernel(), kernel);
    std::mt19937_64 engine(11);
    for (int n = 0; n < 2000; ++n) {
      const double xi = std::clamp(std::exp(uniform(engine, std::log(box.xiMin), std::log(box.xiMax))), box.xiMin, box.xiMax);
      const double t = uniform(engine, box.tMin, 0.0);
      const double Q2 = uniform(engine, 1.0, 4.0);
      const ComptonFormFactors a = wide.lookup(xi, t, Q2);
      const ComptonFormFactors b = portable.lookup(xi, t, Q2);
      ASSERT_EQ(a.H, b.H) << xi << " " << t << " " << Q2;
      ASSERT_EQ(a.E, b.E) << xi << " " << t << " " << Q2;
      ASSERT_EQ(a.Ht, b.Ht) << xi << " " << t << " " << Q2;
      ASSERT_EQ(a.Et, b.Et) << xi << " " << t << " " << Q2;
    }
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
// it spans [0.02575, 0.3279] (docs/physics.md 5.5); the box holds it with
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

// The KM15 tables against direct evaluation: random points of the generator's
// region (xi = xB/(2 - xB) in [0.049, 0.333]), and the edges, with scales on
// and between the sea's nodes, the freeze scale and below it. The subtraction
// constant and the pion pole are analytic, hence exact. Re H is the sum of
// the tabulated sea and valence parts and of -Delta_KM = -E, which cancel
// to well below |E| near xi = 0.3: the scale of H's error includes |E|.
TEST(Km15Tables, AgainstDirectEvaluation) {
  const tostrel::Km15Tables tables;
  const CffBox& box = tables.box();
  auto expectKm15Close = [&](double xi, double t, double Q2) {
    ASSERT_TRUE(tables.covers(xi, t, Q2));
    const ComptonFormFactors a = tables.lookup(xi, t, Q2);
    const ComptonFormFactors b = tostrel::km15::evaluateKm15Cffs(xi, t, Q2);
    const std::string where = "xi = " + std::to_string(xi) + ", t = " + std::to_string(t) + ", Q2 = " + std::to_string(Q2);
    EXPECT_LT(relativeError(a.H, b.H, std::abs(b.E)), tostrel::kKm15TableAccuracy) << "H at " << where;
    EXPECT_LT(relativeError(a.Ht, b.Ht), tostrel::kKm15TableAccuracy) << "Ht at " << where;
    EXPECT_NEAR(a.E.real(), b.E.real(), 1e-15 * b.E.real()) << "E at " << where;
    EXPECT_NEAR(a.Et.real(), b.Et.real(), 1e-15 * b.Et.real()) << "Et at " << where;
  };
  std::mt19937_64 engine(20240611);
  for (int n = 0; n < 200; ++n)
    expectKm15Close(uniform(engine, 0.049, 0.333), uniform(engine, -1.0, -0.005), uniform(engine, 1.0, 4.0));
  for (double xi : {box.xiMin, 0.2, box.xiMax})
    for (double t : {box.tMin, -0.5, -1e-9, 0.0})
      for (double Q2 : {1.0, 1.5, 1.6, 3.25, box.mu2Max}) expectKm15Close(xi, t, Q2);
}

// At the corner nodes of its box (the xi and t edges, the freeze scale and
// the top scale) a lookup is a node's value, so the KM15 table equals the
// direct evaluation there to rounding: a node filled from the wrong xi, t or
// scale, or from the wrong contour products, differs by far more (the
// neighbouring nodes' values differ by 1e-3 of the largest part and more).
TEST(Km15Tables, CornerNodesAreDirectEvaluations) {
  constexpr double kRounding = 1e-12;  // a few hundred ulps of the parts, which cancel in Re H
  const tostrel::Km15Tables tables;
  const CffBox& box = tables.box();
  for (double xi : {box.xiMin, box.xiMax})
    for (double t : {box.tMin, 0.0})
      for (double Q2 : {tostrel::km15::kScaleFreeze, box.mu2Max}) {
        const ComptonFormFactors a = tables.lookup(xi, t, Q2), b = tostrel::km15::evaluateKm15Cffs(xi, t, Q2);
        const std::string where = "xi = " + std::to_string(xi) + ", t = " + std::to_string(t) + ", Q2 = " +
                                  std::to_string(Q2);
        EXPECT_LT(relativeError(a.H, b.H, std::abs(b.E)), kRounding) << "H at " << where;
        EXPECT_LT(relativeError(a.Ht, b.Ht), kRounding) << "Ht at " << where;
      }
}

// Outside its tables the KM15 lookup is the direct evaluation.
TEST(Km15Tables, FallsBackToDirectEvaluationOutside) {
  const tostrel::Km15Tables tables;
  for (const auto& [xi, t, Q2] : {std::array<double, 3>{0.03, -0.3, 2.0}, {0.2, -1.2, 2.0}, {0.2, -0.3, 6.0}}) {
    EXPECT_FALSE(tables.covers(xi, t, Q2));
    const ComptonFormFactors a = tables.lookup(xi, t, Q2), b = tostrel::km15::evaluateKm15Cffs(xi, t, Q2);
    EXPECT_EQ(a.H, b.H) << xi << " " << t << " " << Q2;
    EXPECT_EQ(a.Ht, b.Ht) << xi << " " << t << " " << Q2;
  }
}

// The table lookups against the reference values themselves, to the tables'
// accuracy plus the rounding of the 7-digit values: gk2012 at the six points
// of the exact-kinematics notes (its default setting), and KM15 at the notes'
// points inside its default box (xi <= 0.337).
TEST(CffTables, LookupsAgainstReferenceValues) {
  constexpr double kRounding = 1e-6;  // 7 significant digits
  struct Case {
    double xi, t, Q2;
    std::complex<double> H, E, Ht, Et;
  };
  const Case gk2012[] = {
      {0.04444444, -0.800, 1.20, {-2.928306, 3.434851}, {-0.677406, -1.286109}, {0.03848973, 1.108697}, {19.12129, 12.2308}},
      {0.1067416, -0.150, 1.50, {-3.648352, 10.60752}, {0.1735167, 0.1184634}, {1.281824, 2.385274}, {121.3226, 32.22686}},
      {0.1336996, -0.350, 2.00, {-2.875911, 5.490501}, {0.4743141, 0.4661486}, {0.7994298, 1.851178}, {40.60328, 17.52826}},
      {0.213217, -0.250, 2.50, {-2.233934, 4.584134}, {1.757148, 0.8674157}, {1.172179, 1.781635}, {43.49864, 13.11628}},
      {0.2773973, -0.600, 3.00, {-1.340722, 2.005676}, {1.102121, 0.5338466}, {0.7291134, 1.220547}, {12.57876, 4.964018}},
      {0.3008535, -0.950, 4.00, {-0.9220259, 1.119642}, {0.6623457, 0.334376}, {0.4721118, 0.9197949}, {5.341488, 2.429233}},
  };
  const CffTables tables;
  for (const Case& c : gk2012) {
    ASSERT_TRUE(tables.covers(c.xi, c.t, c.Q2));
    const ComptonFormFactors f = tables.lookup(c.xi, c.t, c.Q2);
    const double delta = std::abs(tostrel::dTermSubtraction(c.t));
    const std::string where = "gk2012 at xi = " + std::to_string(c.xi);
    constexpr double kTolerance = tostrel::kTableAccuracy + kRounding;
    EXPECT_LT(relativeError(f.H, c.H, delta), kTolerance) << "H " << where;
    EXPECT_LT(relativeError(f.E, c.E, delta), kTolerance) << "E " << where;
    EXPECT_LT(relativeError(f.Ht, c.Ht), kTolerance) << "Ht " << where;
    EXPECT_LT(relativeError(f.Et, c.Et), kTolerance) << "Et " << where;
  }
  const Case km15[] = {
      {0.1, -0.1, 2.0, {-2.497361, 7.600203}, {2.422189, 0}, {2.038275, 2.496138}, {472.9814, 0}},
      {0.2, -0.3, 1.8, {-2.487613, 2.772950}, {1.900110, 0}, {0.9869855, 1.408587}, {86.34059, 0}},
      {0.22, -0.17, 2.2, {-2.283027, 3.375645}, {2.217354, 0}, {1.393361, 1.512700}, {134.4454, 0}},
      {0.25, -0.37, 2.1, {-2.201462, 2.207571}, {1.756738, 0}, {0.8356288, 1.187480}, {56.17857, 0}},
  };
  const tostrel::Km15Tables km15Tables;
  for (const Case& c : km15) {
    ASSERT_TRUE(km15Tables.covers(c.xi, c.t, c.Q2));
    const ComptonFormFactors f = km15Tables.lookup(c.xi, c.t, c.Q2);
    const std::string where = "km15 at xi = " + std::to_string(c.xi);
    constexpr double kTolerance = tostrel::kKm15TableAccuracy + kRounding;
    EXPECT_LT(relativeError(f.H, c.H, std::abs(c.E)), kTolerance) << "H " << where;
    EXPECT_LT(relativeError(f.E, c.E), kTolerance) << "E " << where;
    EXPECT_LT(relativeError(f.Ht, c.Ht), kTolerance) << "Ht " << where;
    EXPECT_LT(relativeError(f.Et, c.Et), kTolerance) << "Et " << where;
  }
}
