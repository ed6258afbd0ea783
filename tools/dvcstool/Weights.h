#pragma once
// Event weights and cross-sections of a generated sample.
//
// A trial is drawn with density 1/volume over the box (Q2, xB, t, phiHadron)
// and kept with probability min(sigmaAverage / ceiling, 1), where
// sigmaAverage is the model's azimuthal average at (xB, Q2, t). An accepted
// event therefore carries w = volume * max(ceiling, sigmaAverage) /
// trials [nb]: the sum of w over the sample estimates the cross-section of the
// whole sampled region without bias, also where sigmaAverage exceeds the
// ceiling. The generator draws phiHadron flat; w_phi = w * sigma(phi) /
// sigmaAverage restores the azimuthal shape and must be used for anything that
// depends on the azimuth.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Defaults.h"
#include "EventReader.h"
#include "RunInfo.h"
#include "TOstrel.h"

namespace dvcsio {

// Choices of the weighting.
struct WeightOptions {
  double minPhotonAngleDeg = dvcsgen::kMinPhotonAngleDeg; // fiducial region: real photon at least this far from the beam [deg]
  double beamPolarization = 0.0;  // longitudinal beam polarisation for the azimuthal shape, in [-1, 1]
  // Exclusivity cuts of the fiducial region, on the observed particles with
  // the nominal beam: the lab missing energy E + M - E_e' - E_gamma - E_p'
  // [GeV], and the excess of the e' gamma X missing mass squared over the
  // proton's, (k + P - e' - gamma)^2 - M^2 [GeV^2]; none without.
  std::optional<double> maxMissingEnergy;
  std::optional<double> maxMissingMass2;
  // Fiducial region: real photon at least this far from the scattered electron [deg].
  double minPhotonElectronAngleDeg = dvcsgen::kMinPhotonElectronAngleDeg;
};

// The observed kinematics of an event, from its momenta and the nominal beam
// energy [GeV] and target mass [GeV]: never from columns 1-3, which hold the
// vertex of a radiative event.
struct ObservedKinematics {
  double Q2;             // from the electron [GeV^2]
  double xB;             // from the electron
  double W2;             // from the electron [GeV^2]
  double t;              // from the proton, 2 M (M - E_p') [GeV^2]
  double missingEnergy;  // E + M - E_e' - E_gamma - E_p' [GeV]
  double missingMass2;   // (k + P - e' - gamma)^2 - M^2 [GeV^2]
};
ObservedKinematics observedKinematics(const EventRecord& event, double beamEnergy, double targetMass);

// The model's cross-sections at one event [nb/GeV^4].
struct ModelSigma {
  double average; // azimuthal average at (xB, Q2, t)
  double atPhi;   // at the event's phiHadron and the chosen beam polarisation
};

// Weights of one event.
struct EventWeight {
  double w;          // weight with the flat azimuth of the generator [nb]
  double wPhi;       // weight with the model's azimuthal shape [nb]
  bool aboveCeiling; // the model's average exceeds the acceptance ceiling
  bool fiducial;     // the real photon lies inside the fiducial region
  // A weighted run on a polarised target: w_phi of target spin state -1 (wPhi
  // is that of +1) [nb]; 0 otherwise.
  double wPhiMinus;
};

// A Monte Carlo estimate of a cross-section with its statistical error [nb].
struct CrossSectionEstimate {
  double value; // [nb]
  double error; // one standard deviation [nb]
};

// One run of a sample: its event file, what its record says, and its events.
struct SampleRun {
  std::string eventFile; // path of the event file
  RunInfo run;           // its trial count and settings
  long long events = 0;  // events (lines) in the event file
  long long fiducialEvents = 0; // of them inside the fiducial region, once the sample is weighed
  // Byte offsets of its pieces of kPieceLines lines (FileScan); empty: the
  // file is read as one piece.
  std::vector<std::uint64_t> pieceStarts;
};

// The figures of a sample, of one run or of several merged into one: all
// that its outputs carry besides the events.
struct SampleFigures {
  RunInfo run;                   // settings of the runs; trials summed over them (N_total)
  WeightOptions options;         // choices used
  std::vector<SampleRun> runs;   // the runs, in the order their events are numbered
  long long events = 0;          // events of all runs
  long long aboveCeiling = 0;    // trials above the ceiling as the runs counted them, else the
                                 // events whose model average exceeds it
  long long fiducialEvents = 0;  // events inside the fiducial region
  CrossSectionEstimate whole{};  // sum of w over the whole sampled region (not a physical total)
  CrossSectionEstimate wholePhi{}; // sum of w_phi over the whole sampled region (not a physical total)
  CrossSectionEstimate fiducial{}; // sum of w_phi over the events in the fiducial region
  CrossSectionEstimate fiducialFlat{}; // sum of w over the events in the fiducial region
};

// A sample held in memory with the weights of its events.
struct WeightedSample : SampleFigures {
  std::vector<EventWeight> weights; // one per event, in file order
};

// Which events an export holds.
enum class ExportedEvents {
  kFiducial, // only those inside the fiducial region (the default)
  kAll,      // every event of the file
};

// What an export writes beside its events: how many there are and the
// cross-sections their weights sum to, for w_phi and for w.
struct ExportTotals {
  long long events;          // events written
  CrossSectionEstimate wPhi; // sum of w_phi over them [nb]
  CrossSectionEstimate w;    // sum of w over them [nb]
};

// Whether an event of these weights goes into an export of `which`.
bool isExported(const EventWeight& weight, ExportedEvents which);

// The totals of an export of `which` of the whole sample: what each of its
// outputs carries, also when the sample is written one output per run.
ExportTotals exportTotals(const SampleFigures& sample, ExportedEvents which);

// The angles of an event line and the fiducial region (EventLine.h).
using dvcsgen::FiducialCut;
using dvcsgen::isFiducial;
using dvcsgen::photonAngleToBeam;
using dvcsgen::photonElectronAngle;

// Weights of one event of a run of `trials` trials with acceptance ceiling
// `ceiling` [nb/GeV^4].
EventWeight weighEvent(const EventRecord& event, const ModelSigma& sigma, long long trials, double ceiling,
                       const FiducialCut& cut);

// Running sums of the weights of the accepted events of one estimate.
class WeightSum {
public:
  // Adds the weight of one accepted event [nb].
  void add(double weight);
  // Adds the sums of other events.
  void add(const WeightSum& other);
  // Both sums are finite.
  bool finite() const;
  // The estimate and its error from a run of `trials` trials (at least 2).
  CrossSectionEstimate estimate(long long trials) const;

private:
  double fSum = 0.0;        // sum of weights [nb]
  double fSumSquares = 0.0; // sum of squared weights [nb^2]
};

// The sums of the weights of a set of events: those a sample's figures need.
struct WeightSums {
  WeightSum whole;                 // w, all events
  WeightSum wholePhi;              // w_phi, all events
  WeightSum fiducial;              // w_phi, events inside the fiducial region
  WeightSum fiducialFlat;          // w, events inside the fiducial region
  long long fiducialEvents = 0;    // events inside the fiducial region
  long long modelAboveCeiling = 0; // events whose model average exceeds the ceiling

