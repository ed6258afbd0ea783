#include "EventLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <system_error>

namespace dvcsgen {
namespace {

// Longest number appendGeneral writes: "-1.23457e+308" has 13 characters.
constexpr std::size_t kNumberText = 32;

constexpr const char* kWeightedNames[kEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "volume_gev4"};
constexpr const char* kUnweightedNames[kUnweightedEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "weight_factor", "beam_helicity"};

constexpr const char* kRadiativeNames[kRadiativeEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "volume_gev4", "isr_one_minus_z1", "fsr_one_minus_z3"};
constexpr const char* kTargetSpinNames[kTargetSpinEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "weight_factor", "beam_helicity", "target_spin"};
constexpr const char* kUnweightedRadiativeNames[kUnweightedRadiativeEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "weight_factor", "beam_helicity",
    "isr_one_minus_z1", "fsr_one_minus_z3"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The quick reading of a number: at most this many digits, which fit the
// mantissa's 64 bits; a larger exponent than kMostExponentDigits digits,
// and a mantissa above kExactMantissa or a power of ten beyond
// kExactPowers, leave the number to std::from_chars.
constexpr std::ptrdiff_t kMostDigits = 19;
constexpr std::ptrdiff_t kMostExponentDigits = 4;
// 2^53: every whole number up to it is an exact double.
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
// The powers of ten that are exact doubles (5^22 < 2^53).
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = static_cast<int>(std::size(kExactPowers)) - 1;

// Reads the number at `p`, of the form -?D+(.D+)?([eE][+-]?D+)?, into `value`
// and moves `p` past it, when its digits make a mantissa m <= 2^53 and its
// value is m 10^k with |k| <= 22: m and 10^|k| are then exact doubles, and
// one multiplication or division rounds their exact result once, to the
// double nearest the text (Clinger, PLDI 1990), which is what std::from_chars
// gives. False for anything else, numbers and faults alike, which are left to
// std::from_chars. The generator's six-digit numbers all take this path:
// reading the line in one sweep halves the cost of its numbers, which was
// most of the reading of an event file.
bool readShortDecimal(const char*& p, const char* end, double& value) {
  const char* q = p;
  const bool negative = q != end && *q == '-';
  if (negative) ++q;
  std::uint64_t mantissa = 0;
  const char* const first = q;
  for (; q != end && isDigit(*q); ++q) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
  if (q == first) return false;
  std::ptrdiff_t digits = q - first;
  int power = 0;
  if (q != end && *q == '.') {
    const char* const fraction = ++q;
    for (; q != end && isDigit(*q); ++q) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
    if (q == fraction) return false;
    digits += q - fraction;
    power = -static_cast<int>(q - fraction);
  }
  // More digits may have wrapped the mantissa around: it is not used then.
  if (digits > kMostDigits || mantissa > kExactMantissa) return false;
  if (q != end && (*q == 'e' || *q == 'E')) {
    ++q;
    const bool below = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+')) ++q;
    const char* const start = q;
    int exponent = 0;
    for (; q != end && isDigit(*q); ++q) {
      if (q - start == kMostExponentDigits) return false;
      exponent = exponent * 10 + (*q - '0');
    }
    if (q == start) return false;
    power += below ? -exponent : exponent;
  }
  if (mantissa == 0) {
    value = negative ? -0.0 : 0.0;
  } else {
    if (power < -kLargestExactPower || power > kLargestExactPower) return false;
    const auto m = static_cast<double>(mantissa);
    const double magnitude = power < 0 ? m / kExactPowers[-power] : m * kExactPowers[power];
    value = negative ? -magnitude : magnitude;
  }
  p = q;
  return true;
}

// Reads a line of exactly `columns` numbers that readShortDecimal takes, each
// followed by a blank or the end, into `v` and their texts into `fields`;
// false for any other line, which the full reading then tells.
bool readShortLine(std::string_view line, int columns, std::array<double, kMostEventColumns>& v,
                   std::array<std::string_view, kMostEventColumns>& fields) {
  const char* p = line.data();
  const char* const end = p + line.size();
  int count = 0;
  for (;;) {
    while (p != end && isBlank(*p)) ++p;
    if (p == end) break;
    if (count == columns) return false;
    const char* const start = p;
    if (!readShortDecimal(p, end, v[count]) || (p != end && !isBlank(*p))) return false;
    fields[count++] = std::string_view(start, static_cast<std::size_t>(p - start));
  }
  return count == columns;
}

}  // namespace

std::span<const char* const> columnNames(EventLayout layout) {
  switch (layout) {
    case EventLayout::kWeighted: break;
    case EventLayout::kUnweighted: return kUnweightedNames;
    case EventLayout::kRadiative: return kRadiativeNames;
    case EventLayout::kUnweightedTargetSpin: return kTargetSpinNames;
    case EventLayout::kUnweightedRadiative: return kUnweightedRadiativeNames;
  }
  return kWeightedNames;
}

namespace {

// Significant digits of the event file's numbers, and 10^(digits - 1) and
// 10^digits: the range of the rounded significand.
constexpr int kDigits = 6;
constexpr std::uint64_t kLowestSignificand = 100000;
constexpr std::uint64_t kSignificandEnd = 1000000;

// GCC and Clang on 64-bit targets; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Wide;

// 10^n for n in [0, 38], the powers below 2^128.
constexpr Wide powerOfTen(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}
constexpr int kLargestWidePower = 38;

// round(m 2^e 10^q) to the nearest integer, ties to even, exactly: the
// fraction A / B in 128-bit integers. False when A or B does not fit.
bool roundedProduct(std::uint64_t m, int e, int q, std::uint64_t& n) {
  // m < 2^53: A = m 2^e' 10^q' fits when 2^e' 10^q' < 2^75.
  constexpr int kMantissaBits = 53;
  constexpr int kWideBits = 128;
  const int up2 = e > 0 ? e : 0, down2 = e < 0 ? -e : 0;
  const int up10 = q > 0 ? q : 0, down10 = q < 0 ? -q : 0;
  // log2(10) < 3.33: 10^k < 2^(10 k / 3 + 1).
  const auto bitsOfTen = [](int k) { return (10 * k) / 3 + 1; };
  if (up10 > kLargestWidePower || down10 > kLargestWidePower) return false;
  if (kMantissaBits + up2 + bitsOfTen(up10) >= kWideBits) return false;
  if (down2 + bitsOfTen(down10) >= kWideBits - 1) return false;
  const Wide a = (Wide{m} << up2) * powerOfTen(up10);
  const Wide b = (Wide{1} << down2) * powerOfTen(down10);
  // A power of two below, as for every number under 10^6: a shift, not a
  // 128-bit division.
  const Wide whole = down10 == 0 ? a >> down2 : a / b;
  const Wide rest = down10 == 0 ? a & (b - 1) : a % b;
  Wide rounded = whole;
  // 2 rest against b: b < 2^127, so 2 rest does not overflow.
  if (2 * rest > b || (2 * rest == b && (whole & 1) != 0)) ++rounded;
  if (rounded > Wide{UINT64_MAX}) return false;
  n = static_cast<std::uint64_t>(rounded);
  return true;
}

// The six significant digits of |v| > 0 and its decimal exponent after
// rounding: |v| ~ n 10^(x - 5) with n in [10^5, 10^6). False where the
// integers do not reach (far below 1e-15 or above 1e15).
bool decimalDigits(double v, std::uint64_t& n, int& x) {
  int e2 = 0;
  const double fraction = std::frexp(std::abs(v), &e2);  // |v| = fraction 2^e2, fraction in [0.5, 1)
  constexpr int kMantissaBits = 53;
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
  const int e = e2 - kMantissaBits;
  // log10(2) below: x within one of floor(log10 |v|).
  constexpr double kLog10Of2 = 0.30102999566398120;
  x = static_cast<int>(std::floor((e2 - 1) * kLog10Of2));
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!roundedProduct(m, e, kDigits - 1 - x, n)) return false;
    if (n < kLowestSignificand) {
      --x;
    } else if (n > kSignificandEnd) {
      ++x;
    } else if (n == kSignificandEnd) {
      // 10^6 is either |v| rounded up across a digit, or x one too low and
      // |v| at least 10^(x+1): both are 10^5 at the next exponent.
      n = kLowestSignificand;
      ++x;
      return true;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

void appendGeneral(std::string& out, double v) {
  // The stream formats through printf's "%.6g", about 1 us a number here;
  // to_chars in general notation with precision 6 is defined to give the same
  // characters at 44 ns. The digits are made here from the exact value in
  // 128-bit integers, rounded half to even as to_chars rounds, at a fraction
  // of that; to_chars remains for what the integers do not reach (zero, the
  // extremes, inf and nan). The test compares the two over many values.
  std::uint64_t n = 0;
  int x = 0;
  if (v == 0.0 || !std::isfinite(v) || !decimalDigits(v, n, x)) {
    char text[kNumberText];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, kDigits).ptr;
    out.append(text, end);
    return;
  }
  char digits[kDigits];
  for (int i = kDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  int kept = kDigits;  // trailing zeros dropped
  while (kept > 1 && digits[kept - 1] == '0') --kept;
  if (std::signbit(v)) out += '-';
  // %g: fixed notation for exponents in [-4, precision), else scientific.
  constexpr int kLowestFixedExponent = -4;
  if (x >= kLowestFixedExponent && x < kDigits) {
    if (x < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-x - 1), '0');
      out.append(digits, static_cast<std::size_t>(kept));
    } else {
      out.append(digits, static_cast<std::size_t>(x + 1));
      if (kept > x + 1) {
        out += '.';
        out.append(digits + x + 1, static_cast<std::size_t>(kept - x - 1));
      }
    }
    return;
  }
  out += digits[0];
  if (kept > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(kept - 1));
  }
  out += 'e';
  out += x < 0 ? '-' : '+';
  const int size = x < 0 ? -x : x;
  if (size >= 100) out += static_cast<char>('0' + size / 100);
  out += static_cast<char>('0' + size / 10 % 10);
  out += static_cast<char>('0' + size % 10);
}

void appendEventLine(std::string& out, const EventRecord& e, EventLayout layout) {
  for (double v : {e.xB, e.Q2, e.t, e.phiHadron, e.phiBeam, e.electron[0], e.electron[1], e.electron[2],
                   e.photon[0], e.photon[1], e.photon[2], e.proton[0], e.proton[1], e.proton[2], e.volume}) {
    appendGeneral(out, v);
    out += ' ';
  }
  if (isUnweighted(layout)) {
    appendGeneral(out, e.helicity);
    out += ' ';
  }
  if (isRadiative(layout)) {
    appendGeneral(out, e.oneMinusZ1);
    out += ' ';
    appendGeneral(out, e.oneMinusZ3);
    out += ' ';
  }
  if (layout == EventLayout::kUnweightedTargetSpin) {
    appendGeneral(out, e.targetSpin);
    out += ' ';
  }
  out.back() = '\n';
}

namespace {

// The full reading of a line that readShortLine did not take: the fields
// first, so that a line with another number of fields is told as such
// whatever its numbers; no more are kept than a line may have.
LineFault readFullLine(std::string_view line, int columns, std::array<double, kMostEventColumns>& v,
                       std::array<std::string_view, kMostEventColumns>& fields) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (count < columns) fields[count] = line.substr(i, end - i);
    ++count;
    i = end;
  }
  if (count != columns) return {LineFault::kFieldCount, count, {}};
  for (int c = 0; c < columns; ++c) {
    const std::string_view f = fields[c];
    // std::from_chars: locale-independent and strict (the whole field must parse).
    const auto [stop, ec] = std::from_chars(f.data(), f.data() + f.size(), v[c]);
    const bool whole = stop == f.data() + f.size();
    if (ec == std::errc::result_out_of_range && whole) return {LineFault::kOutOfRange, c + 1, f};
    if (ec != std::errc() || !whole) return {LineFault::kNotANumber, c + 1, f};
    if (!std::isfinite(v[c])) return {LineFault::kNotFinite, c + 1, f};
  }
  return {};
}

}  // namespace

