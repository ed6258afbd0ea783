// The cell-wise majorant on functions of known integral: accept-reject with
// it reproduces the integral and the density, also where its bounds are too
// low and events keep the weight f / bound. Fixed seeds; each statistical
// check fails by chance with a probability below 1e-4 (4 standard deviations)
// or 1 % (the chi2 test).

#include "Majorant.h"

#include <atomic>
#include "PhiloxRandom.h"

#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using namespace dvcsgen;

constexpr int kTrials = 400000;
constexpr double kLargestPull = 4.0;
constexpr int kBins = 20;
// Largest majorant integral allowed, over margin x the integral of f.
constexpr double kLoosest = 16.0;
// Largest statistical error of the sample's integral, over the integral.
constexpr double kLargestError = 0.02;

// A peak 1 / (u0 + kWidth) times a ridge along u1 = u2, cut to 0 for u3 < kCut.
constexpr double kWidth = 0.01;
constexpr double kCut = 0.25;
double peaked(const CubePoint& u) {
  if (u[3] < kCut) return 0.0;
  const double d = u[1] - u[2];
  return 1.0 / (u[0] + kWidth) * std::exp(-d * d / 0.02);
}
// Its integral: log((1 + w)/w) x the ridge's integral over [0,1]^2 x (1 - kCut).
double peakedIntegral() {
  // The ridge's integral, int int exp(-(a-b)^2/s) da db over the unit square,
  // is sqrt(pi s) erf(1/sqrt(s)) - s (1 - exp(-1/s)).
  const double s = 0.02;
  const double ridge = std::sqrt(std::numbers::pi * s) * std::erf(1.0 / std::sqrt(s)) - s * (1.0 - std::exp(-1.0 / s));
  return std::log((1.0 + kWidth) / kWidth) * ridge * (1.0 - kCut);
}

struct Outcome {
  double estimate, error;
  long overweight;
  std::vector<double> histogramU0;  // accepted events' weights in bins of log(u0 + w)
};

// Accept-reject with weights max(1, f / bound), as the unweighted run does.
Outcome sample(const Majorant& m, PhiloxRandom& random) {
  Outcome o{0, 0, 0, std::vector<double>(kBins)};
  double sum = 0, squares = 0;
  CubePoint u;
  for (int i = 0; i < kTrials; ++i) {
    const double bound = m.draw(random, u);
    const double f = peaked(u);
    if (!(f > random.Uniform(0.0, bound))) continue;
    const double w = f > bound ? f / bound : 1.0;
    o.overweight += f > bound;
    sum += w;
    squares += w * w;
    const double x = std::log((u[0] + kWidth) / kWidth) / std::log((1.0 + kWidth) / kWidth);
    o.histogramU0[std::min(kBins - 1, static_cast<int>(x * kBins))] += w;
  }
  const double scale = m.integral() / kTrials;
  o.estimate = scale * sum;
  o.error = std::sqrt((scale * scale * squares - o.estimate * o.estimate / kTrials) * kTrials / (kTrials - 1.0));
  return o;
}

