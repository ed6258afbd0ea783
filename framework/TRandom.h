#pragma once
// The basic random generator of ROOT, bit for bit: a linear congruential
// generator s <- (1103515245 s + 12345) mod 2^31 whose zero state is skipped,
// scaled to (0, 1) by ROOT's constant. Its period is short (2^31) and its
// low bits are poor, but it is what a run must draw to repeat ROOT's sequence.

#include <cstdint>
#include <random>

class TRandom {
public:
  // seed: the starting state, taken mod 2^31; 0 is refused, since ROOT would
  // replace it by a time-derived seed and the run would no longer repeat.
  explicit TRandom(std::uint32_t seed = 65539);

  // Next deviate in the open interval (0, 1): the new state times kScale.
  double Rndm();
  // x1 + (x2 - x1) * Rndm(): uniform between x1 and x2, lower bound first.
  double Uniform(double x1, double x2);
  // The current state of the recurrence.
  std::uint32_t GetSeed() const { return fSeed; }
  // Deviates drawn so far; past kPeriod the sequence repeats itself.
  std::uint64_t Draws() const { return fDraws; }

  // Deviates in the recurrence's one cycle of 2^31 states, the skipped zero
  // state left out.
  static constexpr std::uint64_t kPeriod = (std::uint64_t{1} << 31) - 1;

  // ROOT's scale factor, a literal 7 units in the last place above 2^-31.
  static constexpr double kScale = 4.6566128730774e-10;

private:
  // The standard engine carries the recurrence; Rndm skips its zero state.
  using Lcg = std::linear_congruential_engine<std::uint32_t, 1103515245u, 12345u, 2147483648u>;
  Lcg fLcg;
  std::uint32_t fSeed;
  std::uint64_t fDraws = 0;
};
