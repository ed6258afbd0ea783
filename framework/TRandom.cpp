/*
 * Advances an integer state and scales it into deviates, one per call.
 */
#include "TRandom.h"

#include <stdexcept>

// Seed 2^31 also masks to 0 and throws.
TRandom::TRandom(std::uint32_t seed) : fLcg(seed), fSeed(seed & 0x7fffffffu) {
  if (fSeed == 0) throw std::invalid_argument("TRandom: seed 0 does not give a repeatable sequence");
}

double TRandom::Rndm() {
  do {
    fSeed = fLcg();
  } while (fSeed == 0);
  // Skipped zero states are not counted.
  ++fDraws;
  return kScale * fSeed;
}

double TRandom::Uniform(double x1, double x2) {
  const double r = Rndm();
  return x1 + (x2 - x1) * r;
}
