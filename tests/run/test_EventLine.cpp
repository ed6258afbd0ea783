// The event line both ways: what the generator writes, the tools read back
// exactly, in both layouts; and every fault of a line is told apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EventLine.h"

namespace {

using dvcsgen::EventLayout;
using dvcsgen::EventRecord;
using dvcsgen::LineFault;

// An event whose numbers have at most six significant digits, so that its
// line holds them exactly; signs, exponents and a negative zero among them.
EventRecord sixDigitEvent() {
  return EventRecord{0.312457, 2.13, -0.254, 3.14159, 0.000123456,
                     {-0.851234, 1.0e-7, 3.25}, {0.5, -0.25, 2.71828}, {0.351234, -0.75, -0.0},
                     123457, 0.0};
}

TEST(EventLine, RoundTripIsExactInEveryLayout) {
  for (const EventLayout layout : {EventLayout::kWeighted, EventLayout::kUnweighted, EventLayout::kUnweightedTargetSpin,
                                   EventLayout::kRadiative, EventLayout::kUnweightedRadiative}) {
    EventRecord e = sixDigitEvent();
    if (dvcsgen::isUnweighted(layout)) {
      e.volume = 1.04;
      e.helicity = -1;
    }
    if (layout == EventLayout::kUnweightedTargetSpin) e.targetSpin = -1;
    // Soft photons keep their six digits: 1 - z is written as drawn.
    if (dvcsgen::isRadiative(layout)) {
      e.oneMinusZ1 = 1.23457e-13;
      e.oneMinusZ3 = 0.0456789;
    }
    std::string line;
    dvcsgen::appendEventLine(line, e, layout);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    EventRecord back{};
    const LineFault fault = dvcsgen::parseEventLine(line, layout, back);
    ASSERT_FALSE(fault) << line;
    EXPECT_EQ(back, e) << line;
    EXPECT_EQ(std::signbit(back.proton[2]), true) << "negative zero: " << line;
    // The layout's number of columns, single-space separated.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' ') + 1, dvcsgen::columnCount(layout)) << line;
    EXPECT_EQ(dvcsgen::columnNames(layout).size(), static_cast<std::size_t>(dvcsgen::columnCount(layout)));
  }
}

TEST(EventLine, NumbersAreWrittenAsTheStreamWritesThem) {
  // The output stream's default: general notation, six significant digits.
  const struct {
    double value;
    const char* text;
  } rows[] = {{0.0001, "0.0001"}, {1e-5, "1e-05"}, {999999, "999999"}, {1e6, "1e+06"},
              {-0.0, "-0"},       {1.0 / 3.0, "0.333333"}, {2.0, "2"}, {123456.7, "123457"}};
  for (const auto& row : rows) {
    std::string text;
    dvcsgen::appendGeneral(text, row.value);
    EXPECT_EQ(text, row.text) << row.value;
  }
}

// to_chars in general notation, precision 6: the reference appendGeneral's
// integer method must match character for character.
std::string referenceText(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

TEST(EventLine, NumbersAreToCharsTextForEveryValue) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 1e-5, 1e-4, 9.99999e-5, 99999.95, 999999.0,
                                999999.4, 999999.5, 999999.5000001, 9999995.0, 0.0001, 0.00009999995,
                                0.000099999949999, 9.999995, 9.9999949999, 12.34375, 12.34365, 1234565.0,
                                1234575.0, 1234565.5, 0.1234565, 5e-324, 2.2250738585072014e-308,
                                1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), 1e15, 1e-15, 1e22, 1e23, 1e-20,
                                3.14159265358979, 6.283185307179586, 123456.5, 123457.5, 0.3, 0.1, 0.2};
  // Every power of ten, each with its two neighbours and the values that
  // round up across a digit: 9.999995 10^k and its neighbours.
  for (int k = -30; k <= 30; ++k) {
    for (const double base : {std::pow(10.0, k), 9.999995 * std::pow(10.0, k), 5.0 * std::pow(10.0, k)}) {
      for (const double v : {base, std::nextafter(base, 0.0), std::nextafter(base, 2 * base + 1)}) {
        values.push_back(v);
        values.push_back(-v);
      }
    }
  }
  // Exact ties at the seventh digit, which round half to even: n5 2^-j.
  for (long long n = 1000005; n < 1000005 + 2000; n += 10)
    for (int j = 0; j <= 6; ++j) values.push_back(std::ldexp(static_cast<double>(n), -j));
  // Random values: log-uniform over the event file's magnitudes and beyond,
  // and random bit patterns over the whole range of double.
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> exponent(-25.0, 25.0);
  for (int i = 0; i < 1'000'000; ++i) {
    const double v = std::pow(10.0, exponent(random));
    values.push_back(i % 2 ? v : -v);
  }
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t b = random();
    double v;
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
  }
  int shown = 0;
  for (const double v : values) {
    std::string text;
    dvcsgen::appendGeneral(text, v);
    const std::string expected = referenceText(v);
    if (text != expected && shown++ < 10) ADD_FAILURE() << std::hexfloat << v << ": " << text << " for " << expected;
  }
  EXPECT_EQ(shown, 0) << "values written unlike to_chars";
}

