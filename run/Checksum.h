#pragma once
// The checksum of an event file and the digest of a run record: XXH3-128
// (xxHash, libxxhash-dev). Not a cryptographic hash, and it need not be one:
// it is there to recognise a file that changed after the run, by accident or
// by a hand edit, not a forger. XXH3 was chosen for its speed (several GB/s,
// so that hashing a file while it is written or read costs nothing beside
// the formatting and parsing of its numbers) and its 128 bits, which make an
// accidental match out of the question.

#include <memory>
#include <string>
#include <string_view>

namespace dvcsgen {

// Name of the hash, as the run record states it beside each hash.
inline constexpr const char* kChecksumName = "xxh3-128";

// A running XXH3-128 over bytes given in pieces.
class Checksum {
public:
  Checksum();
  ~Checksum();
  Checksum(Checksum&&) noexcept;
  Checksum& operator=(Checksum&&) noexcept;

  // Adds the next bytes.
  void add(std::string_view bytes);
  // The hash of all bytes added so far, as 32 lower-case hexadecimal digits.
  std::string hex() const;

private:
  struct State;
  std::unique_ptr<State> fState;
};

// The hash of one piece of text, as Checksum::hex writes it.
std::string checksumOf(std::string_view bytes);

}  // namespace dvcsgen
