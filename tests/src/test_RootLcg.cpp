// The trial loop's inline generator against the framework's TRandom: the
// same deviates, bit for bit, over 10^7 draws from seeds that reach the
// edges of the recurrence.

#include "RootLcg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The state whose successor is 0, the one TRandom skips: s = -c / a mod 2^31.
std::uint32_t predecessorOfZero() {
  constexpr std::uint32_t a = 1103515245u, c = 12345u;
  std::uint32_t inverse = a;  // Newton's iteration for a^-1 mod 2^32 (a odd)
  for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
  return (0u - c) * inverse & 0x7fffffffu;
}

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(RootLcg, GivesTRandomsSequenceToTheLastBit) {
  constexpr long long kDraws = 10'000'000;
  const struct {
    const char* name;
    std::uint32_t seed;
  } cases[] = {{"the default seed", 65539u},
               {"seed 1", 1u},
               {"the largest state, 2^31 - 1", 0x7fffffffu},
               {"a seed above 2^31, taken mod 2^31", 0x80000005u},
               {"the state before 0, whose successor is skipped", predecessorOfZero()}};
  for (const auto& c : cases) {
    TRandom framework(c.seed);
    dvcsgen::RootLcg inlined(c.seed);
    long long differ = 0;
    for (long long i = 0; i < kDraws && differ == 0; ++i) {
      // Alternate the two calls, as the trial loop does.
      const bool uniform = i % 5 == 2;
      const double a = uniform ? framework.Uniform(-1.5, 7.25) : framework.Rndm();
      const double b = uniform ? inlined.Uniform(-1.5, 7.25) : inlined.Rndm();
      if (bits(a) != bits(b)) {
        ++differ;
        ADD_FAILURE() << c.name << ": draw " << i << " is " << b << ", TRandom gives " << a;
      }
    }
    EXPECT_EQ(inlined.GetSeed(), framework.GetSeed()) << c.name;
    EXPECT_EQ(inlined.Draws(), framework.Draws()) << c.name;
  }
  EXPECT_THROW(dvcsgen::RootLcg(0x80000000u), std::invalid_argument);
}

}  // namespace
