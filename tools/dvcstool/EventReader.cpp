/*
 * Turns the text of an event file into checked records, from a whole text in memory or one line at
 * a time from disk. Both routes cut the text at newlines, drop a CR and pass the line to
 * parseLine, which reads its columns and then checks their ranges, so a line meets the same tests
 * either way. scanFile parses nothing: it counts newlines and bytes, and records the offsets at
 * which an EventStream can start part-way through a file. Faults are thrown as InputError.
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

#include "Checksum.h"
#include "NumberText.h"

namespace dvcsio {
namespace {

std::string where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

// Kinetic energy of a particle of momentum p and mass m [GeV], without the
// cancellation of sqrt(p^2 + m^2) - m for small p.
double kineticEnergy(const std::array<double, 3>& p, double mass) {
  const double size = std::hypot(p[0], p[1], p[2]);
  // A massless particle's kinetic energy is its momentum. An infinite size is returned as it is,
  // because the quotient below would turn it into NaN.
  if (mass == 0.0 || !std::isfinite(size)) return size;
  // This is p^2 / (E + m), equal to E - m: p = 3 and m = 4 give E = 5 and 3 * (3 / 9) = 1.
  // Dividing first keeps p^2 from overflowing.
  return size * (size / (std::hypot(size, mass) + mass));
}

// The text of a number of a line as the message quotes it.
std::string fieldText(std::string_view line, int column) {
  // Re-splitting the line costs nothing beside an error.
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Columns count from 1, and a run of blanks or tabs is one separator, as the messages number
    // them.
    if (++count == column) return quoteInput(line.substr(i, end - i));
    i = end;
  }
  return "";
}

// Throws when a column lies outside its range; the message is built only then.
void checkRanges(const EventRecord& e, std::string_view line, const EventBounds& bounds, const std::string& name,
                 std::size_t lineNumber) {
  const auto refuse = [&](int column, const char* why) {
    throw InputError(where(name, lineNumber) + "column " + std::to_string(column) + ": " + fieldText(line, column) +
                     " " + why);
  };
  // Each test negates the accepted range, so a NaN, for which every comparison is false, is
  // refused too.
  if (!(e.xB > 0.0 && e.xB < 1.0)) refuse(1, "is not an xB in (0, 1)");
  if (!(e.Q2 > 0.0)) refuse(2, "is not a positive Q2");
  if (!(e.t < 0.0)) refuse(3, "is not a negative t");
  // 2 pi written with six digits is 6.28319, slightly above 6.283185; the allowance raises the
  // limit to about 6.28325 and lets it pass.
  const double turn = 2.0 * std::numbers::pi * (1.0 + kBoundsRounding);
  if (!(e.phiHadron >= 0.0 && e.phiHadron <= turn)) refuse(4, "is not an azimuth in [0, 2 pi]");
  if (!(e.phiBeam >= 0.0 && e.phiBeam <= turn)) refuse(5, "is not an azimuth in [0, 2 pi]");
  if (!(e.volume > 0.0)) refuse(15, "is not a positive generation volume");
  if (dvcsgen::isRadiative(bounds.layout)) {
    // The last two columns of either radiative layout.
    const int fsr = dvcsgen::columnCount(bounds.layout);
    if (!(e.oneMinusZ1 >= 0.0 && e.oneMinusZ1 < 1.0)) refuse(fsr - 1, "is not an ISR 1 - z1 in [0, 1)");
    if (!(e.oneMinusZ3 >= 0.0 && e.oneMinusZ3 < 1.0)) refuse(fsr, "is not an FSR 1 - z3 in [0, 1)");
  }
  // Each particle takes three columns from its first: 6-8, 9-11 and 12-14. The electron counts as
  // massless here, so its kinetic energy is its momentum. The momenta are references into `e`,
  // which outlives the table.
  const struct {
    const char* what;
    int firstColumn;
    const std::array<double, 3>& momentum;
    double mass;
  } particles[] = {{"scattered electron", 6, e.electron, 0.0},
                   {"real photon", 9, e.photon, 0.0},
                   {"recoil proton", 12, e.proton, bounds.targetMass}};
  const double limit = bounds.beamEnergy * (1.0 + kBoundsRounding);
  for (const auto& p : particles) {
    const double kinetic = kineticEnergy(p.momentum, p.mass);
    if (!(kinetic <= limit)) {
      throw InputError(where(name, lineNumber) + "columns " + std::to_string(p.firstColumn) + "-" +
                       std::to_string(p.firstColumn + 2) + ": the " + p.what + " has a kinetic energy of " +
                       formatNumber(kinetic) + " GeV, more than the beam energy of " +
                       formatNumber(bounds.beamEnergy) + " GeV");
    }
  }
}

EventRecord parseLine(std::string_view line, const std::string& name, std::size_t lineNumber,
                      const EventBounds& bounds) {
  EventRecord e;
  const dvcsgen::LineFault fault = dvcsgen::parseEventLine(line, bounds.layout, e);
  if (fault) {
    const std::string at = where(name, lineNumber);
    const std::string column = "column " + std::to_string(fault.column) + ": ";
    switch (fault.kind) {
      case dvcsgen::LineFault::kFieldCount:
        // For this fault `column` carries the number of fields found, not a position in the line.
        throw InputError(at + "expected " + std::to_string(dvcsgen::columnCount(bounds.layout)) +
                         " numbers, found " + std::to_string(fault.column) + " fields");
      case dvcsgen::LineFault::kOutOfRange:
        throw InputError(at + column + quoteInput(fault.field) + " lies outside the range of double precision");
      case dvcsgen::LineFault::kNotFinite:
        throw InputError(at + column + quoteInput(fault.field) + " is not a finite number");
      case dvcsgen::LineFault::kBadHelicity:
        throw InputError(at + column + "beam helicity " + std::string(fault.field) + " is none of 1, -1 and 0");
      case dvcsgen::LineFault::kBadTargetSpin:
        throw InputError(at + column + "target spin state " + std::string(fault.field) + " is neither 1 nor -1");
      default: throw InputError(at + column + quoteInput(fault.field) + " is not a number");
    }
  }
  // Only a line that parsed completely gets here, so the range checks work on filled columns.
  checkRanges(e, line, bounds, name, lineNumber);
  return e;
}

}  // namespace

std::vector<EventRecord> parseEvents(std::string_view text, const std::string& name,
                                     const EventBounds& bounds) {
  std::vector<EventRecord> events;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  // `pos` is always the start of a line. For "a\nb\n" it goes 0, 2, 4 and the loop ends, so the
  // final newline does not produce an empty extra line; an empty line inside the text still goes
  // to parseLine.
  while (pos < text.size()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      throw InputError(where(name, lineNumber) +
                       "last line has no newline: the file is truncated");
    }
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
  // Opening a directory for reading can succeed, so it is tested separately. With `ec` a failed
  // query does not throw but counts as no directory.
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

FileScan scanFile(const std::string& path) {
  std::ifstream in;
  openForReading(in, path);
  std::vector<char> block(kCountBlock);
  FileScan scan;
  dvcsgen::Checksum checksum;
  scan.pieceStarts.push_back(0);
  // The last read usually comes up short and sets the stream's fail state, but its gcount bytes
  // are still handled before the loop ends.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    const char* const begin = block.data();
    const char* const end = begin + n;
    const auto lines = std::count(begin, end, '\n');
    // The block ends a piece: find the newlines that do.
    std::int64_t nextPiece = static_cast<std::int64_t>(scan.pieceStarts.size()) * kPieceLines;
    // Only a block in which a piece ends is searched newline by newline; for the others the count
    // is enough.
    if (scan.lines + lines >= nextPiece) {
      std::int64_t line = scan.lines;
      for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
        if (++line == nextPiece) {
          scan.pieceStarts.push_back(scan.bytes + static_cast<std::uint64_t>(p + 1 - begin));
          nextPiece += kPieceLines;
        }
      }
    }
    // Updated only after the search, which needs the line and byte totals from before this block.
    scan.lines += lines;
    scan.bytes += n;
    checksum.add(std::string_view(block.data(), n));
  }
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  // A piece starts at a line, not at the end of the file.
  if (scan.pieceStarts.back() == scan.bytes && scan.pieceStarts.size() > 1) scan.pieceStarts.pop_back();
  scan.checksum = checksum.hex();
  return scan;
}

EventStream::EventStream(const std::string& path, const EventBounds& bounds) : fPath(path), fBounds(bounds) {
  openForReading(fIn, fPath);
}

EventStream::EventStream(const std::string& path, const EventBounds& bounds, std::uint64_t offset,
                         std::int64_t firstLine)
    : EventStream(path, bounds) {
  // The offset is taken as given: it must be the start of `firstLine`, as in
  // FileScan::pieceStarts, or the first line read is a fragment.
  fIn.seekg(static_cast<std::streamoff>(offset));
  if (!fIn) throw InputError(fPath + ": cannot read from byte " + std::to_string(offset) + ": " + std::strerror(errno));
  fLine = firstLine - 1;
}

// Reads on to the end of the file, not of a piece: a caller that wants one piece counts its lines
// itself.
bool EventStream::next(EventRecord& event) {
  if (!std::getline(fIn, fText)) {
    if (fIn.bad()) throw InputError(fPath + ": cannot read: " + std::strerror(errno));
    // Zero means nothing was read from the top of the file; a stream opened at a later line simply
    // ends.
    if (fLine == 0) throw InputError(fPath + ": holds no events");
    return false;
  }
  ++fLine;
  // getline stopped at the end of the file, not at a newline.
  if (fIn.eof()) {
    throw InputError(where(fPath, static_cast<std::size_t>(fLine)) +
                     "last line has no newline: the file is truncated");
  }
  std::string_view line = fText;
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A line that throws leaves the caller's `event` unchanged, since parseLine builds its own
  // record.
  event = parseLine(line, fPath, static_cast<std::size_t>(fLine), fBounds);
  return true;
}

}  // namespace dvcsio
