#include "Weights.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "Constants.h"
#include "WeightsReport.h"
#include "TOstrel.h"

namespace dvcsio {

double photonAngleToBeam(const EventRecord& event) {
  const auto& p = event.photon;
  return std::atan2(std::hypot(p[0], p[1]), p[2]);
}

EventWeight weighEvent(const EventRecord& event, const ModelSigma& sigma, long long trials, double ceiling,
                       double minPhotonAngle) {
  const double n = static_cast<double>(trials);
  const double w = event.volume * std::max(ceiling, sigma.average) / n;
  return EventWeight{w, w * sigma.atPhi / sigma.average, sigma.average > ceiling,
                     photonAngleToBeam(event) >= minPhotonAngle};
}

void WeightSum::add(double weight) {
  fSum += weight;
  fSumSquares += weight * weight;
}

// Each of the N trials j contributes X_j = N w_j if it was accepted and 0
// otherwise, so that E[X_j] is the cross-section and the estimate is the mean
// of the X_j, S = sum_j X_j / N = sum of the weights w_i of the accepted
// events. Its variance is Var(X)/N; the unbiased sample variance of the X_j,
// s^2 = (sum_j X_j^2 - N Xbar^2) / (N - 1) with sum_j X_j^2 = N^2 sum_i w_i^2
// and Xbar = S, gives Var(S) ~ s^2 / N = (sum_i w_i^2 - S^2 / N) N / (N - 1).
CrossSectionEstimate WeightSum::estimate(long long trials) const {
  const double n = static_cast<double>(trials);
  const double variance = (fSumSquares - fSum * fSum / n) * n / (n - 1.0);
  return CrossSectionEstimate{fSum, std::sqrt(std::max(variance, 0.0))};
}

namespace {

// An unweighted sample: every event carries majorantIntegral / trials times
// its weight factor (1, or sigma / bound above 1 for an event above its
// cell's bound), with or without the azimuthal shape alike, since the events
// already follow it. The sum over the sample is the run's cross-section.
WeightedSample weighUnweightedSample(const std::vector<EventRecord>& events, const RunInfo& run,
                                     const WeightOptions& options, double minAngle, const std::string& name) {
  // The rounding of the six-digit event file may put an event at the run's
  // own cut a hair inside it [deg].
  constexpr double kCutRounding = 1e-6;
  if (options.minPhotonAngleDeg < run.minPhotonAngleDeg * (1.0 - kCutRounding))
    throw InputError(name + ": an unweighted sample holds only photons at least " +
                     formatNumber(run.minPhotonAngleDeg) + " deg from the beam; a cut at " +
                     formatNumber(options.minPhotonAngleDeg) + " deg would need the events it left out");
  const double polarization = run.beamPolarization.value_or(0.0);
  if (options.beamPolarization != polarization)
    throw InputError(name + ": an unweighted sample follows its run's beam polarisation " +
                     formatNumber(polarization) + ", not " + formatNumber(options.beamPolarization));
  WeightedSample sample{run, options, {}, run.overweight, 0, {}, {}, {}, {}};
  const double scale = run.majorantIntegral / static_cast<double>(run.trials);
  const bool ownCut = options.minPhotonAngleDeg <= run.minPhotonAngleDeg;
  WeightSum whole;
  WeightSum fiducial;
  sample.weights.reserve(events.size());
  for (const EventRecord& e : events) {
    const double w = scale * e.volume;
    const bool inside = ownCut || photonAngleToBeam(e) >= minAngle;
    sample.weights.push_back(EventWeight{w, w, e.volume > 1.0, inside});
    whole.add(w);
    if (inside) {
      fiducial.add(w);
      ++sample.fiducialEvents;
    }
  }
  sample.whole = sample.wholePhi = whole.estimate(run.trials);
  sample.fiducial = sample.fiducialFlat = fiducial.estimate(run.trials);
  return sample;
}

}  // namespace

WeightedSample weighSample(const std::vector<EventRecord>& events, long long trials,
                           const WeightOptions& options, const std::string& name) {
  return weighSample(events, defaultRunInfo(trials, "the trial count given"), options, name);
}

WeightedSample weighSample(const std::vector<EventRecord>& events, const RunInfo& run,
                           const WeightOptions& options, const std::string& name) {
  const long long trials = run.trials;
  if (trials < 2) throw InputError("the trial count must be at least 2, got " + std::to_string(trials));
  if (static_cast<long long>(events.size()) > trials) {
    throw InputError(name + ": holds " + std::to_string(events.size()) +
                     " events, more than the run's " + std::to_string(trials) +
                     " trials: the trial count belongs to another run");
  }
  if (!(std::abs(options.beamPolarization) <= 1.0)) {
    throw InputError("the beam polarisation must lie in [-1, 1]");
  }
  if (!(options.minPhotonAngleDeg >= 0.0 && options.minPhotonAngleDeg <= 180.0)) {
    throw InputError("the minimum photon angle must lie in [0, 180] degrees");
  }
  const double minAngle = options.minPhotonAngleDeg * std::numbers::pi / 180.0;
  if (run.unweighted) return weighUnweightedSample(events, run, options, minAngle, name);

  TOstrelOptions modelOptions;
  modelOptions.dTerm = run.dTerm;
  modelOptions.formulas = run.formulas;
  modelOptions.cffModel = run.cffModel;
  // The tables over the run's region, as the generator built them: the same
  // model values, and no direct evaluation for a configured region.
  modelOptions.tableRegion.Q2Min = run.q2Min;
  modelOptions.tableRegion.Q2Max = run.q2Max;
  modelOptions.tableRegion.xBMin = run.xBMin;
  modelOptions.tableRegion.xBMax = run.xBMax;
  modelOptions.tableRegion.tMin = run.tFloor;
  TOstrel model(run.beamEnergy, modelOptions);
  // Element of the model's output that the run sampled: Bethe-Heitler alone, or the total.
  const int sampled = run.betheHeitlerOnly ? 0 : 3;
  WeightedSample sample{run, options, {}, 0, 0, {}, {}, {}, {}};
  sample.weights.reserve(events.size());
  WeightSum whole, wholePhi, fiducial, fiducialFlat;
  double sigma[4];
  for (std::size_t i = 0; i < events.size(); ++i) {
    const EventRecord& e = events[i];
    model.Kin(e.xB, e.Q2, e.t);
    // The generator's own call: unpolarised beam and target.
    model.GetSigma(0.0, 0, sigma);
    const double average = sigma[sampled];
    model.SigmaAtPhi(e.phiHadron, options.beamPolarization, sigma);
    const double atPhi = sigma[sampled];
    if (!(average > 0.0 && std::isfinite(average)) || !std::isfinite(atPhi)) {
      std::ostringstream msg;
      msg.precision(10);
      msg << name << ":" << i + 1 << ": the model gives no positive cross-section here (average "
          << average << ", at phi " << atPhi << " nb/GeV^4 at xB " << e.xB << ", Q2 " << e.Q2
          << ", t " << e.t << "): not an event of this generator";
      throw InputError(msg.str());
    }
    const EventWeight weight = weighEvent(e, ModelSigma{average, atPhi}, trials, run.sigmaCeiling, minAngle);
    whole.add(weight.w);
    wholePhi.add(weight.wPhi);
    if (weight.fiducial) {
      fiducial.add(weight.wPhi);
      fiducialFlat.add(weight.w);
      ++sample.fiducialEvents;
    }
    if (weight.aboveCeiling) ++sample.aboveCeiling;
    sample.weights.push_back(weight);
  }
  // The run's own count, where it has one: the model value at the rounded
  // kinematics of the file may fall on the other side of the ceiling.
  if (run.aboveCeiling) sample.aboveCeiling = *run.aboveCeiling;
  sample.whole = whole.estimate(trials);
  sample.wholePhi = wholePhi.estimate(trials);
  sample.fiducial = fiducial.estimate(trials);
  sample.fiducialFlat = fiducialFlat.estimate(trials);
  const auto finite = [](const CrossSectionEstimate& x) {
    return std::isfinite(x.value) && std::isfinite(x.error);
  };
  if (!finite(sample.whole) || !finite(sample.wholePhi) || !finite(sample.fiducial) ||
      !finite(sample.fiducialFlat)) {
    // The squares of weights beyond 1e154 nb overflow: name the largest one.
    const auto size = [](const EventWeight& w) { return std::max(std::abs(w.w), std::abs(w.wPhi)); };
    const auto largest = std::max_element(sample.weights.begin(), sample.weights.end(),
                                          [&](const auto& a, const auto& b) { return size(a) < size(b); });
    const std::size_t i = static_cast<std::size_t>(largest - sample.weights.begin());
    std::ostringstream msg;
    msg.precision(10);
    msg << name << ":" << i + 1 << ": the weights w " << largest->w << ", w_phi " << largest->wPhi
        << " nb (generation volume " << events[i].volume
        << " GeV^4) overflow the cross-section sums: not an event of this generator";
    throw InputError(msg.str());
  }
  return sample;
}

bool isExported(const WeightedSample& sample, std::size_t index, ExportedEvents which) {
  return which == ExportedEvents::kAll || sample.weights[index].fiducial;
}

ExportTotals exportTotals(const WeightedSample& sample, ExportedEvents which) {
  if (which == ExportedEvents::kAll) {
    return {static_cast<long long>(sample.weights.size()), sample.wholePhi, sample.whole};
  }
  return {sample.fiducialEvents, sample.fiducial, sample.fiducialFlat};
}

}  // namespace dvcsio
