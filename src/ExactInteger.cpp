/*
 * Converts decimal text to an exact integer string by moving the decimal point through the
 * characters, with no floating point, so nothing is rounded. The text is cut into sign, mantissa
 * and exponent, the digits are shifted, and the result is compared with the limit as text. An
 * empty return means refusal, with the reason left in `why`.
 */
#include "ExactInteger.h"

#include <cctype>

namespace dvcsgen {
namespace {

// Exponents beyond this give more digits than any 64-bit range holds.
constexpr std::size_t kLongestExponent = 4;

// True for an empty string too, so callers test for emptiness where a digit is required.
bool allDigits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string exactInteger(std::string_view text, std::uint64_t largest, bool negative, std::string& why) {
  // Appended piece by piece: "'" + std::string + "'" trips a false -Wrestrict
  // of GCC 12 in optimised builds.
  std::string quoted = "'";
  quoted.append(text);
  quoted += '\'';
  // Set in advance as the reason for every plain syntax refusal below; later checks overwrite it
  // with a narrower one, and success clears it.
  why = quoted + " is not an integer written in decimal digits (such as 10000 or 1e4)";
  std::string_view s = text;
  const bool minus = s.starts_with('-');
  if (minus) {
    if (!negative) {
      why = quoted + " is negative";
      return "";
    }
    s.remove_prefix(1);
  }
  const std::size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  std::string_view exponent = e == std::string_view::npos ? std::string_view() : s.substr(e + 1);
  if (e != std::string_view::npos) {
    if (exponent.starts_with('+')) exponent.remove_prefix(1);
    // A '-' after the e fails here, so 1e-3 is refused as badly written.
    if (exponent.empty() || !allDigits(exponent)) return "";
  }
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return "";
  if (point != std::string_view::npos && fraction.empty()) return "";

  // The digits times 10^shift.
  std::string digits = std::string(whole) + std::string(fraction);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  if (exponent.size() > kLongestExponent) {
    why = quoted + " is out of range";
    if (digits.find_first_not_of('0') != std::string::npos) return "";
    digits = "0";
    exponent = "0";
  }
  // For 1.25e4 the digits are 125 and the shift is 4 - 2 = 2, giving 12500.
  const long shift = (exponent.empty() ? 0 : std::stol(std::string(exponent))) - static_cast<long>(fraction.size());
  if (shift >= 0) {
    digits.append(static_cast<std::size_t>(shift), '0');
  } else {
    const std::size_t cut = static_cast<std::size_t>(-shift);
    // Only zeros may be dropped: 1.50e1 gives 15, while 1.25e1 would lose its 5 and is refused.
    if (digits.find_first_not_of('0', digits.size() - cut) != std::string::npos) {
      why = quoted + " is not a whole number";
      return "";
    }
    digits.resize(digits.size() - cut);
  }
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  const std::string limit = std::to_string(largest);
  // Without leading zeros the longer number is the larger, and at equal length text order is
  // numeric order, so no conversion can overflow.
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
    why = quoted + " is out of range (at most " + limit + ")";
    return "";
  }
  why.clear();
  // A negative zero comes out as plain 0.
  return (minus && digits != "0" ? "-" : "") + digits;
}

}  // namespace dvcsgen
