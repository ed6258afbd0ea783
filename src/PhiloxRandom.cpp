#include "PhiloxRandom.h"

#include <stdexcept>

namespace dvcsgen {
namespace {
// Second word of the Philox key: fixed, so that the seed alone picks the stream.
constexpr std::uint64_t kPhiloxKeyTag = 0x6476637367656e31;  // "dvcsgen1" in ASCII
}  // namespace

PhiloxRandom::PhiloxRandom(std::uint64_t seed) {
  if (seed == 0) throw std::invalid_argument("the random seed must not be 0");
  fKey[0] = seed;
  fKey[1] = kPhiloxKeyTag;
}

PhiloxRandom::PhiloxRandom(std::uint64_t seed, std::uint64_t stream) : PhiloxRandom(seed) {
  fCounter[1] = stream;
  fCounter[2] = 1;  // 0 in the main stream
}

void PhiloxRandom::refill() {
  const Philox::ctr_type out = Philox()(fCounter, fKey);
  for (std::size_t i = 0; i < fBlock.size(); ++i) fBlock[i] = out[i];
  ++fCounter[0];
  fUsed = 0;
}

}  // namespace dvcsgen
