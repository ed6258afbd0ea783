#pragma once
// What the tool knows of the run that made an event file: its settings and
// its counts, read from the run record the generator writes beside its event
// file; for an event file from elsewhere, the settings of the generator's
// default run with a trial count given by hand.

#include <cstdint>
#include <optional>
#include <string>

#include "EventLine.h"
#include "RunRecord.h"
#include "RunSettings.h"

namespace dvcsio {

struct RunInfo {
  dvcsgen::RunSettings settings;  // the run's settings, generator and seed included
  // What the run counted. In the figures of a merged sample, trialCount is
  // the sum over its runs (N_total).
  dvcsgen::RunSummary counts;
  std::string version;            // of the program that made the run ("" when assumed)
  // No record: the default run's settings are assumed, and of the counts
  // only the trial count is known.
  bool assumed = false;
  std::string source;             // where the above came from, for messages
  // What the user should know of how the run is taken (an interrupted run,
  // settings assumed), or "".
  std::string note;

  // The layout of the run's event lines.
  dvcsgen::EventLayout layout() const { return dvcsgen::eventLayout(settings); }
  // "unweighted" or "weighted".
  const char* mode() const { return dvcsgen::modeName(settings); }
  // Trials above the ceiling (an unweighted run: events above their bound)
  // as the run counted them; nothing when no record says.
  std::optional<long long> aboveCeiling() const;
  // The generator and seed, "philox with seed 1"; "-" for each when assumed.
  std::string generatorName() const;
  std::string seedName() const;
};

// Throws InputError unless the two runs are of one mode: an unweighted
// sample's events carry a common weight, a weighted one's each its own, and
// the two do not add up to one sample.
void requireSameMode(const RunInfo& a, const RunInfo& b);

// The settings of the generator run with no arguments, with `trials` trials
// from a saved log or the command line.
RunInfo defaultRunInfo(long long trials, std::string source);

// The record beside an event file: its path with ".json" appended.
std::string runRecordPath(const std::string& eventFile);

// The run of a record's text; `name` labels the messages. Throws InputError
// when it is not the record of a completed or interrupted run of this layout (or its
// content does not match its digest: it was changed after the run).
RunInfo parseRunRecord(const std::string& text, const std::string& name);

// Reads and parses the record at `path`; also throws InputError when it
// cannot be read.
RunInfo readRunRecord(const std::string& path);

}  // namespace dvcsio
