#pragma once
// The generator run: set-up, the trial loop until the wanted number of events
// is accepted, and the tear-down.

#include "EventFile.h"
#include "RunControl.h"
#include "RunRecord.h"
#include "RunSettings.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>

namespace dvcsgen {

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

// Runs the generator with the settings: calls control.start, empties the
// event file, constructs the model, makes trials until eventsWanted are
// accepted, writing one line per event and a progress line " i: <events> N:
// <trials>" to out after every progressInterval events. The summary line is
// the caller's. Stops early, returning kInterrupted, once control.stop is
// set: `summary` then counts up to and including the last event's trial.
// `summary` holds the counts at the end, and also when the run throws:
// EventFileError (the file cut back to whole lines), ProgressOutputError,
// RunCannotFinishError, RandomCycleError, or whatever the model throws.
RunEnd runGenerator(const RunSettings& settings, EventFile& eventFile, std::ostream& out, RunSummary& summary,
                    const RunControl& control = {});

}  // namespace dvcsgen