TEST(EventLine, EachFaultIsToldApart) {
  std::string good;
  dvcsgen::appendEventLine(good, sixDigitEvent(), EventLayout::kWeighted);
  good.pop_back();
  std::string unweighted;
  EventRecord u = sixDigitEvent();
  u.volume = 1;
  u.helicity = 1;
  dvcsgen::appendEventLine(unweighted, u, EventLayout::kUnweighted);
  unweighted.pop_back();
  std::string radiative;
  u.oneMinusZ1 = 0.25;
  u.oneMinusZ3 = 0.5;
  dvcsgen::appendEventLine(radiative, u, EventLayout::kUnweightedRadiative);
  radiative.pop_back();
  u.oneMinusZ1 = u.oneMinusZ3 = 0;
  std::string tagged;
  u.targetSpin = -1;
  dvcsgen::appendEventLine(tagged, u, EventLayout::kUnweightedTargetSpin);
  tagged.pop_back();
  const auto replaced = [&](const std::string& line, const std::string& from, const std::string& to) {
    std::string s = line;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    const char* name;
    std::string line;
    EventLayout layout;
    LineFault::Kind kind;
    int column;
  } rows[] = {
      {"one number short", good.substr(0, good.rfind(' ')), EventLayout::kWeighted, LineFault::kFieldCount, 14},
      {"one number more", good + " 1", EventLayout::kWeighted, LineFault::kFieldCount, 16},
      {"a weighted line read as unweighted", good, EventLayout::kUnweighted, LineFault::kFieldCount, 15},
      {"a word", replaced(good, "2.13", "2.1x"), EventLayout::kWeighted, LineFault::kNotANumber, 2},
      {"a comma for a point", replaced(good, "2.13", "2,13"), EventLayout::kWeighted, LineFault::kNotANumber, 2},
      {"beyond double precision", replaced(good, "2.13", "1e999"), EventLayout::kWeighted, LineFault::kOutOfRange, 2},
      {"not finite", replaced(good, "2.13", "inf"), EventLayout::kWeighted, LineFault::kNotFinite, 2},
      {"not a number", replaced(good, "2.13", "nan"), EventLayout::kWeighted, LineFault::kNotFinite, 2},
      {"a helicity of 2", unweighted.substr(0, unweighted.size() - 1) + "2", EventLayout::kUnweighted,
       LineFault::kBadHelicity, 16},
      {"an unweighted line read as spin-tagged", unweighted, EventLayout::kUnweightedTargetSpin,
       LineFault::kFieldCount, 16},
      {"a spin-tagged line read as unweighted", tagged, EventLayout::kUnweighted, LineFault::kFieldCount, 17},
      {"a target spin of 0", tagged.substr(0, tagged.size() - 2) + "0", EventLayout::kUnweightedTargetSpin,
       LineFault::kBadTargetSpin, 17},
      {"a target spin of 0.5", tagged.substr(0, tagged.size() - 2) + "0.5", EventLayout::kUnweightedTargetSpin,
       LineFault::kBadTargetSpin, 17},
      {"a helicity of 2 in a spin-tagged line", replaced(tagged, " 1 -1", " 2 -1"), EventLayout::kUnweightedTargetSpin,
       LineFault::kBadHelicity, 16},
      {"a helicity of 2 in an unweighted radiative line", replaced(radiative, " 1 0.25", " 2 0.25"),
       EventLayout::kUnweightedRadiative, LineFault::kBadHelicity, 16},
      {"an unweighted radiative line read as radiative", radiative, EventLayout::kRadiative, LineFault::kFieldCount,
       18},
  };
  for (const auto& row : rows) {
    EventRecord e{};
    const LineFault fault = dvcsgen::parseEventLine(row.line, row.layout, e);
    EXPECT_EQ(fault.kind, row.kind) << row.name;
    EXPECT_EQ(fault.column, row.column) << row.name;
  }
  // Tabs and runs of blanks separate as single spaces do.
  EventRecord e{};
  EXPECT_FALSE(dvcsgen::parseEventLine("\t" + replaced(good, " ", " \t  ") + "  ", EventLayout::kWeighted, e));
  EXPECT_EQ(e, sixDigitEvent());
}

