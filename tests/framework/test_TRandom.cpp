#include "TRandom.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kRunSeed = 65539;
constexpr std::uint64_t kMultiplier = 1103515245;
constexpr std::uint64_t kIncrement = 12345;
constexpr std::uint64_t kModulus = std::uint64_t{1} << 31;

// Independent replay of the recurrence in 64-bit arithmetic.
std::uint64_t nextState(std::uint64_t s) { return (kMultiplier * s + kIncrement) % kModulus; }

TEST(TRandom, FirstValuesFromRunSeed) {
  // Values worked out independently of this code, to 17 significant digits.
  TRandom r(kRunSeed);
  EXPECT_EQ(r.Rndm(), 0.1543001532554629);
  EXPECT_EQ(r.Rndm(), 0.42324515851214595);
  EXPECT_EQ(r.Rndm(), 0.79059958364814642);
}

TEST(TRandom, MatchesReplayOverLongStretch) {
  TRandom r(kRunSeed);
  std::uint64_t s = kRunSeed;
  constexpr int kSteps = 2'000'000;
  for (int i = 0; i < kSteps; ++i) {
    s = nextState(s);
    ASSERT_NE(s, 0u) << "the run's stretch holds no zero state";
    const double expected = 4.6566128730774e-10 * static_cast<double>(s);
    ASSERT_EQ(r.Rndm(), expected) << "step " << i + 1;
    ASSERT_EQ(r.GetSeed(), s) << "step " << i + 1;
  }
}

TEST(TRandom, ScaleIsTheLiteralNotTwoToMinus31) {
  EXPECT_EQ(TRandom::kScale, 4.6566128730774e-10);
  EXPECT_NE(TRandom::kScale, 1.0 / 2147483648.0);
}

TEST(TRandom, SkipsZeroState) {
  // Where the run's sequence first meets the zero state.
  std::uint64_t s = kRunSeed;
  std::uint64_t step = 0;
  std::uint64_t before = 0;
  do {
    before = s;
    s = nextState(s);
    ++step;
  } while (s != 0);
  EXPECT_EQ(step, 28'445'057u);

  // From the state just before zero, ROOT's generator steps over 0 to the
  // state that follows it, 12345.
  TRandom r(static_cast<std::uint32_t>(before));
  EXPECT_EQ(r.Rndm(), 4.6566128730774e-10 * 12345.0);
  EXPECT_EQ(r.GetSeed(), 12345u);
}

TEST(TRandom, UniformIsScaledRndmWithinBounds) {
  TRandom a(kRunSeed);
  TRandom b(kRunSeed);
  const struct { double lo, hi; } ranges[] = {{0.0, 20.0}, {1.0, 4.0}, {-1.0, -0.2}, {0.0, 6.2831853}};
  for (int i = 0; i < 10000; ++i) {
    const auto& range = ranges[i % 4];
    const double u = a.Uniform(range.lo, range.hi);
    const double r = b.Rndm();
    ASSERT_EQ(u, range.lo + (range.hi - range.lo) * r) << "draw " << i;
    ASSERT_GT(u, range.lo) << "draw " << i;
    ASSERT_LT(u, range.hi) << "draw " << i;
  }
}

TEST(TRandom, RefusesZeroSeed) { EXPECT_THROW(TRandom(0), std::invalid_argument); }

}  // namespace
