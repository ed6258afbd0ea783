#pragma once
// The generator run: set-up, the trial loop until the wanted number of events
// is accepted, and the tear-down.

#include "EventFile.h"
#include "RunSettings.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>

namespace dvcsgen {

// What a run counted.
struct RunSummary {
  std::int64_t trialCount = 0;         // trials made, accepted or not
  std::int64_t acceptedCount = 0;      // events written
  std::int64_t aboveCeilingCount = 0;  // trials whose model value exceeded the ceiling
  std::int64_t notANumberCount = 0;    // trials whose model value was not a number
  std::int64_t eventLines = 0;         // complete lines in the event file
  std::uintmax_t eventBytes = 0;       // bytes of those lines
};

// The stream of the progress lines failed; what() gives the system's reason.
class ProgressOutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Runs the generator with the settings: opens (truncates) the event file,
// constructs the model, makes trials until eventsWanted are accepted, writing
// one line per event and a progress line " i: <events> N: <trials>" to out
// after every progressInterval events. The summary line is the caller's.
// `summary` holds the counts at the end, and also when the run throws:
// EventFileError (the file cut back to whole lines), ProgressOutputError, or
// whatever the model throws.
void runGenerator(const RunSettings& settings, std::ostream& out, RunSummary& summary);

}  // namespace dvcsgen
