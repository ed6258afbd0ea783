#pragma once
// The long-period generator of seeded runs: Philox-4x64-10 (Random123), a
// counter-based generator keyed by the seed. Streams of different keys are
// independent by construction, and each has a period of 2^256 blocks, so no
// farm of seeded jobs shares or exhausts one.

#include <Random123/philox.h>

#include <array>
#include <cstdint>

namespace dvcsgen {

class PhiloxRandom {
public:
  // The stream of this seed; throws std::invalid_argument for seed 0, which
  // the command line reserves for "choose one from the clock".
  explicit PhiloxRandom(std::uint64_t seed);
  // Side stream `stream` of the seed (the pre-scan's cells): its blocks are
  // counted in a word the main stream never sets, so it is none of the main
  // stream's, whatever the stream number.
  PhiloxRandom(std::uint64_t seed, std::uint64_t stream);

  // Next deviate in the open interval (0, 1): the top 53 bits of a 64-bit
  // output, offset by half a unit so that neither end is reached.
  double Rndm() {
    if (fUsed == fBlock.size()) refill();
    return (static_cast<double>(fBlock[fUsed++] >> 11) + 0.5) * 0x1p-53;
  }
  // x1 + (x2 - x1) * Rndm(), as TRandom's Uniform.
  double Uniform(double x1, double x2) { return x1 + (x2 - x1) * Rndm(); }

private:
  using Philox = r123::Philox4x64;
  void refill();

  Philox::key_type fKey{};
  Philox::ctr_type fCounter{};  // block number in element 0
  std::array<std::uint64_t, 4> fBlock{};
  std::size_t fUsed = 4;        // outputs of fBlock already drawn
};

}  // namespace dvcsgen
