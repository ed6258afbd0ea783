#pragma once
// Integers on the command line as physicists write them: 10000 and 1e4 alike,
// exactly, and nothing else (no other base, no fraction, no spaces, nothing
// beyond the range).

#include <cstdint>
#include <string>
#include <string_view>

namespace dvcsgen {

// The decimal digits (a leading '-' if negative) of the exact integer that
// `text` writes as [-]digits[.digits][(e|E)[+]digits]; empty, with `why` set,
// when `text` is not such an integer, is fractional, or lies beyond `largest`
// in magnitude. A '-' is refused unless `negative` (the caller's own check
// then names a negative value).
std::string exactInteger(std::string_view text, std::uint64_t largest, bool negative, std::string& why);

}  // namespace dvcsgen
