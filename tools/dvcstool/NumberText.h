#pragma once
// The numbers of the tool's text outputs and messages: %.10g.

#include <string>

namespace dvcsio {

// Significant digits of the numbers in the tool's text outputs (%.10g).
inline constexpr int kTextDigits = 10;

// A number as %.10g would write it, the format of the tool's text outputs.
std::string formatNumber(double value);

// Appends the number as formatNumber writes it; std::to_chars, several times
// faster than printf, which dominated the time of the writers.
void appendNumber(std::string& out, double value);

}  // namespace dvcsio
