#pragma once
// Reading the generator's event file: one line of 15 numbers per accepted
// event (xB, Q2, t, phiHadron, phiBeam, the momenta of the scattered electron,
// real photon and recoil proton, and the trial's generation volume).

#include <array>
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

// Parses the text of an event file, lines ending in LF or CR LF, each of
// `columns` numbers (15, or 16 for an unweighted sample); `name` labels the
// messages. Throws
// InputError for a line without exactly 15 numbers, a field that is not a
// finite number, a generation volume that is not positive, a last line
// without its newline, or a text without any event.
std::vector<EventRecord> parseEvents(std::string_view text, const std::string& name,
                                     int columns = kEventColumns);

// Reads and parses the event file at `path`; throws InputError also when the
// file cannot be opened or read, with the system's reason.
std::vector<EventRecord> readEventFile(const std::string& path, int columns = kEventColumns);

// Reads the whole file at `path`; throws InputError with the system's reason.
std::string readTextFile(const std::string& path);

}  // namespace dvcsio
