#pragma once
// The generator run: set-up, the trial loop until kEventsWanted events are
// accepted, the summary and the tear-down.

#include "EventFile.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>

// What a completed run counted.
struct RunSummary {
  std::int64_t trialCount;         // trials made, accepted or not
  std::int64_t acceptedCount;      // events written
  std::int64_t aboveCeilingCount;  // trials whose model value exceeded kSigmaCeiling
  std::int64_t notANumberCount;    // trials whose model value was not a number
};

// Runs the generator: opens the event file, constructs the model, seeds the
// random generator with kRandomSeed, makes trials until kEventsWanted are
// accepted, writing one line per event, a progress line to out after every
// kProgressInterval events and the trial total at the end. Throws
// EventFileError (after cutting the file back to whole lines) when the event
// file fails.
RunSummary runGenerator(std::ostream& out, const std::filesystem::path& eventFilePath = kEventFileName);
