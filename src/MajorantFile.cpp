/*
 * Turns a stored majorant into text and back, and moves that text to and from disk. Writing builds
 * the header lines, one line per cell and a closing checksum over what precedes it. Reading goes
 * the other way in the same order: format line, checksum, header, then cells, each checked as it
 * is read. Both directions share the key constants, so a change of layout has to be made in the
 * writer and the parser together. Failures reach the caller as MajorantFileError.
 */
#include "MajorantFile.h"

#include "AtomicFile.h"
#include "Checksum.h"
#include "SystemReason.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace dvcsgen {
namespace {

// Keys of the header's lines, in the file's order, and of the last line.
constexpr std::string_view kKeyLine = "key", kSettingsLine = "settings", kScanPointsLine = "scan_points",
                           kScanEstimateLine = "scan_estimate_nb",
                           kClosestLine = "closest_photon_electron_angle_deg", kCellsLine = "cells",
                           kChecksumLine = "xxh3_128";
// Numbers on a cell's line: its low corner, its edges and its bound.
constexpr int kCellNumbers = 2 * kCubeDimensions + 1;
// How far the cells' edges and total volume may stray from the cube by
// rounding: a split's two widths add up to the parent's within an ulp, and
// 4096 cells sum their volumes to within some 1e-13.
constexpr double kCubeTolerance = 1e-9;

// The shortest text that reads back to exactly x.
std::string exact(double x) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer cannot overflow and the error code needs no check.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, x);
  // to_chars writes no terminating null, so the string is built from the two ends.
  return std::string(text, end);
}

// Reads the lines of one file; every fault names the file and the line.
class Lines {
public:
  Lines(std::string_view text, const std::string& name) : fText(text), fName(name) {}

  [[noreturn]] void fail(const std::string& why) const {
    throw MajorantFileError(fName + ": line " + std::to_string(fLine) + ": " + why);
  }
  // Returns the next line without its newline and moves past it. The view points into the parsed
  // text and is valid only as long as that text. Each line must end in a newline, the last one
  // too.
  std::string_view next() {
    if (fAt >= fText.size()) {
      ++fLine;
      fail("the file ends early");
    }
    const std::size_t end = fText.find('\n', fAt);
    if (end == std::string_view::npos) {
      ++fLine;
      fail("the file ends inside a line");
    }
    const std::string_view line = fText.substr(fAt, end - fAt);
    fAt = end + 1;
    ++fLine;
    return line;
  }
  // The value of the next line, which must be "<key> <value>".
  std::string_view value(std::string_view key) {
    const std::string_view line = next();
    // The size is tested before the character after the key is read, as the line may be the key
    // alone. The space also keeps a longer word that begins with the key from matching.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')
      fail("expected \"" + std::string(key) + " ...\"");
    return line.substr(key.size() + 1);
  }
  template <class T>
  T number(std::string_view text) const {
    T v{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up, so "12x" and "12 " are refused just as "x" is.
    if (error != std::errc() || end != text.data() + text.size())
      fail("\"" + std::string(text.substr(0, 40)) + "\" is not a number");
    return v;
  }
  std::size_t offset() const { return fAt; }

private:
  std::string_view fText;
  // A reference, so the name passed in must outlive this reader.
  const std::string& fName;
  std::size_t fAt = 0;
  int fLine = 0;
};

}  // namespace

std::string majorantText(const StoredMajorant& m) {
  std::string text = std::string(kMajorantFormat) + " " + std::to_string(kMajorantFormatVersion) + "\n";
  const auto line = [&text](std::string_view key, const std::string& value) {
    text.append(key).append(" ").append(value).append("\n");
  };
  line(kKeyLine, m.key);
  line(kSettingsLine, m.settings);
  line(kScanPointsLine, std::to_string(m.majorant.scanPoints()));
  line(kScanEstimateLine, exact(m.majorant.scanEstimate()));
  line(kClosestLine, exact(m.closestPhotonElectronDeg));
  line(kCellsLine, std::to_string(m.majorant.cellCount()));
  // Cells are written in their stored order, which the running sums used for drawing follow.
  for (const Majorant::Cell& c : m.majorant.cells()) {
    for (int d = 0; d < kCubeDimensions; ++d) text.append(exact(c.low[d])).append(" ");
    for (int d = 0; d < kCubeDimensions; ++d) text.append(exact(c.width[d])).append(" ");
    text.append(exact(c.bound)).append("\n");
  }
  // The checksum is computed as an argument, before the lambda appends, so it covers every line
  // above its own, newlines included.
  line(kChecksumLine, checksumOf(text));
  return text;
}

