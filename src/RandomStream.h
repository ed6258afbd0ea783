#pragma once
// The run's one random generator: ROOT's TRandom recurrence, or Philox-4x64
// (Random123) keyed by the seed. One call site for both, so that every stage
// draws the same way whichever the run uses.

#include "RunSettings.h"
#include "TRandom.h"

#include <Random123/philox.h>

#include <array>
#include <cstdint>

namespace dvcsgen {

class RandomStream {
public:
  // The generator and seed of the settings; throws std::invalid_argument for
  // a seed the generator cannot take (0, or above 2^31 - 1 for TRandom).
  explicit RandomStream(const RunSettings& settings);
  RandomStream(RandomGenerator generator, std::uint64_t seed);

  // x1 + (x2 - x1) * u with u in the open interval (0, 1).
  double Uniform(double x1, double x2) {
    return fGenerator == RandomGenerator::kRootLcg ? fRoot.Uniform(x1, x2) : x1 + (x2 - x1) * nextPhilox();
  }

private:
  using Philox = r123::Philox4x64;

  // Next Philox deviate in (0, 1): the top 53 bits of a 64-bit output, offset
  // by half a unit so that neither end is reached.
  double nextPhilox() {
    if (fUsed == fBlock.size()) refill();
    return (static_cast<double>(fBlock[fUsed++] >> 11) + 0.5) * 0x1p-53;
  }
  void refill();

  RandomGenerator fGenerator;
  TRandom fRoot;
  Philox::key_type fKey{};
  Philox::ctr_type fCounter{};     // block number in element 0
  std::array<std::uint64_t, 4> fBlock{};
  std::size_t fUsed = 4;           // outputs of fBlock already drawn
};

}  // namespace dvcsgen
