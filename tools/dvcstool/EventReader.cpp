/*
 * Turns event text into checked records and stops at the first fault with an InputError. Two
 * routes share one line parser: one walks through text held whole in memory and returns all its
 * records, the other fetches a single line per call. The parser splits the line, converts the
 * fields and then tests their ranges, so the range tests see only finite numbers. A separate
 * counter looks just for newlines and judges nothing about the lines.
 */
#include "EventReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "WeightsReport.h"

namespace dvcsio {
namespace {

std::string where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a line at runs of blanks; fills at most kEventColumns + 1 fields so
// that a line with too many numbers is recognised without storing them all.
int splitFields(std::string_view line, std::array<std::string_view, kUnweightedEventColumns + 1>& fields) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // Trailing blanks end here without adding an empty field, so a blank line gives a count of 0
    // and the caller refuses it.
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (count <= kUnweightedEventColumns) fields[count] = line.substr(i, end - i);
    // Counts on even when the array is full, so the message about a wrong line states the real
    // number of fields.
    ++count;
    i = end;
  }
  return count;
}

// Kinetic energy of a particle of momentum p and mass m [GeV], without the
// cancellation of sqrt(p^2 + m^2) - m for small p.
double kineticEnergy(const std::array<double, 3>& p, double mass) {
  const double size = std::hypot(p[0], p[1], p[2]);
  // A massless particle's kinetic energy is its momentum, and returning early also avoids 0/0 when
  // both are zero. An infinite size would turn into NaN in the formula below; returned as it is,
  // it fails the caller's limit.
  if (mass == 0.0 || !std::isfinite(size)) return size;
  // Equals p^2 / (E + m), which is E - m without subtracting two close numbers. For p = 0.001 and
  // m = 0.938272 it gives about 5.33e-7. Dividing before multiplying keeps p^2 itself from
  // overflowing or underflowing.
  return size * (size / (std::hypot(size, mass) + mass));
}

// Throws when a column lies outside its range.
void checkRanges(const EventRecord& e, const std::array<std::string_view, kUnweightedEventColumns + 1>& fields,
                 const EventBounds& bounds, const std::string& at) {
  // Columns are numbered from 1 as in the messages, so the field's index is one less.
  const auto refuse = [&](int column, const std::string& why) {
    throw InputError(at + "column " + std::to_string(column) + ": " + quoteInput(fields[column - 1]) +
                     " " + why);
  };
  if (!(e.xB > 0.0 && e.xB < 1.0)) refuse(1, "is not an xB in (0, 1)");
  if (!(e.Q2 > 0.0)) refuse(2, "is not a positive Q2");
  if (!(e.t < 0.0)) refuse(3, "is not a negative t");
  // The allowance admits a full turn rounded up in print: 6.28319 is above 2 pi (6.283185...) but
  // below this limit of about 6.283248.
  const double turn = 2.0 * std::numbers::pi * (1.0 + kBoundsRounding);
  if (!(e.phiHadron >= 0.0 && e.phiHadron <= turn)) refuse(4, "is not an azimuth in [0, 2 pi]");
  if (!(e.phiBeam >= 0.0 && e.phiBeam <= turn)) refuse(5, "is not an azimuth in [0, 2 pi]");
  if (!(e.volume > 0.0)) refuse(15, "is not a positive generation volume");
  const struct {
    const char* what;
    int firstColumn;
    const std::array<double, 3>& momentum;
    double mass;
  } particles[] = {{"scattered electron", 6, e.electron, 0.0},
                   {"real photon", 9, e.photon, 0.0},
                   {"recoil proton", 12, e.proton, bounds.targetMass}};
  // With a beam of 5.75 GeV the limit is 5.7500575 GeV.
  const double limit = bounds.beamEnergy * (1.0 + kBoundsRounding);
  for (const auto& p : particles) {
    const double kinetic = kineticEnergy(p.momentum, p.mass);
    if (!(kinetic <= limit)) {
      throw InputError(at + "columns " + std::to_string(p.firstColumn) + "-" +
                       std::to_string(p.firstColumn + 2) + ": the " + p.what + " has a kinetic energy of " +
                       formatNumber(kinetic) + " GeV, more than the beam energy of " +
                       formatNumber(bounds.beamEnergy) + " GeV");
    }
  }
}

