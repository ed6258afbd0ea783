#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace dvcsio {
namespace {
// Longest number of kTextDigits digits: "-1.234567891e+308" has 17 characters.
constexpr std::size_t kNumberText = 32;

// Whole numbers below this print as their digits under %.10g: they have at
// most kTextDigits digits.
constexpr double kPlainWholeLimit = 1e10;
static_assert(kTextDigits == 10, "kPlainWholeLimit is 10^kTextDigits");

}  // namespace

void appendNumber(std::string& out, double value) {
  char buffer[kNumberText];
  // A whole number of at most ten digits (the counts, codes and zeros of the
  // LUND lines): %.10g writes its digits, as the integer's to_chars does,
  // several times faster than the precision's; zero keeps its sign ("-0").
  if (value == 0.0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  if (std::abs(value) < kPlainWholeLimit) {
    const auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value) {
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, whole).ptr);
      return;
    }
  }
  // general format with a precision: the same text as printf's %.10g.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kTextDigits);
  out.append(buffer, result.ptr);
}

std::string formatNumber(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

}  // namespace dvcsio
