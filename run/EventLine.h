#pragma once
// The event line: one text line per accepted event, the numbers in the output
// stream's default notation (six significant digits), single-space separated.
// Written by the generator, read by the tools; its columns are defined here
// only.

#include "RunSettings.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace dvcsgen {

// The layouts of an event line.
enum class EventLayout {
  kWeighted,    // 15 numbers, the last the trial's generation volume
  kUnweighted,  // 16 numbers, the last two the weight factor and the beam helicity state
  // 17 numbers: columns 1-5 the vertex variables as drawn, 6-14 the observed
  // e' (after FSR), gamma and p', 15 the trial's volume in the vertex box,
  // 16 and 17 the drawn 1 - z1 (ISR) and 1 - z3 (FSR).
  kRadiative,
  // 17 numbers: the unweighted line of a polarised target, the target spin
  // state after the beam helicity.
  kUnweightedTargetSpin,
  // 18 numbers: the unweighted line of a radiative run, columns 1-14 as in
  // kRadiative, 15 and 16 the weight factor and the beam helicity state, 17
  // and 18 the drawn 1 - z1 (ISR) and 1 - z3 (FSR).
  kUnweightedRadiative,
};

// Numbers on a line of each layout.
inline constexpr int kEventColumns = 15;
inline constexpr int kUnweightedEventColumns = 16;
inline constexpr int kRadiativeEventColumns = 17;
inline constexpr int kTargetSpinEventColumns = 17;
inline constexpr int kUnweightedRadiativeEventColumns = 18;
// The most numbers a line of any layout has.
inline constexpr int kMostEventColumns = 18;
inline constexpr int columnCount(EventLayout layout) {
  switch (layout) {
    case EventLayout::kWeighted: break;
    case EventLayout::kUnweighted: return kUnweightedEventColumns;
    case EventLayout::kRadiative: return kRadiativeEventColumns;
    case EventLayout::kUnweightedTargetSpin: return kTargetSpinEventColumns;
    case EventLayout::kUnweightedRadiative: return kUnweightedRadiativeEventColumns;
  }
  return kEventColumns;
}
// Whether a layout carries the beam helicity (and the weight factor).
inline constexpr bool isUnweighted(EventLayout layout) {
  return layout == EventLayout::kUnweighted || layout == EventLayout::kUnweightedTargetSpin ||
         layout == EventLayout::kUnweightedRadiative;
}
// Whether a layout carries the drawn 1 - z1 and 1 - z3 (its columns 1-5 the
// vertex, its momenta the observed particles).
inline constexpr bool isRadiative(EventLayout layout) {
  return layout == EventLayout::kRadiative || layout == EventLayout::kUnweightedRadiative;
}

// The layout of a run's event file: an unweighted run on a polarised target
// tags each event with its target spin state.
inline EventLayout eventLayout(const RunSettings& s) {
  if (s.radiative) return s.unweighted ? EventLayout::kUnweightedRadiative : EventLayout::kRadiative;
  if (!s.unweighted) return EventLayout::kWeighted;
  return s.targetPolarization ? EventLayout::kUnweightedTargetSpin : EventLayout::kUnweighted;
}

// The names of a layout's columns, in order, with their units, as the run
// record lists them.
std::span<const char* const> columnNames(EventLayout layout);

// One event line.
struct EventRecord {
  double xB;                       // Bjorken x
  double Q2;                       // photon virtuality [GeV^2]
  double t;                        // squared momentum transfer to the proton, negative [GeV^2]
  double phiHadron;                // Trento azimuth of the real photon [rad]
  double phiBeam;                  // azimuth of the event about the beam [rad]
  std::array<double, 3> electron;  // scattered electron momentum (px, py, pz) [GeV]
  std::array<double, 3> photon;    // real photon momentum [GeV]
  std::array<double, 3> proton;    // recoil proton momentum [GeV]
  // Column 15: the trial's generation volume [GeV^4]; in the unweighted layout
  // the event's weight factor (1, or cross-section / bound above 1 for an
  // event above its cell's bound).
  double volume;
  double helicity = 0;  // column 16 of the unweighted layout: beam helicity state +1, -1, or 0 unpolarised
  double oneMinusZ1 = 0;  // the drawn ISR 1 - z1: column 16 of kRadiative, 17 of kUnweightedRadiative
  double oneMinusZ3 = 0;  // the drawn FSR 1 - z3: column 17 of kRadiative, 18 of kUnweightedRadiative
  // Column 17 of kUnweightedTargetSpin: the target spin state tau = +1 (spin
  // along the run's target direction) or -1; 0 on an unpolarised target.
  double targetSpin = 0;

  friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// Angle between the real photon and the beam (+z) [rad].
double photonAngleToBeam(const EventRecord& event);
// Angle between the real photon and the scattered electron [rad].
double photonElectronAngle(const EventRecord& event);

// The fiducial region: the real photon at least minPhotonAngle from the beam
// and minPhotonElectronAngle from the scattered electron [rad]. The generator
// (counting events for a LUND file) and the tools (weighing) judge an event
// line by it alike.
struct FiducialCut {
  double minPhotonAngle;
  double minPhotonElectronAngle;
};
bool isFiducial(const EventRecord& event, const FiducialCut& cut);
// The cut of a run's settings.
FiducialCut fiducialCut(const RunSettings& s);

// v in the output stream's default notation (general, six significant digits)
// appended to `out`: "0.0001", "1e-05", "999999", "1e+06", "-0", "inf", "nan".
void appendGeneral(std::string& out, double v);

// Appends the event's line, its newline included, in the given layout.
void appendEventLine(std::string& out, const EventRecord& e, EventLayout layout);

// What is wrong with a line that does not parse.
struct LineFault {
  enum Kind {
    kNone,            // the line parsed
    kFieldCount,      // not the layout's number of fields
    kNotANumber,      // a field that is not a number as a whole
    kOutOfRange,      // a number beyond the range of double precision
    kNotFinite,       // inf or nan
    kBadHelicity,     // a beam helicity other than 1, -1 and 0
    kBadTargetSpin,   // a target spin state other than 1 and -1
  };
  Kind kind = kNone;
  int column = 0;  // the column at fault, from 1 (kFieldCount: the fields found)
  std::string_view field;  // its text

  explicit operator bool() const { return kind != kNone; }
};

// Parses a line without its line end (fields separated by blanks and tabs)
// into `e`; returns the first fault, building no text. Every number must be
// finite; the helicity of the unweighted layouts one of 1, -1 and 0, the
// target spin state one of 1 and -1.
LineFault parseEventLine(std::string_view line, EventLayout layout, EventRecord& e);

}  // namespace dvcsgen
