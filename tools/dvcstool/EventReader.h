#pragma once
// Reading the generator's event file: one line of 15 numbers per accepted
// event (xB, Q2, t, phiHadron, phiBeam, the momenta of the scattered electron,
// real photon and recoil proton, and the trial's generation volume).

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"

namespace dvcsio {

// Numbers on one line of the event file.
inline constexpr int kEventColumns = 15;
// Numbers on one line of an unweighted sample: column 15 is the event's
// weight factor (1, or above 1 for an event above its majorant), column 16
// its beam helicity state.
inline constexpr int kUnweightedEventColumns = 16;

// One event line of the generator.
struct EventRecord {
  double xB;                      // Bjorken x
  double Q2;                      // photon virtuality [GeV^2]
  double t;                       // squared momentum transfer to the proton, negative [GeV^2]
  double phiHadron;               // Trento azimuth of the real photon [rad]
  double phiBeam;                 // azimuth of the event about the beam [rad]
  std::array<double, 3> electron; // scattered electron momentum (px, py, pz) [GeV]
  std::array<double, 3> photon;   // real photon momentum [GeV]
  std::array<double, 3> proton;   // recoil proton momentum [GeV]
  double volume;                  // the trial's generation volume [GeV^4]; unweighted: the weight factor
  double helicity = 0;            // beam helicity state of an unweighted sample (+1, -1, 0)

  friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// The run settings that bound the values of an event line.
struct EventBounds {
  double beamEnergy; // electron beam energy [GeV]
  double targetMass; // mass of the target proton at rest [GeV]
  int columns = kEventColumns; // numbers on a line: 15, or 16 for an unweighted sample
};

// Relative allowance on the bounds of a line: twice the largest relative
// rounding (5e-6) of a number written with six significant digits, which also
// bounds the relative rounding of a momentum built from three of them.
inline constexpr double kBoundsRounding = 1e-5;

// Parses the text of an event file, lines ending in LF or CR LF; `name`
// labels the messages. Throws InputError naming the file and line for a line
// without exactly bounds.columns numbers, a beam helicity (column 16) other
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

// The lines of the file at `path` (its newline characters), counted in blocks
// without keeping the file; throws InputError when it cannot be read.
std::int64_t countLines(const std::string& path);

// Reads an event file one line at a time, so that a file of any size needs
// only a line of memory; the lines and faults are those of parseEvents.
class EventStream {
public:
  // Opens the file, whose lines are checked against `bounds`; throws
  // InputError when it cannot be opened or is a directory.
  EventStream(const std::string& path, const EventBounds& bounds);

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