LineFault parseEventLine(std::string_view line, EventLayout layout, EventRecord& e) {
  const int columns = columnCount(layout);
  std::array<std::string_view, kMostEventColumns> fields;
  std::array<double, kMostEventColumns> v{};
  if (!readShortLine(line, columns, v, fields))
    if (const LineFault fault = readFullLine(line, columns, v, fields)) return fault;
  // The columns after the 15th: the helicity of the unweighted layouts, then
  // 1 - z1 and 1 - z3 of the radiative ones or the target spin state.
  const int helicityColumn = isUnweighted(layout) ? 15 : -1;
  const int isrColumn = !isRadiative(layout) ? -1 : isUnweighted(layout) ? 16 : 15;
  const auto column = [&](int c) { return c < 0 ? 0.0 : v[c]; };
  e = EventRecord{v[0], v[1], v[2], v[3], v[4], {v[5], v[6], v[7]}, {v[8], v[9], v[10]}, {v[11], v[12], v[13]},
                  v[14], column(helicityColumn), column(isrColumn), column(isrColumn < 0 ? -1 : isrColumn + 1),
                  layout == EventLayout::kUnweightedTargetSpin ? v[16] : 0.0};
  if (isUnweighted(layout) && e.helicity != 1.0 && e.helicity != -1.0 && e.helicity != 0.0)
    return {LineFault::kBadHelicity, kUnweightedEventColumns, fields[kUnweightedEventColumns - 1]};
  if (layout == EventLayout::kUnweightedTargetSpin && e.targetSpin != 1.0 && e.targetSpin != -1.0)
    return {LineFault::kBadTargetSpin, kTargetSpinEventColumns, fields[kTargetSpinEventColumns - 1]};
  return {};
}

double photonAngleToBeam(const EventRecord& event) {
  const auto& p = event.photon;
  return std::atan2(std::hypot(p[0], p[1]), p[2]);
}

double photonElectronAngle(const EventRecord& event) {
  // atan2(|a x b|, a . b): stable at small angles, where the collinear peak lies.
  const auto& a = event.photon;
  const auto& b = event.electron;
  const double cx = a[1] * b[2] - a[2] * b[1];
  const double cy = a[2] * b[0] - a[0] * b[2];
  const double cz = a[0] * b[1] - a[1] * b[0];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

bool isFiducial(const EventRecord& event, const FiducialCut& cut) {
  return photonAngleToBeam(event) >= cut.minPhotonAngle && photonElectronAngle(event) >= cut.minPhotonElectronAngle;
}

FiducialCut fiducialCut(const RunSettings& s) {
  constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
  return {s.minPhotonAngleDeg * kRadiansPerDegree, s.minPhotonElectronAngleDeg * kRadiansPerDegree};
}

}  // namespace dvcsgen
