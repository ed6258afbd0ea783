#pragma once
// Reading the generator's event file (its lines: EventLine.h), each line
// checked against the ranges of its columns and the run's beam.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "EventLine.h"
#include "RunSettings.h"

namespace dvcsio {

using dvcsgen::EventLayout;
using dvcsgen::EventRecord;

// The run settings that bound the values of an event line.
struct EventBounds {
  double beamEnergy; // electron beam energy [GeV]
  double targetMass; // mass of the target proton at rest [GeV]
  EventLayout layout = EventLayout::kWeighted;
};

// The bounds of the event lines of a run of these settings.
inline EventBounds eventBounds(const dvcsgen::RunSettings& s) {
  return {s.beamEnergy, s.targetMass, dvcsgen::eventLayout(s)};
}

// Relative allowance on the bounds of a line: twice the largest relative
// rounding (5e-6) of a number written with six significant digits, which also
// bounds the relative rounding of a momentum built from three of them.
inline constexpr double kBoundsRounding = 1e-5;

// Parses the text of an event file, lines ending in LF or CR LF; `name`
// labels the messages. Throws InputError naming the file and line for a line
// without exactly the layout's numbers, a beam helicity (column 16) other
// than 1, -1 and 0, a field that is not a finite number, a value
// outside its column's range (xB in (0, 1), Q2 > 0, t < 0, azimuths in
// [0, 2 pi], generation volume > 0), a particle whose kinetic energy exceeds
// the beam energy (each up to kBoundsRounding), a last line without its
// newline, or a text without any event.
std::vector<EventRecord> parseEvents(std::string_view text, const std::string& name,
                                     const EventBounds& bounds);

// Reads and parses the event file at `path`; throws InputError also when the
// file cannot be opened or read, with the system's reason.
std::vector<EventRecord> readEventFile(const std::string& path, const EventBounds& bounds);

// Reads the whole file at `path`; throws InputError with the system's reason.
std::string readTextFile(const std::string& path);

// Lines of a piece of an event file that one thread reads and writes out
// at a time: pieces of 50 kB (weights) to 1 MB (HepMC3) of output, so that
// the pieces waiting to be written stay a few tens of MB in all.
inline constexpr std::int64_t kPieceLines = 1024;

// What a file holds, as its run record describes it.
struct FileScan {
  std::int64_t lines = 0;   // newline characters
  std::uint64_t bytes = 0;  // its size
  std::string checksum;     // XXH3-128 of its bytes (dvcsgen::Checksum::hex)
  // Byte offset of line 1 + i * kPieceLines, for every such line the file has.
  std::vector<std::uint64_t> pieceStarts;
};

// Reads the file at `path` in blocks, without keeping it; throws InputError
// when it cannot be read.
FileScan scanFile(const std::string& path);

// Reads an event file one line at a time, so that a file of any size needs
// only a line of memory; the lines and faults are those of parseEvents.
class EventStream {
public:
  // Opens the file, whose lines are checked against `bounds`; throws
  // InputError when it cannot be opened or is a directory.
  EventStream(const std::string& path, const EventBounds& bounds);
  // The same from byte `offset`, the start of line `firstLine` (from 1).
  EventStream(const std::string& path, const EventBounds& bounds, std::uint64_t offset, std::int64_t firstLine);

  // The next event into `event`; false after the last. Throws InputError as
  // parseEvents does, also for a file without any event.
  bool next(EventRecord& event);

  // Line number of the event last read, from 1.
  std::int64_t line() const { return fLine; }
  const std::string& path() const { return fPath; }

private:
  std::string fPath;
  EventBounds fBounds;
  std::ifstream fIn;
  std::string fText;      // the line being parsed
  std::int64_t fLine = 0;
};

}  // namespace dvcsio