StoredMajorant parseMajorant(std::string_view text, const std::string& name) {
  Lines in(text, name);
  const std::string format = std::string(kMajorantFormat) + " ";
  const std::string_view first = in.next();
  // The format and version are tested ahead of the checksum, so a foreign file or another layout
  // is reported as such and not as damage.
  if (!first.starts_with(format)) throw MajorantFileError(name + ": not a dvcsgen majorant file");
  if (first != format + std::to_string(kMajorantFormatVersion))
    throw MajorantFileError(name + ": majorant layout " + std::string(first.substr(format.size())) +
                            ", this program reads " + std::to_string(kMajorantFormatVersion));
  // The checksum first: a damaged file is said to be damaged, whatever its fault.
  const std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  // The search above skips the final newline, so the tail is the whole checksum line with its
  // newline.
  const std::string_view tail = last == std::string_view::npos ? text : text.substr(last + 1);
  const std::string expected = std::string(kChecksumLine) + " " + checksumOf(text.substr(0, last + 1)) + "\n";
  if (tail != expected)
    throw MajorantFileError(name + ": damaged: its content does not match its checksum " + std::string(kChecksumLine) +
                            " (changed or cut short since it was written)");

  // Each call consumes a line, so these statements must stay in the order majorantText writes
  // them.
  const std::string key(in.value(kKeyLine));
  const std::string settings(in.value(kSettingsLine));
  const auto scanPoints = in.number<std::int64_t>(in.value(kScanPointsLine));
  const auto scanEstimate = in.number<double>(in.value(kScanEstimateLine));
  const auto closest = in.number<double>(in.value(kClosestLine));
  const auto count = in.number<std::size_t>(in.value(kCellsLine));
  std::vector<Majorant::Cell> cells;
  double volume = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = in.next();
    std::array<double, kCellNumbers> v{};
    std::size_t at = 0;
    for (int k = 0; k < kCellNumbers; ++k) {
      // The last number runs to the end of the line, so a tenth number would be left inside it and
      // refused by number().
      const std::size_t end = k + 1 < kCellNumbers ? line.find(' ', at) : line.size();
      if (end == std::string_view::npos || at > line.size())
        in.fail("a cell needs " + std::to_string(kCellNumbers) + " numbers");
      v[k] = in.number<double>(line.substr(at, end - at));
      at = end + 1;
    }
    Majorant::Cell c{};
    // The coordinates beyond the four of the file's cube span [0, 1).
    c.width.fill(1.0);
    double cellVolume = 1.0;
    for (int d = 0; d < kCubeDimensions; ++d) {
      c.low[d] = v[d];
      c.width[d] = v[kCubeDimensions + d];
      // Written as a negated condition so that a NaN, which fails every comparison, is refused as
      // well.
      if (!(c.low[d] >= 0.0 && c.width[d] > 0.0 && c.low[d] + c.width[d] <= 1.0 + kCubeTolerance))
        in.fail("the cell does not lie in the unit cube");
      cellVolume *= c.width[d];
    }
    c.bound = v[kCellNumbers - 1];
    if (!(c.bound > 0.0 && std::isfinite(c.bound))) in.fail("the cell's bound is not positive and finite");
    volume += cellVolume;
    cells.push_back(c);
  }
  // After the counted cells only the checksum line may remain. A count that is too high fails
  // earlier, when the checksum line is read as a cell.
  if (in.offset() + tail.size() != text.size()) in.fail("more lines than the " + std::to_string(count) + " cells");
  if (count == 0 || std::abs(volume - 1.0) > kCubeTolerance)
    throw MajorantFileError(name + ": the cells do not fill the cube (their volumes add up to " + exact(volume) + ")");
  return StoredMajorant{key, settings, Majorant(std::move(cells), scanEstimate, scanPoints), closest};
}

void writeMajorantFile(const std::filesystem::path& path, const StoredMajorant& m) {
  try {
    writeFileAtomically(path, majorantText(m), "the majorant");
  } catch (const AtomicFileError& e) {
    throw MajorantFileError(e.what());
  }
}

StoredMajorant readMajorantFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as written, which the checksum depends on.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MajorantFileError("cannot read the majorant " + path.string() + ": " + systemReason(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw MajorantFileError("cannot read the majorant " + path.string() + ": " + systemReason(errno));
  return parseMajorant(std::move(text).str(), path.string());
}

}  // namespace dvcsgen
