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

#include <string>
#include <vector>

#include "EventReader.h"
#include "RunInfo.h"

namespace dvcsio {

// Choices of the weighting.
struct WeightOptions {
  double minPhotonAngleDeg = 5.0; // fiducial region: real photon at least this far from the beam [deg]
  double beamPolarization = 0.0;  // longitudinal beam polarisation for the azimuthal shape, in [-1, 1]
};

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
};

// A Monte Carlo estimate of a cross-section with its statistical error [nb].
struct CrossSectionEstimate {
  double value; // [nb]
  double error; // one standard deviation [nb]
};

// The weighted sample.
struct WeightedSample {
  RunInfo run;                      // the run: trial count and settings
  WeightOptions options;            // choices used
  std::vector<EventWeight> weights; // one per event, in file order
  long long aboveCeiling;           // trials above the ceiling as the run counted them, else the
                                    // events whose model average exceeds it
  long long fiducialEvents;         // events inside the fiducial region
  CrossSectionEstimate whole;       // sum of w over the whole sampled region (not a physical total)
  CrossSectionEstimate wholePhi;    // sum of w_phi over the whole sampled region (not a physical total)
  CrossSectionEstimate fiducial;    // sum of w_phi over the events in the fiducial region
  CrossSectionEstimate fiducialFlat; // sum of w over the events in the fiducial region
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

// Whether event `index` of the sample goes into an export of `which`.
bool isExported(const WeightedSample& sample, std::size_t index, ExportedEvents which);

// The totals of an export of `which`.
ExportTotals exportTotals(const WeightedSample& sample, ExportedEvents which);

// Angle between the real photon and the beam (+z) [rad].
double photonAngleToBeam(const EventRecord& event);

// Weights of one event of a run of `trials` trials with acceptance ceiling
// `ceiling` [nb/GeV^4]; minPhotonAngle in rad.
EventWeight weighEvent(const EventRecord& event, const ModelSigma& sigma, long long trials, double ceiling,
                       double minPhotonAngle);

// Running sums of the weights of the accepted events of one estimate.
class WeightSum {
public:
  // Adds the weight of one accepted event [nb].
  void add(double weight);
  // The estimate and its error from a run of `trials` trials (at least 2).
  CrossSectionEstimate estimate(long long trials) const;

private:
  double fSum = 0.0;        // sum of weights [nb]
  double fSumSquares = 0.0; // sum of squared weights [nb^2]
};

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