  // Adds one event.
  void add(const EventWeight& weight);
  // Adds the sums of other events.
  void add(const WeightSums& other);
};

// Sets the cross-sections and the fiducial count of `sample` from the sums of
// all its events, with its (summed) trial count. Throws InputError naming
// `name` when the sums overflow (events not made by this generator).
void setEstimates(SampleFigures& sample, const WeightSums& sums, const std::string& name);

// Weighs events one at a time with the model of a run's settings; the model
// is not shared, so each thread needs one of its own.
class EventWeigher {
public:
  // Weights for a sample of `trials` trials in all (N_total) with the
  // settings of `run`. Throws InputError when the options or the trial count
  // are invalid.
  EventWeigher(const RunInfo& run, long long trials, const WeightOptions& options);

  // The weights of one event; `name` and `line` place it in messages. Throws
  // InputError when the model has no positive finite average there, or when
  // the squares of the weights overflow (a file not made by this generator).
  EventWeight weigh(const EventRecord& event, const std::string& name, long long line);

  // An unweighted sample: the events that follow are those of `run`, one of
  // the sample's runs, and weigh majorantIntegral(run) / N_total times their
  // weight factor (column 15). Each trial of run k then contributes
  // M_k * factor / N_total if accepted: the sum over all events estimates
  // the cross-section without bias, also when the runs' majorants (built
  // from a pre-scan of each run's own random stream) differ. No effect on a
  // weighted sample.
  void useRun(const RunInfo& run);

private:
  // Whether the event's observed point lies inside the fiducial region of a
  // radiative sample: the Born box of the run's settings on the observed
  // variables, and the exclusivity cuts.
  bool observedInside(const EventRecord& e) const;
  // sigma_RC = sigma_Born(E^) x w1 w3 (1 + delta_K) of a radiative event,
  // the average and at its azimuth [nb/GeV^4].
  ModelSigma radiativeSigma(const EventRecord& e);

  dvcsgen::RunSettings fSettings;  // the run's (the first run's of a merged sample)
  WeightOptions fOptions;
  TOstrel fModel;
  int fSampled;          // element of the model's output that the run sampled
  long long fTrials;     // N_total
  double fCeiling;       // [nb/GeV^4]
  FiducialCut fCut;      // [rad]
  double fPolarization;  // beam polarisation of w_phi
  bool fUnweighted;      // the runs are unweighted samples
  bool fOwnCut;          // unweighted: the fiducial cut is the runs' own, every event is inside
  // A weighted run on a polarised target: the laboratory spins of its two
  // target spin states, whose cross-sections give w_phi and wPhiMinus.
  bool fPolarisedTarget;
  TOstrelTargetSpin fSpinPlus, fSpinMinus;
  double fScale = 0;     // unweighted: majorant integral of the current run / N_total [nb]
};

// Throws InputError naming the run when the events it holds are more than the
// trials.
void checkEventsFitTrials(long long events, long long trials, const std::string& name);

// Weighs every event with the model; throws InputError when the model has no
// positive finite average at an event or the weights overflow the sums (a
// file not made by this generator), or when the options or the trial count
// are invalid.
WeightedSample weighSample(const std::vector<EventRecord>& events, const RunInfo& run,
                           const WeightOptions& options, const std::string& name);
// The same for a sample of the generator's default settings and `trials` trials.
WeightedSample weighSample(const std::vector<EventRecord>& events, long long trials,
                           const WeightOptions& options, const std::string& name);

}  // namespace dvcsio