TEST(Majorant, AcceptRejectGivesTheIntegralAndTheDensity) {
  const struct {
    const char* name;
    MajorantPlan plan;
  } cases[] = {
      {"fine, with margin", {512, 24, 2.0}},
      // Bounds from the largest scanned value alone: many events above them,
      // whose weights must keep the estimate right.
      {"coarse, no margin", {16, 8, 1.0}},
  };
  for (const auto& c : cases) {
    PhiloxRandom random(31);
    const Majorant m(peaked, c.plan, 31);
    EXPECT_GE(m.integral(), 0.5 * peakedIntegral()) << c.name;
    // Not absurdly loose either: the cells' true suprema (from the closed
    // form of f over a box) add up to 6.5 times the integral for the fine
    // case; a plane that runs away to a corner makes it 10^2 to 10^18.
    EXPECT_LT(m.integral(), kLoosest * c.plan.margin * peakedIntegral()) << c.name;
    const Outcome o = sample(m, random);
    // Enough events for the pull below to see a bias of a few per cent.
    EXPECT_LT(o.error, kLargestError * peakedIntegral()) << c.name;
    EXPECT_LT(std::abs(o.estimate - peakedIntegral()) / o.error, kLargestPull)
        << c.name << ": " << o.estimate << " +- " << o.error << " against " << peakedIntegral();
    if (c.plan.margin == 1.0) {
      EXPECT_GT(o.overweight, 0) << c.name << ": the case tests nothing";
    }
    // In x = log(u0 + w) / log(1 + w) scaled to [0, 1] the peak is flat: each
    // bin holds the same share of the weight.
    double total = 0, chi2 = 0;
    for (double h : o.histogramU0) total += h;
    for (double h : o.histogramU0) chi2 += (h - total / kBins) * (h - total / kBins) / (total / kBins);
    // Weights above 1 widen the spread; only the case without them gets the test.
    if (c.plan.margin > 1.0) {
      EXPECT_GT(boost::math::gamma_q(0.5 * (kBins - 1), 0.5 * chi2), 0.01) << c.name << ": chi2 " << chi2;
    }
  }
}

TEST(Majorant, NoPartOfTheCubeIsLeftWithoutABound) {
  // Positive only in a sliver that few scan points find.
  const auto sliver = [](const CubePoint& u) { return u[0] > 0.999 ? 1.0 : 0.0; };
  PhiloxRandom random(5);
  const Majorant m(sliver, MajorantPlan{64, 16, 1.0}, 5);
  double sum = 0;
  CubePoint u;
  for (int i = 0; i < kTrials; ++i) {
    const double bound = m.draw(random, u);
    ASSERT_GT(bound, 0.0);
    if (sliver(u) > random.Uniform(0.0, bound)) sum += std::max(1.0, sliver(u) / bound);
  }
  const double estimate = m.integral() * sum / kTrials;
  EXPECT_NEAR(estimate, 1e-3, kLargestPull * std::sqrt(m.integral() * 1e-3 / kTrials));
}

TEST(Majorant, RefusesAFunctionThatIsZeroEverywhere) {
  EXPECT_THROW(Majorant([](const CubePoint&) { return 0.0; }, MajorantPlan{8, 4, 2.0}, 1), std::invalid_argument);
  // On several threads the refusal is the same.
  EXPECT_THROW(Majorant([] { return Majorant::Function([](const CubePoint&) { return 0.0; }); },
                        MajorantPlan{8, 4, 2.0}, 1, 4),
               std::invalid_argument);
}

// The pre-scan splits cells ahead on several threads, each cell's points
// from its own stream: the majorant must be the same to the last bit on any
// number of threads, every thread with a function of its own.
TEST(Majorant, IsTheSameOnAnyNumberOfThreads) {
  const MajorantPlan plan{700, 12, 1.5};
  std::atomic<int> made{0};
  const auto maker = [&] {
    ++made;
    return Majorant::Function(peaked);
  };
  const Majorant one(maker, plan, 77, 1);
  for (const unsigned threads : {2u, 5u, 16u}) {
    made = 0;
    const Majorant many(maker, plan, 77, threads);
    EXPECT_EQ(made.load(), static_cast<int>(threads)) << threads << " threads: one function each";
    EXPECT_EQ(many.cellCount(), one.cellCount()) << threads << " threads";
    EXPECT_EQ(many.scanPoints(), one.scanPoints()) << threads << " threads";
    EXPECT_EQ(many.integral(), one.integral()) << threads << " threads";
    EXPECT_EQ(many.scanEstimate(), one.scanEstimate()) << threads << " threads";
    // The same cells and bounds: the same draws from the same stream.
    PhiloxRandom a(3), b(3);
    CubePoint ua, ub;
    int differ = 0;
    for (int i = 0; i < 10000; ++i)
      if (one.draw(a, ua) != many.draw(b, ub) || ua != ub) ++differ;
    EXPECT_EQ(differ, 0) << threads << " threads";
  }
  // Another seed gives other points.
  EXPECT_NE(Majorant(maker, plan, 78, 1).scanEstimate(), one.scanEstimate());
}

}  // namespace
