#pragma once
// The generator run: set-up, the trial loop until the wanted number of events
// is accepted, and the tear-down.

#include "EventFile.h"
#include "RunSettings.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>

namespace dvcsgen {

// What the unweighted mode adds to the counts of a run.
struct UnweightedResult {
  double prescanSeconds = 0;           // wall time of the majorant's pre-scan [s]
  std::int64_t scanPoints = 0;         // points the pre-scan evaluated
  std::int64_t cells = 0;              // cells of the majorant
  double majorantIntegral = 0;         // sum over cells of bound x volume [nb]
  double scanEstimate = 0;             // the pre-scan's estimate of the cross-section [nb]
  double closestPhotonElectronDeg = 0; // smallest photon - scattered-electron angle the pre-scan met [deg]
  std::int64_t outsideFiducial = 0;    // trials outside the fiducial region (the model not called)
  std::int64_t overweightCount = 0;    // events whose cross-section exceeded their cell's bound
  double largestOverweight = 0;        // largest cross-section / bound among them
  double weightSum = 0;                // sum of the events' weight factors (1, or cross-section / bound)
  double weightSquares = 0;            // sum of their squares
  double crossSection = 0;             // majorantIntegral x weightSum / trials [nb]
  double crossSectionError = 0;        // its statistical error, one standard deviation [nb]
  std::int64_t helicityPlus = 0;       // events of beam helicity state +1
  std::int64_t helicityMinus = 0;      // and -1
};

// What a run counted.
struct RunSummary {
  std::int64_t trialCount = 0;         // trials made, accepted or not
  std::int64_t acceptedCount = 0;      // events written
  std::int64_t aboveCeilingCount = 0;  // trials whose model value exceeded the ceiling
  std::int64_t notANumberCount = 0;    // trials whose model value was not a number
  std::int64_t eventLines = 0;         // complete lines in the event file
  std::uintmax_t eventBytes = 0;       // bytes of those lines
  std::optional<UnweightedResult> unweighted;  // the unweighted mode's figures
};

// The stream of the progress lines failed; what() gives the system's reason.
class ProgressOutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes the progress line " i: <events> N: <trials>" and flushes it; throws
// ProgressOutputError when the stream fails.
void writeProgressLine(std::ostream& out, std::int64_t events, std::int64_t trials);

// Throws ProgressOutputError, with the system's reason, when `out` has failed.
void requireWritten(std::ostream& out);

// Runs the generator with the settings: opens (truncates) the event file,
// constructs the model, makes trials until eventsWanted are accepted, writing
// one line per event and a progress line " i: <events> N: <trials>" to out
// after every progressInterval events. The summary line is the caller's.
// `summary` holds the counts at the end, and also when the run throws:
// EventFileError (the file cut back to whole lines), ProgressOutputError, or
// whatever the model throws.
void runGenerator(const RunSettings& settings, std::ostream& out, RunSummary& summary);

}  // namespace dvcsgen
