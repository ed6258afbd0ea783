/*
 * Turns a run record into a RunInfo, or makes one from default settings and a given trial count
 * when there is no record. Both record readers pass through runOf, which decides from the run's
 * state whether its events count as a sample, and both turn the parser's RunRecordError into
 * InputError. A RunInfo marked as assumed gives no above-ceiling count and "-" for generator and
 * seed, so that defaults are not shown as recorded facts.
 */
#include "RunInfo.h"

#include "Errors.h"

#include <cmath>

namespace dvcsio {

RunInfo defaultRunInfo(long long trials, std::string source) {
  RunInfo run;
  run.counts.trialCount = trials;
  run.assumed = true;
  run.source = std::move(source);
  run.note = "no run record: the settings of the generator's run with no arguments are assumed:";
  for (const auto& [key, value] : dvcsgen::settingsText(run.settings))
    if (key != "event_file") run.note += " " + key + " " + value + ",";
  // The loop ends each setting with a comma; the last one becomes the semicolon that joins the
  // closing remark.
  run.note.back() = ';';
  run.note += " --trials and --log are right only for events made with these";
  return run;
}

std::optional<long long> RunInfo::aboveCeiling() const {
  // Without a record the counts other than the trials are unknown, and returning them would pass a
  // default off as a measured number.
  if (assumed) return std::nullopt;
  return counts.unweighted ? counts.unweighted->overweightCount : counts.aboveCeilingCount;
}

std::string RunInfo::generatorName() const { return assumed ? "-" : dvcsgen::name(settings.generator); }

std::string RunInfo::seedName() const { return assumed ? "-" : std::to_string(settings.seed); }

// Compares the mode alone; runs that differ in other settings pass here.
void requireSameMode(const RunInfo& a, const RunInfo& b) {
  if (a.settings.unweighted != b.settings.unweighted)
    throw InputError(a.source + " is a " + a.mode() + " sample and " + b.source + " a " + b.mode() +
                     " one: their events cannot be put together into one sample");
}

std::string runRecordPath(const std::string& eventFile) { return dvcsgen::runRecordPath(eventFile).string(); }

namespace {

// Accepts completed and interrupted runs and throws for every other state. The record must carry a
// summary in the two accepted states, and an unweighted run's summary its unweighted counts,
// because both are dereferenced here.
RunInfo runOf(dvcsgen::RunRecordContent record, const std::string& name) {
  RunInfo run;
  if (record.state == dvcsgen::RunState::kInterrupted) {
    // The record counts the trials up to the last written event: its events
    // are a sample of those trials, as a shorter run's would be.
    run.note = name + ": the run was interrupted (" + record.reason + "); its " +
               std::to_string(record.summary->acceptedCount) + " events are taken as a sample of its " +
               std::to_string(record.summary->trialCount) + " trials";
  } else if (record.state != dvcsgen::RunState::kCompleted) {
    std::string why = name + ": the run is '" + dvcsgen::name(record.state) + "', not completed";
    if (record.state == dvcsgen::RunState::kFailed) why += " (" + record.reason + ")";
    else if (record.state == dvcsgen::RunState::kRunning)
      why += " (still running, or killed: a killed run's record holds no trial count, so its events are no "
             "sample; a run stopped by SIGINT, SIGTERM or SIGHUP records one)";
    throw InputError(why + ": its events are not a sample");
  }
  // The moves come after the notes and messages above, which still read the record's reason and
  // counts.
  run.settings = std::move(record.settings);
  run.counts = std::move(*record.summary);
  run.version = std::move(record.version);
  run.source = name;
  if (run.settings.unweighted) {
    // The integral scales the weight of every event of an unweighted run, so a bad value would
    // spoil the whole sample. The test is written as a negated condition so that NaN, which fails
    // every comparison, is rejected along with zero, negative and infinite values.
    const double integral = run.counts.unweighted->majorantIntegral;
    if (!(integral > 0.0 && std::isfinite(integral)))
      throw InputError(name + ": the majorant's integral must be positive and finite");
  }
  return run;
}

}  // namespace

RunInfo parseRunRecord(const std::string& text, const std::string& name) {
  try {
    return runOf(dvcsgen::parseRunRecord(text, name), name);
  } catch (const dvcsgen::RunRecordError& e) {
    throw InputError(e.what());
  }
}

RunInfo readRunRecord(const std::string& path) {
  try {
    // The path itself serves as the run's source, so later messages name the record file.
    return runOf(dvcsgen::readRunRecord(path), path);
  } catch (const dvcsgen::RunRecordError& e) {
    throw InputError(e.what());
  }
}

}  // namespace dvcsio
