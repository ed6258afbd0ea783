#include "Weights.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "ModelOptions.h"
#include "Particles.h"
#include "NumberText.h"

namespace dvcsio {

EventWeight weighEvent(const EventRecord& event, const ModelSigma& sigma, long long trials, double ceiling,
                       const FiducialCut& cut) {
  const double n = static_cast<double>(trials);
  const double w = event.volume * std::max(ceiling, sigma.average) / n;
  return EventWeight{w, w * sigma.atPhi / sigma.average, sigma.average > ceiling, isFiducial(event, cut), 0.0};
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

WeightedSample weighSample(const std::vector<EventRecord>& events, long long trials,
                           const WeightOptions& options, const std::string& name) {
  return weighSample(events, defaultRunInfo(trials, "the trial count given"), options, name);
}

void WeightSum::add(const WeightSum& other) {
  fSum += other.fSum;
  fSumSquares += other.fSumSquares;
}

bool WeightSum::finite() const { return std::isfinite(fSum) && std::isfinite(fSumSquares); }

void checkEventsFitTrials(long long events, long long trials, const std::string& name) {
  if (events > trials) {
    throw InputError(name + ": holds " + std::to_string(events) + " events, more than the run's " +
                     std::to_string(trials) + " trials: the trial count belongs to another run");
  }
}

namespace {

// The rounding of the six-digit event file may put an event of an unweighted
// sample at the run's own cut a hair inside it [deg].
constexpr double kCutRounding = 1e-6;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

EventWeigher::EventWeigher(const RunInfo& run, long long trials, const WeightOptions& options)
    : fSettings(run.settings),
      fOptions(options),
      fModel(run.settings.beamEnergy, dvcsgen::modelOptions(run.settings)),
      fSampled(componentIndex(dvcsgen::sampledComponent(run.settings))),
      fTrials(trials),
      fCeiling(run.settings.sigmaCeiling),
      fCut{options.minPhotonAngleDeg * kRadiansPerDegree, options.minPhotonElectronAngleDeg * kRadiansPerDegree},
      fPolarization(options.beamPolarization),
      fUnweighted(run.settings.unweighted),
      fOwnCut(options.minPhotonAngleDeg <= run.settings.minPhotonAngleDeg &&
              options.minPhotonElectronAngleDeg <= run.settings.minPhotonElectronAngleDeg),
      fPolarisedTarget(run.settings.targetPolarization && !run.settings.unweighted),
      fSpinPlus(dvcsgen::targetSpin(run.settings, 1)),
      fSpinMinus(dvcsgen::targetSpin(run.settings, -1)) {
  if (trials < 2) throw InputError("the trial count must be at least 2, got " + std::to_string(trials));
  if (!(std::abs(options.beamPolarization) <= 1.0)) {
    throw InputError("the beam polarisation must lie in [-1, 1]");
  }
  if (!(options.minPhotonAngleDeg >= 0.0 && options.minPhotonAngleDeg <= 180.0)) {
    throw InputError("the minimum photon angle must lie in [0, 180] degrees");
  }
  if (!(options.minPhotonElectronAngleDeg >= 0.0 && options.minPhotonElectronAngleDeg <= 180.0)) {
    throw InputError("the minimum photon-electron angle must lie in [0, 180] degrees");
  }
  for (const auto& [cut, what] : {std::pair{options.maxMissingEnergy, "missing-energy"},
                                   std::pair{options.maxMissingMass2, "missing-mass"}})
    if (cut && !(std::isfinite(*cut) && *cut > 0.0))
      throw InputError(std::string("the ") + what + " cut " + formatNumber(*cut) + " is not positive and finite");
  if (run.settings.radiative) {
    if (!run.counts.radiative)
      throw InputError(run.source + ": a radiative run whose record holds no radiative_counts (it did not complete)");
    fCeiling = run.counts.radiative->ceiling;
  }
  if (run.settings.unweighted) {
    if (options.minPhotonAngleDeg < run.settings.minPhotonAngleDeg * (1.0 - kCutRounding))
      throw InputError(run.source + ": an unweighted sample holds only photons at least " +
                       formatNumber(run.settings.minPhotonAngleDeg) + " deg from the beam; a cut at " +
                       formatNumber(options.minPhotonAngleDeg) + " deg would need the events it left out");
    if (options.minPhotonElectronAngleDeg < run.settings.minPhotonElectronAngleDeg * (1.0 - kCutRounding))
      throw InputError(run.source + ": an unweighted sample holds only photons at least " +
                       formatNumber(run.settings.minPhotonElectronAngleDeg) +
                       " deg from the scattered electron; a cut at " +
                       formatNumber(options.minPhotonElectronAngleDeg) + " deg would need the events it left out");
    const double polarization = run.settings.beamPolarization.value_or(0.0);
    if (options.beamPolarization != polarization)
      throw InputError(run.source + ": an unweighted sample follows its run's beam polarisation " +
                       formatNumber(polarization) + ", not " + formatNumber(options.beamPolarization));
    useRun(run);
  }
}

void EventWeigher::useRun(const RunInfo& run) {
  if (fUnweighted) fScale = run.counts.unweighted->majorantIntegral / static_cast<double>(fTrials);
}

EventWeight EventWeigher::weigh(const EventRecord& e, const std::string& name, long long line) {
  if (fUnweighted) {
    // The events follow the model already: w and w_phi alike, 1 (or the
    // factor sigma/bound of an event above its bound) times the scale.
    const double w = fScale * e.volume;
    EventWeight weight{w, w, e.volume > 1.0, fOwnCut || isFiducial(e, fCut), 0.0};
    // A radiative sample's vertex box is wider than the analysis region: its
    // Born box is applied to the observed variables, as are the exclusivity cuts.
    if (fSettings.radiative || fOptions.maxMissingEnergy || fOptions.maxMissingMass2)
      weight.fiducial = weight.fiducial && observedInside(e);
    return weight;
  }
  double average = 0.0, atPhi = 0.0, atPhiMinus = 0.0;
  if (fSettings.radiative) {
    // (A radiative run has an unpolarised target: dvcsgen refuses both.)
    const ModelSigma m = radiativeSigma(e);
    average = m.average;
    atPhi = m.atPhi;
  } else {
    double sigma[4];
    fModel.Kin(e.xB, e.Q2, e.t);
    // The generator's own call: unpolarised beam and target.
    fModel.GetSigma(0.0, 0, sigma);
    average = sigma[fSampled];
    // A polarised target: the spin state +1 at the event's electron azimuth,
    // which sets the spin's direction about the virtual photon.
    if (fPolarisedTarget)
      fModel.SigmaAtPhi(e.phiHadron, fPolarization, fSpinPlus, e.phiBeam, sigma);
    else
      fModel.SigmaAtPhi(e.phiHadron, fPolarization, sigma);
    atPhi = sigma[fSampled];
    if (fPolarisedTarget) {
      fModel.SigmaAtPhi(e.phiHadron, fPolarization, fSpinMinus, e.phiBeam, sigma);
      atPhiMinus = sigma[fSampled];
    }
  }
  if (!(average > 0.0 && std::isfinite(average)) || !std::isfinite(atPhi) || !std::isfinite(atPhiMinus)) {
    std::ostringstream msg;
    msg.precision(10);
    msg << name << ":" << line << ": the model gives no positive cross-section here (average "
        << average << ", at phi " << atPhi << " nb/GeV^4 at xB " << e.xB << ", Q2 " << e.Q2
        << ", t " << e.t << "): not an event of this generator";
    throw InputError(msg.str());
  }
  EventWeight weight = weighEvent(e, ModelSigma{average, atPhi}, fTrials, fCeiling, fCut);
  if (fSettings.radiative || fOptions.maxMissingEnergy || fOptions.maxMissingMass2)
    weight.fiducial = weight.fiducial && observedInside(e);
  if (fPolarisedTarget) weight.wPhiMinus = weight.w * atPhiMinus / average;
  // Squares beyond the range of double: the errors of the sums would be NaN.
  if (!std::isfinite(weight.w * weight.w) || !std::isfinite(weight.wPhi * weight.wPhi)) {
    std::ostringstream msg;
    msg.precision(10);
    msg << name << ":" << line << ": the weights w " << weight.w << ", w_phi " << weight.wPhi
        << " nb (generation volume " << e.volume
        << " GeV^4) overflow the cross-section sums: not an event of this generator";
    throw InputError(msg.str());
  }
  return weight;
}

ObservedKinematics observedKinematics(const EventRecord& e, double E, double M) {
  const auto energy = [](const std::array<double, 3>& p, double mass) {
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + mass * mass);
  };
  const double eElectron = energy(e.electron, 0.0);
  const double eProton = energy(e.proton, M);
  ObservedKinematics o{};
  // q = k - k': Q2 = -q^2 with the electrons massless.
  o.Q2 = 2.0 * (E * eElectron - E * e.electron[2]);
  const double nu = E - eElectron;
  o.xB = o.Q2 / (2.0 * M * nu);
  o.W2 = M * M + 2.0 * M * nu - o.Q2;
  o.t = 2.0 * M * (M - eProton);
  // What the observed e' and gamma leave of k + P.
  const double x = -(e.electron[0] + e.photon[0]);
  const double y = -(e.electron[1] + e.photon[1]);
  const double z = E - (e.electron[2] + e.photon[2]);
  const double eX = E + M - eElectron - energy(e.photon, 0.0);
  o.missingEnergy = eX - eProton;
  o.missingMass2 = (eX * eX - (x * x + y * y + z * z)) - M * M;
  return o;
}

bool EventWeigher::observedInside(const EventRecord& e) const {
  const ObservedKinematics o = observedKinematics(e, fSettings.beamEnergy, fSettings.targetMass);
  if (fOptions.maxMissingEnergy && !(o.missingEnergy <= *fOptions.maxMissingEnergy)) return false;
  if (fOptions.maxMissingMass2 && !(o.missingMass2 <= *fOptions.maxMissingMass2)) return false;
  if (!fSettings.radiative) return true;
  // The Born box of the run, on the observed variables.
  const dvcsgen::RunSettings& s = fSettings;
  return o.Q2 >= s.q2Min && o.Q2 <= s.q2Max && o.W2 >= s.w2Min && o.xB >= s.xMinFloor && o.xB <= s.xMaxCap &&
         o.t >= s.tLowFloor && o.t <= s.tHighCap;
}

ModelSigma EventWeigher::radiativeSigma(const EventRecord& e) {
  // The vertex: columns 1-3 and the drawn 1 - z1, 1 - z3, as the trial made them.
  const RadiativeVertex v = radiativeVertex(e, fSettings);
  const double factor = v.w1 * v.w3 * v.kFactor;
  double sigma[4];
  fModel.Kin(e.xB, e.Q2, e.t, v.beamEnergy);
  fModel.GetSigma(0.0, 0, sigma);
  const double average = sigma[fSampled] * factor;
  fModel.SigmaAtPhi(e.phiHadron, fPolarization, sigma);
  return ModelSigma{average, sigma[fSampled] * factor};
}

WeightedSample weighSample(const std::vector<EventRecord>& events, const RunInfo& run,
                           const WeightOptions& options, const std::string& name) {
  const long long trials = run.counts.trialCount;
  EventWeigher weigher(run, trials, options);
  checkEventsFitTrials(static_cast<long long>(events.size()), trials, name);
  WeightedSample sample;
  sample.run = run;
  sample.options = options;
  sample.runs = {SampleRun{name, run, static_cast<long long>(events.size()), 0, {}}};
  sample.events = static_cast<long long>(events.size());
  sample.weights.reserve(events.size());
  WeightSums sums;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const EventWeight weight = weigher.weigh(events[i], name, static_cast<long long>(i + 1));
    sums.add(weight);
    sample.weights.push_back(weight);
  }
  // The run's own count, where it has one: the model value at the rounded
  // kinematics of the file may fall on the other side of the ceiling.
  sample.aboveCeiling = run.aboveCeiling().value_or(sums.modelAboveCeiling);
  setEstimates(sample, sums, name);
  sample.runs.front().fiducialEvents = sample.fiducialEvents;
  return sample;
}

void WeightSums::add(const EventWeight& weight) {
  whole.add(weight.w);
  wholePhi.add(weight.wPhi);
  if (weight.fiducial) {
    fiducial.add(weight.wPhi);
    fiducialFlat.add(weight.w);
    ++fiducialEvents;
  }
  if (weight.aboveCeiling) ++modelAboveCeiling;
}

void WeightSums::add(const WeightSums& other) {
  whole.add(other.whole);
  wholePhi.add(other.wholePhi);
  fiducial.add(other.fiducial);
  fiducialFlat.add(other.fiducialFlat);
  fiducialEvents += other.fiducialEvents;
  modelAboveCeiling += other.modelAboveCeiling;
}

void setEstimates(SampleFigures& sample, const WeightSums& sums, const std::string& name) {
  if (!sums.whole.finite() || !sums.wholePhi.finite() || !sums.fiducial.finite() ||
      !sums.fiducialFlat.finite()) {
    throw InputError(name + ": the weights overflow the cross-section sums: not events of this generator");
  }
  const long long trials = sample.run.counts.trialCount;
  sample.fiducialEvents = sums.fiducialEvents;
  sample.whole = sums.whole.estimate(trials);
  sample.wholePhi = sums.wholePhi.estimate(trials);
  sample.fiducial = sums.fiducial.estimate(trials);
  sample.fiducialFlat = sums.fiducialFlat.estimate(trials);
}

bool isExported(const EventWeight& weight, ExportedEvents which) {
  return which == ExportedEvents::kAll || weight.fiducial;
}

ExportTotals exportTotals(const SampleFigures& sample, ExportedEvents which) {
  if (which == ExportedEvents::kAll) return {sample.events, sample.wholePhi, sample.whole};
  return {sample.fiducialEvents, sample.fiducial, sample.fiducialFlat};
}

}  // namespace dvcsio
