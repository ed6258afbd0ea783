// The numbers of the tool's outputs against printf's %.10g, computed
// independently by the C library.

#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string printed(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

// Whole numbers (the LUND lines' counts, codes and zeros) take a path of
// their own: at the edges of ten digits, both signs of zero, and beside
// numbers that are not whole.
TEST(NumberText, EveryNumberIsPrintfsTenDigits) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 11, 22, 2212, -2212, 5.75, 0.938272, 1e9, 9999999999.0,
                                -9999999999.0, 1e10, -1e10, 10000000001.0, 123456789012.0, 1e15, 4294967296.0,
                                -2147483648.0, 0.5, -0.5, 1e-5, 9999999999.5, 0.99999999995,
                                std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 1e300, 5e-324,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(20270104);
  std::uniform_int_distribution<long long> whole(-20000000000LL, 20000000000LL);
  std::uniform_real_distribution<double> real(-1e3, 1e3);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(whole(random)));
    values.push_back(static_cast<double>(whole(random) % 10000));
    values.push_back(real(random));
  }
  for (const double v : values) {
    std::string text = "x ";
    dvcsio::appendNumber(text, v);
    ASSERT_EQ(text, "x " + printed(v)) << "value " << printed(v);
    EXPECT_EQ(dvcsio::formatNumber(v), printed(v));
  }
}

}  // namespace
