#include "RandomStream.h"

#include <stdexcept>
#include <string>

namespace dvcsgen {
namespace {

// Second word of the Philox key: fixed, so that the seed alone picks the stream.
constexpr std::uint64_t kPhiloxKeyTag = 0x6476637367656e31;  // "dvcsgen1" in ASCII
// Largest seed TRandom takes without reducing it mod 2^31.
constexpr std::uint64_t kRootSeedMax = 2147483647;

std::uint32_t rootSeed(RandomGenerator generator, std::uint64_t seed) {
  if (seed == 0) throw std::invalid_argument("the random seed must not be 0");
  if (generator != RandomGenerator::kRootLcg) return 1;  // the unused TRandom's seed
  if (seed > kRootSeedMax)
    throw std::invalid_argument("the seed " + std::to_string(seed) + " of the TRandom generator is above " +
                                std::to_string(kRootSeedMax));
  return static_cast<std::uint32_t>(seed);
}

}  // namespace

RandomStream::RandomStream(const RunSettings& settings) : RandomStream(settings.generator, settings.seed) {}

RandomStream::RandomStream(RandomGenerator generator, std::uint64_t seed)
    : fGenerator(generator), fRoot(rootSeed(generator, seed)) {
  fKey[0] = seed;
  fKey[1] = kPhiloxKeyTag;
}

void RandomStream::refill() {
  const Philox::ctr_type out = Philox()(fCounter, fKey);
  for (std::size_t i = 0; i < fBlock.size(); ++i) fBlock[i] = out[i];
  ++fCounter[0];
  fUsed = 0;
}

}  // namespace dvcsgen
