#pragma once
// The run record: a small JSON file beside the event file that says what a run
// was made with (version, every setting, generator and seed), what it counted
// and how it ended, with the checksum of its event file and a digest of its own
// content, so that a sample changed after its run is recognised. The
// generator writes it when the run starts and again when it ends, each time
// to a temporary file that is then renamed over it, so that the record is
// always whole and a killed run leaves an honest "running"; the tools read it
// back into the same values.

#include "RunSettings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dvcsgen {

// Version of the record's layout; readers refuse others. 3: every setting in
// every record, the event file's checksum and the record's own digest; 4:
// the beam lepton, so that no reader of an older layout takes a positron
// run for an electron one.
inline constexpr int kRunRecordFormatVersion = 5;
// The record's "format" and "program".
inline constexpr const char* kRunRecordFormat = "dvcsgen run record";
inline constexpr const char* kProgramName = "dvcsgen";

// The record of the event file at `eventFile`: its path with ".json" appended.
std::filesystem::path runRecordPath(const std::filesystem::path& eventFile);

// A record that cannot be written or read; what() names the file and the reason.
class RunRecordError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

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
  std::int64_t targetSpinPlus = 0;     // events of target spin state +1 (a polarised target)
  std::int64_t targetSpinMinus = 0;    // and -1
  std::string majorantKey;             // the majorant's key (majorantKey of the settings)
  // XXH3-128 of the majorant's table (majorantTableText), so that two runs
  // of one majorant are recognised as such.
  std::string majorantChecksum;
  // A radiative run: each ISR band's part of majorantIntegral, its cells'
  // sum of bound x volume, in the order of kIsrBandEdges [nb]; empty in a
  // Born run.
  std::vector<double> bandIntegrals;

  friend bool operator==(const UnweightedResult&, const UnweightedResult&) = default;
};

// What the radiative corrections add to the counts of a run: their draws
// over all trials (the sampler weights' means must be 1 within errors).
struct RadiativeResult {
  // Upper end of the acceptance draw (radiativeCeiling) [nb/GeV^4]; 0 in
  // the unweighted mode, whose bounds are its majorant's.
  double ceiling = 0;
  std::int64_t unphysicalTrials = 0;  // trials of weight 0: the vertex unphysical at E^ = z1 E, or no t range in the box
  std::int64_t isrPhotons = 0;        // events with an ISR photon above omega_min
  std::int64_t fsrPhotons = 0;        // events with an FSR photon above omega_min
  // Sum over the trials of the ISR sampler weight w1; in the unweighted
  // mode, whose points are drawn with the density bound / integral of their
  // cell, of w1 x integral / bound, which has the same mean 1.
  double w1Sum = 0;
  double w3Sum = 0;                   // and of the FSR weight w3 (u3 is uniform in both modes)
  // Sum over the trials of w1 w3 (1 + delta_K) (0 if unphysical), and of
  // its square: weighted mode only (0 in the unweighted one).
  double factorSum = 0;
  double factorSquares = 0;
  double largestCeilingRatio = 0;     // largest sigma_RC / ceiling over the trials (above 1: some exceeded it)

  friend bool operator==(const RadiativeResult&, const RadiativeResult&) = default;
};

// What a run counted.
struct RunSummary {
  std::int64_t trialCount = 0;         // trials made, accepted or not
  std::int64_t acceptedCount = 0;      // events written
  std::int64_t aboveCeilingCount = 0;  // trials whose model value exceeded the ceiling
  std::int64_t notANumberCount = 0;    // trials whose model value was not a number
  std::int64_t eventLines = 0;         // complete lines in the event file
  std::uint64_t eventBytes = 0;        // bytes of those lines
  std::string eventChecksum;           // XXH3-128 of those bytes (Checksum::hex)
  std::optional<UnweightedResult> unweighted;  // the unweighted mode's figures
  std::optional<RadiativeResult> radiative;    // the radiative corrections' figures

  friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

// How a run stands. An interrupted run was stopped by a signal: its counts
// end at the trial of its last event, so that its events are a sample of
// those trials.
enum class RunState { kRunning, kCompleted, kFailed, kInterrupted };
inline constexpr RunState kRunStates[] = {RunState::kRunning, RunState::kCompleted, RunState::kFailed,
                                          RunState::kInterrupted};
// "running", "completed", "failed", "interrupted".
const char* name(RunState state);

// Everything a record holds.
struct RunRecordContent {
  std::string version;              // the program's version and the revision it was built from
  RunState state = RunState::kRunning;
  std::string reason;               // why the run failed or was interrupted (those only)
  RunSettings settings;             // every setting, the generator and seed among them
  std::string startTime;            // ISO 8601, UTC
  std::string endTime;              // ISO 8601, UTC; empty while running
  std::optional<RunSummary> summary;  // the counts, once the run has ended
};

// The record's JSON text, its digest last.
std::string recordText(const RunRecordContent& content);

// A record's JSON text with its digest set to match its content, laid out as
// recordText lays it out. The digest recognises a record changed by hand or
// by accident; it is no signature, and this is how a record made by other
// means (a conversion, a test) gets one.
std::string sealRecord(std::string_view json);

// The content of a record's text; `name` labels the messages. Throws
// RunRecordError when the text is not a record of this layout, when its
// digest does not match its content (the record was edited), when a field is
// missing or of the wrong kind (an integer that is not an exact integer in
// range, a choice of an unknown name), or when its settings could not have
// made a run.
RunRecordContent parseRunRecord(std::string_view text, const std::string& name);

// Reads and parses the record at `path`; also throws RunRecordError, with
// the system's reason, when it cannot be read.
RunRecordContent readRunRecord(const std::filesystem::path& path);

// Every setting under its record key with its value as the record writes it
// (JSON, a string without its quotes), in the record's order; the generator
// and the seed, which stand apart in the record, are not among them.
std::vector<std::pair<std::string, std::string>> settingsText(const RunSettings& s);

// The settings that shape an unweighted run's majorant, every setting but
// those of where its events go and how many, the vertex cell, the weighted
// mode's draws (azimuth span, ceiling), the direction of a polarised
// target's spin (the pre-scan bounds every direction) and the majorant's
// file; the pre-scan's seed (scanSeed) in place of the run's. As canonical
// JSON (sorted keys, no spaces).
std::string majorantSettingsText(const RunSettings& s);
// The majorant's key: XXH3-128 of majorantSettingsText (Checksum::hex), the
// same for every run that makes the same majorant.
std::string majorantKey(const RunSettings& s);
// The first setting in which majorantSettingsText `stored` (of a majorant
// file) and that of `s` differ, as "key (a and b)", or nothing.
std::optional<std::string> majorantSettingsDifference(std::string_view stored, const RunSettings& s);
// Record keys of the settings majorantSettingsText leaves out.
const std::vector<std::string>& settingsBesideTheMajorant();

// The first setting that shapes a sample in which two runs differ, as "key
// (a and b)" with the record's key and values, or nothing. Where a run wrote
// its events and how many (the event file, the events wanted, the progress
// interval), its random stream (generator and seed) and its majorant (its
// seed and file: each run's events carry its own majorant's integral) are
// not compared: runs that differ only in these may be one sample.
std::optional<std::string> sampleDifference(const RunSettings& a, const RunSettings& b);

// Writes a run's record at runRecordPath(settings.eventFile) as the run goes.
class RunRecord {
public:
  // Remembers the settings (which must outlive the record), the program's
  // version and the start time; writes nothing yet.
  RunRecord(const RunSettings& settings, std::string version);

  const std::filesystem::path& path() const { return fPath; }

  // State "running", no counts. Throws RunRecordError.
  void writeRunning();
  // State "completed" with the counts and the end time. Throws RunRecordError.
  void writeCompleted(const RunSummary& summary);
  // State "failed" with the reason, the counts so far and the end time.
  void writeFailed(const RunSummary& summary, const std::string& reason);
  // State "interrupted" by signal `signal`, with the counts up to the last
  // event's trial and the end time. Throws RunRecordError.
  void writeInterrupted(const RunSummary& summary, int signal);

private:
  void write(RunState state, const RunSummary* summary, const std::string& reason);

  const RunSettings& fSettings;
  std::string fVersion;
  std::string fStartTime;
  std::filesystem::path fPath;
};

// Now as ISO 8601 in UTC to the second, "2026-12-18T18:30:00Z".
std::string utcNow();

}  // namespace dvcsgen