// Every number of a line is the double std::from_chars reads from its text,
// to the last bit, whichever way the line is read: the generator's six-digit
// numbers, numbers of every precision and notation, and the edges of the
// quick reading (2^53, 10^22, 19 digits, long exponents, zeros).
TEST(EventLine, NumbersAreTheDoublesFromCharsReads) {
  std::vector<std::string> texts = {
      "0", "-0", "0.0", "-0.000", "00012", "1", "-1", "5.75", "0.207083", "-0.439655", "1.07e-05", "1E+06",
      "9007199254740992", "9007199254740993", "9007199254740991", "18446744073709551615", "1234567890123456789",
      "12345678901234567890", "0.00000000000000000001234", "1e22", "1e23", "1e-22", "1e-23", "4.5e22", "1.5e-23",
      "123456789e14", "0e9999", "1e0001", "1e00001", "-2.5e-0", "3.14159e+000", "1.7976931348623157e308",
      "2.2250738585072014e-308", "4.9e-324", "0.1", "0.3", "2.675", "9.999995", "999999.5"};
  std::mt19937_64 random(20270104);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    const double value = (i % 2 ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent(random));
    const int precision = 1 + i % 17;
    for (const auto format : {std::chars_format::general, std::chars_format::scientific, std::chars_format::fixed}) {
      if (format == std::chars_format::fixed && std::abs(value) > 1e20) continue;
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
      texts.emplace_back(buffer, end);
    }
  }
  for (const std::string& text : texts) {
    double expected = 0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(ec == std::errc() && stop == text.data() + text.size()) << text;
    // The text in every column of a weighted line, and a fault-free neighbour.
    std::string line;
    for (int c = 0; c < dvcsgen::kEventColumns; ++c) line += (c ? " " : "") + text;
    EventRecord e{};
    ASSERT_FALSE(dvcsgen::parseEventLine(line, EventLayout::kWeighted, e)) << text;
    const double read[] = {e.xB, e.Q2, e.t, e.phiHadron, e.phiBeam, e.electron[0], e.electron[1], e.electron[2],
                           e.photon[0], e.photon[1], e.photon[2], e.proton[0], e.proton[1], e.proton[2], e.volume};
    for (const double v : read) {
      std::uint64_t got, want;
      std::memcpy(&got, &v, sizeof v);
      std::memcpy(&want, &expected, sizeof expected);
      ASSERT_EQ(got, want) << "'" << text << "' read as " << v << ", std::from_chars " << expected;
    }
  }
}

}  // namespace