EventRecord parseLine(std::string_view line, const std::string& name, std::size_t lineNumber,
                      const EventBounds& bounds) {
  std::array<std::string_view, kUnweightedEventColumns + 1> fields;
  const int count = splitFields(line, fields);
  // Must come before the conversion loop, which reads bounds.columns entries and relies on each
  // having been filled.
  if (count != bounds.columns) {
    throw InputError(where(name, lineNumber) + "expected " + std::to_string(bounds.columns) +
                     " numbers, found " + std::to_string(count) + " fields");
  }
  // Zeroed so that a 15-column line, which never sets v[15], yields helicity 0.
  std::array<double, kUnweightedEventColumns> v{};
  for (int c = 0; c < bounds.columns; ++c) {
    const std::string_view f = fields[c];
    // std::from_chars: locale-independent and strict (the whole field must parse).
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v[c]);
    const std::string at = where(name, lineNumber) + "column " + std::to_string(c + 1) + ": " + quoteInput(f);
    // A number such as 1e999 is well formed but too large, and from_chars still moves to its end.
    // With trailing characters, as in 1e999x, it falls through to the next test.
    if (ec == std::errc::result_out_of_range && end == f.data() + f.size()) {
      throw InputError(at + " lies outside the range of double precision");
    }
    // Checking the end as well as the error code refuses 1.5x, where from_chars succeeds on the
    // leading 1.5.
    if (ec != std::errc() || end != f.data() + f.size()) throw InputError(at + " is not a number");
    // from_chars accepts the words inf and nan, so they have to be refused separately.
    if (!std::isfinite(v[c])) throw InputError(at + " is not a finite number");
  }
  EventRecord e{v[0], v[1], v[2], v[3], v[4],
                {v[5], v[6], v[7]}, {v[8], v[9], v[10]}, {v[11], v[12], v[13]}, v[14], v[15]};
  if (bounds.columns == kUnweightedEventColumns && e.helicity != 1.0 && e.helicity != -1.0 && e.helicity != 0.0) {
    throw InputError(where(name, lineNumber) + "column 16: beam helicity " + std::string(fields[15]) +
                     " is none of 1, -1 and 0");
  }
  checkRanges(e, fields, bounds, where(name, lineNumber));
  return e;
}

}  // namespace

std::vector<EventRecord> parseEvents(std::string_view text, const std::string& name,
                                     const EventBounds& bounds) {
  std::vector<EventRecord> events;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      throw InputError(where(name, lineNumber) +
                       "last line has no newline: the file is truncated");
    }
    // The view leaves out the newline and points into the caller's text; the record built from it
    // holds only numbers, so nothing refers to the text afterwards.
    std::string_view line = text.substr(pos, newline - pos);
    // A file that passed through Windows ends its lines in CR LF: the CR is
    // part of the line end, not of the last number.
    if (line.ends_with('\r')) line.remove_suffix(1);
    events.push_back(parseLine(line, name, lineNumber, bounds));
    pos = newline + 1;
  }
  if (events.empty()) throw InputError(name + ": holds no events");
  return events;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::error_code ec;
  // Opening a directory can succeed on Linux and fail only at the first read, so it is tested for
  // by name.
  if (std::filesystem::is_directory(path, ec)) throw InputError(path + ": is a directory");
  std::ostringstream content;
  // Copying an empty file inserts nothing and sets failbit on `content`: only
  // a failure of the input stream itself is an error.
  content << in.rdbuf();
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return std::move(content).str();
}

std::vector<EventRecord> readEventFile(const std::string& path, const EventBounds& bounds) {
  return parseEvents(readTextFile(path), path, bounds);
}

namespace {

// Bytes read at a time when counting lines.
constexpr std::size_t kCountBlock = 1 << 20;

void openForReading(std::ifstream& in, const std::string& path) {
  in.open(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw InputError(path + ": is a directory");
}

}  // namespace

std::int64_t countLines(const std::string& path) {
  std::ifstream in;
  openForReading(in, path);
  std::vector<char> block(kCountBlock);
  std::int64_t lines = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // many bytes arrived. They are counted before the loop tests the stream again; bytes left in
    // the block from an earlier read are not.
    lines += std::count(block.data(), block.data() + in.gcount(), '\n');
  }
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return lines;
}

EventStream::EventStream(const std::string& path, const EventBounds& bounds) : fPath(path), fBounds(bounds) {
  openForReading(fIn, fPath);
}

bool EventStream::next(EventRecord& event) {
  if (!std::getline(fIn, fText)) {
    if (fIn.bad()) throw InputError(fPath + ": cannot read: " + std::strerror(errno));
    // No line was ever read, so the file is empty. After at least one line, the same failed
    // getline is the normal end.
    if (fLine == 0) throw InputError(fPath + ": holds no events");
    return false;
  }
  // Advanced before the checks below, so their messages carry the number of the line at fault.
  ++fLine;
  // getline stopped at the end of the file, not at a newline.
  if (fIn.eof()) {
    throw InputError(where(fPath, static_cast<std::size_t>(fLine)) +
                     "last line has no newline: the file is truncated");
  }
  std::string_view line = fText;
  if (line.ends_with('\r')) line.remove_suffix(1);
  // The caller's event is assigned only once the whole line has passed, so it keeps its old value
  // when parseLine throws.
  event = parseLine(line, fPath, static_cast<std::size_t>(fLine), fBounds);
  return true;
}

}  // namespace dvcsio
