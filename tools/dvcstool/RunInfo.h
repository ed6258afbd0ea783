#pragma once
// What the tool needs to know of the run that made an event file: its trial
// count and the settings the weights depend on. Read from the run record the
// generator writes beside its event file; for an event file from elsewhere,
// the settings of the generator's default run with a trial count given by
// hand.

#include <cstdint>

#include "TOstrel.h"
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dvcsio {

struct RunInfo {
  long long trials = 0;               // trials of the run, accepted or not
  double beamEnergy = 0;              // electron beam energy in the laboratory [GeV]
  double targetMass = 0;              // proton mass of the kinematics [GeV]
  double sigmaCeiling = 0;            // upper end of the acceptance draw [nb/GeV^4]
  double q2Min = 0, q2Max = 0;        // Q2 range [GeV^2]
  double w2Min = 0;                   // smallest W2 [GeV^2]
  double xBMin = 0;                   // floor of the lower xB bound
  double xBMax = 0;                   // cap of the upper xB bound
  double tFloor = 0;                  // floor of the lower t bound [GeV^2]
  double edgeMargin = 0;              // inward margin on the limits (xB; t in GeV^2)
  bool betheHeitlerOnly = false;      // the run sampled Bethe-Heitler alone
  bool dTerm = true;                  // the model's D-term was on
  TOstrelFormulas formulas = TOstrelFormulas::kExact;  // DVCS and interference formulas
  TOstrelCffModel cffModel = TOstrelCffModel::kKm15;    // Compton form factors
  std::optional<long long> aboveCeiling;  // trials above the ceiling, as the run counted them
  std::string generator;              // random generator and seed, for the outputs' provenance
  std::optional<std::uint64_t> seed;
  std::string source;                 // where the above came from, for messages

  // The unweighted mode: events with weight 1 (times their weight factor,
  // column 15) inside the run's fiducial region, 16 columns, the last the
  // beam helicity state.
  bool unweighted = false;
  double minPhotonAngleDeg = 0;       // the run's fiducial cut [deg]
  std::optional<double> beamPolarization;  // the run's beam polarisation, if it had one
  double majorantIntegral = 0;        // sum of bound x volume of the run's majorant [nb]
  long long overweight = 0;           // events above their cell's bound
  double crossSection = 0;            // the run's cross-section of its fiducial region [nb]
  double crossSectionError = 0;       // [nb]

  // Numbers on each line of the run's event file.
  int eventColumns() const;
  // "unweighted" or "weighted".
  const char* mode() const { return unweighted ? "unweighted" : "weighted"; }
  // Every setting of the record that shapes the sample (all but the event
  // file, the events wanted and the progress interval), as name and JSON
  // text: two runs can be one sample only if these agree.
  std::vector<std::pair<std::string, std::string>> sampleSettings;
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

// Parses a run record's text; `name` labels the messages. Throws InputError
// when it is not a record of a completed run of a known layout, or when the
// event file it describes (eventLines lines, eventBytes bytes) is not the one
// given.
RunInfo parseRunRecord(const std::string& text, const std::string& name, std::int64_t eventLines,
                       std::uintmax_t eventBytes);

// Reads and parses the record at `path`; also throws InputError when it
// cannot be read.
RunInfo readRunRecord(const std::string& path, std::int64_t eventLines, std::uintmax_t eventBytes);

}  // namespace dvcsio
