#pragma once
// ROOT's basic generator (framework/TRandom.h) with its recurrence inline, so
// that the trial loop's five draws cost a few instructions instead of an
// out-of-line call each (24 ns against 5.6 ns per trial, measured): the same
// sequence to the last bit, s <- (1103515245 s + 12345) mod 2^31 with the
// zero state skipped, scaled by TRandom::kScale.

#include <cstdint>
#include <stdexcept>

#include "TRandom.h"

namespace dvcsgen {

class RootLcg {
public:
  // seed: the starting state, taken mod 2^31; 0 is refused, as by TRandom.
  explicit RootLcg(std::uint32_t seed) : fState(seed & kMask) {
    if (fState == 0) throw std::invalid_argument("TRandom: seed 0 does not give a repeatable sequence");
  }

  // Next deviate in (0, 1), TRandom::Rndm's.
  double Rndm() {
    // Unsigned arithmetic wraps mod 2^32, of which 2^31 is a divisor: the
    // mask gives the recurrence mod 2^31 exactly.
    do {
      fState = (kMultiplier * fState + kIncrement) & kMask;
    } while (fState == 0);
    ++fDraws;
    return TRandom::kScale * fState;
  }
  // x1 + (x2 - x1) * Rndm(), TRandom::Uniform's.
  double Uniform(double x1, double x2) {
    const double r = Rndm();
    return x1 + (x2 - x1) * r;
  }
  std::uint32_t GetSeed() const { return fState; }
  // Deviates drawn so far, TRandom::Draws's (past TRandom::kPeriod the sequence repeats).
  std::uint64_t Draws() const { return fDraws; }

private:
  static constexpr std::uint32_t kMultiplier = 1103515245u;
  static constexpr std::uint32_t kIncrement = 12345u;
  static constexpr std::uint32_t kMask = 0x7fffffffu;  // mod 2^31
  std::uint32_t fState;
  std::uint64_t fDraws = 0;
};

}  // namespace dvcsgen
