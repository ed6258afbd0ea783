#include "NumberText.h"

#include <charconv>

namespace dvcsio {
namespace {
// Longest number of kTextDigits digits: "-1.234567891e+308" has 17 characters.
constexpr std::size_t kNumberText = 32;
}  // namespace

void appendNumber(std::string& out, double value) {
  char buffer[kNumberText];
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
