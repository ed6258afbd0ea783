/*
 * Wraps a heap-allocated xxHash streaming state: the constructor creates and resets it, add feeds
 * it, hex reads it out, and checksumOf runs these in turn.
 */
#include "Checksum.h"

#include <xxhash.h>

#include <cstdio>
#include <new>

namespace dvcsgen {

struct Checksum::State {
  XXH3_state_t* xxh;
};

Checksum::Checksum() : fState(std::make_unique<State>()) {
  fState->xxh = XXH3_createState();
  if (!fState->xxh) throw std::bad_alloc();
  XXH3_128bits_reset(fState->xxh);
}

Checksum::~Checksum() {
  // A moved-from object has a null fState and nothing to free.
  if (fState) XXH3_freeState(fState->xxh);
}

Checksum::Checksum(Checksum&&) noexcept = default;
// State has no destructor of its own, so a defaulted assignment would drop the old xxHash state
// without freeing it.
Checksum& Checksum::operator=(Checksum&& other) noexcept {
  if (this != &other) {
    if (fState) XXH3_freeState(fState->xxh);
    fState = std::move(other.fState);
  }
  return *this;
}

void Checksum::add(std::string_view bytes) { XXH3_128bits_update(fState->xxh, bytes.data(), bytes.size()); }

std::string Checksum::hex() const {
  // The canonical form is big-endian: the same digits on every machine.
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(fState->xxh));
  std::string out;
  // Two digits and the terminating null.
  char pair[3];
  for (unsigned char byte : canonical.digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    out += pair;
  }
  return out;
}

std::string checksumOf(std::string_view bytes) {
  Checksum c;
  c.add(bytes);
  return c.hex();
}

}  // namespace dvcsgen
