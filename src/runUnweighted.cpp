#include "runUnweighted.h"

#include "Checksum.h"
#include "EventFile.h"
#include "Majorant.h"
#include "MajorantFile.h"
#include "ModelAtAzimuth.h"
#include "PhaseSpaceMap.h"
#include "PhiloxRandom.h"
#include "ProgressBar.h"
#include "RunRecord.h"
#include "TRandom.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace dvcsgen {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// What one thread of the pre-scan keeps: its model, and the closest angle
// between the real photon and the scattered electron among its points [rad].
struct ScanState {
  std::optional<ModelAtAzimuth> own;  // empty for the thread that borrows the run's model
  ModelAtAzimuth* model = nullptr;
  double closest = std::numbers::pi;
};


// The beam helicity state of a trial. The beam comes in two helicity states
// of equal luminosity, as the accelerator's helicity flip makes them; in state
// lambda = +-1 an electron has helicity +-lambda with probability (1 +- P)/2,
// so that the state's cross-section is the mixture sigma(phi, lambda P) (the
// model is linear in the polarisation). The asymmetry of the states is then P
// times the model's (sigma+ - sigma-)/(sigma+ + sigma-), as an experiment
// measures it. Without a polarisation: state 0, the unpolarised model.
template <class Random>
int drawHelicity(const RunSettings& s, Random& random) {
  if (!s.beamPolarization) return 0;
  return random.Uniform(0.0, 1.0) < 0.5 ? 1 : -1;
}

// The target spin state of a trial: +-1 with probability 1/2 each, the equal
// luminosities of a target whose polarisation is reversed periodically; the
// state's cross-section is that of spin tau P_t n, so that the sample's
// spin-state asymmetry is P_t times the model's (polarised-target sheet,
// section 6). Without a target polarisation: no draw, state 0.
template <class Random>
int drawTargetSpin(const RunSettings& s, Random& random) {
  if (!s.targetPolarization) return 0;
  return random.Uniform(0.0, 1.0) < 0.5 ? 1 : -1;
}

// The majorant of the settings read from their majorant file, refused
// unless its key is theirs.
StoredMajorant readMajorant(const RunSettings& settings) {
  StoredMajorant stored = readMajorantFile(settings.majorantFile);
  const std::string key = majorantKey(settings);
  if (stored.key != key) {
    const std::optional<std::string> difference = majorantSettingsDifference(stored.settings, settings);
    throw MajorantFileError("the majorant " + settings.majorantFile + " was made with other settings than this run's: its key " +
                            stored.key + ", this run's " + key +
                            (difference ? ": they differ in " + *difference : std::string()));
  }
  return stored;
}

}  // namespace

void describeMajorant(UnweightedResult& result, const Majorant& majorant) {
  result.scanPoints = majorant.scanPoints();
  result.cells = static_cast<std::int64_t>(majorant.cellCount());
  result.majorantIntegral = majorant.integral();
  result.scanEstimate = majorant.scanEstimate();
  result.majorantChecksum = checksumOf(majorantTableText(majorant));
}

double acceptedWeight(UnweightedResult& result, double f, double bound) {
  if (!(f > bound)) return 1.0;
  const double weight = f / bound;
  ++result.overweightCount;
  result.largestOverweight = std::max(result.largestOverweight, weight);
  return weight;
}

void countEvent(UnweightedResult& result, double weight, int helicity) {
  result.weightSum += weight;
  result.weightSquares += weight * weight;
  if (helicity > 0) ++result.helicityPlus;
  if (helicity < 0) ++result.helicityMinus;
}

void estimateCrossSection(UnweightedResult& result, std::int64_t trials) {
  if (trials < 2) return;
  const double n = static_cast<double>(trials);
  const double scale = result.majorantIntegral / n;
  const double sum = scale * result.weightSum;
  const double squares = scale * scale * result.weightSquares;
  result.crossSection = sum;
  result.crossSectionError = std::sqrt(std::max((squares - sum * sum / n) * n / (n - 1.0), 0.0));
}

StoredMajorant preScan(const RunSettings& settings, ModelAtAzimuth& model) {
  const double polarization = settings.beamPolarization.value_or(0.0);
  const bool polarisedTarget = settings.targetPolarization.has_value();
  // The integrand over the cube is sigma x Jacobian, the larger of the two
  // helicity states when the beam is polarised, a bound over every helicity
  // and target spin state at every electron azimuth when the target is
  // polarised; 0 outside the fiducial region, where the model is not called.
  // One model per thread of the pre-scan, made on its thread, each with the
  // closest photon-electron angle of its points.
  std::mutex scanMutex;
  std::deque<ScanState> states;
  const auto makeIntegrand = [&]() -> Majorant::Function {
    ScanState* state;
    bool first;
    {
      std::lock_guard lock(scanMutex);
      first = states.empty();
      state = &states.emplace_back();
    }
    // The caller's model is free until the pre-scan ends: the first thread takes it.
    if (first) state->model = &model;
    else state->model = &state->own.emplace(settings);
    return [&settings, polarization, polarisedTarget, state](const CubePoint& u) {
      const MappedTrial m = mapTrial(settings, u, 0.0);
      if (!m.fiducial) return 0.0;
      state->closest = std::min(state->closest, m.photonElectronAngle);
      ModelAtAzimuth& scanModel = *state->model;
      scanModel.setKinematics(m.kinematics);
      const double phi = m.kinematics.phiHadron;
      const double sigma = polarisedTarget ? scanModel.spinBound(phi, polarization, *settings.targetPolarization)
                           : settings.beamPolarization
                               ? std::max(scanModel.at(phi, polarization), scanModel.at(phi, -polarization))
                               : scanModel.at(phi, 0.0);
      const double f = sigma * m.jacobian;
      return std::isfinite(f) && f > 0.0 ? f : 0.0;
    };
  };
  try {
    Majorant majorant(makeIntegrand,
                      MajorantPlan{settings.majorantCells, settings.scanPointsPerCell, settings.majorantMargin},
                      scanSeed(settings), usableProcessors());
    double closest = std::numbers::pi;
    for (const ScanState& state : states) closest = std::min(closest, state.closest);
    return StoredMajorant{majorantKey(settings), majorantSettingsText(settings), std::move(majorant),
                          closest * kDegreesPerRadian};
  } catch (const std::invalid_argument& e) {
    std::ostringstream message;
    message << "no point of the pre-scan lies in the fiducial region (real photon at least "
            << settings.minPhotonAngleDeg << " deg from the beam and " << settings.minPhotonElectronAngleDeg
            << " deg from the scattered electron): " << e.what();
    throw std::invalid_argument(message.str());
  }
}

RunEnd runUnweighted(const RunSettings& settings, EventFile& eventFile, std::ostream& out, RunSummary& summary,
                     const RunControl& control) {
  summary = RunSummary{};
  summary.unweighted.emplace();
  UnweightedResult& result = *summary.unweighted;
  std::int64_t trialCount = 0;
  std::int64_t acceptedCount = 0;
  RunEnd end = RunEnd::kCompleted;
  // The counts that change between events, at the last event: an interrupted
  // run ends with its last event's trial.
  struct {
    std::int64_t trials = 0, outsideFiducial = 0, notANumber = 0;
  } atLastEvent;
  const auto keepCounts = [&] {
    if (end == RunEnd::kInterrupted) {
      trialCount = atLastEvent.trials;
      result.outsideFiducial = atLastEvent.outsideFiducial;
      summary.notANumberCount = atLastEvent.notANumber;
    }
    summary.trialCount = trialCount;
    summary.acceptedCount = acceptedCount;
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
    estimateCrossSection(result, trialCount);
  };
  try {
    ModelAtAzimuth model(settings);
    const double polarization = settings.beamPolarization.value_or(0.0);
    const bool polarisedTarget = settings.targetPolarization.has_value();
    // The laboratory spins of the two target spin states.
    const TOstrelTargetSpin spinPlus = targetSpin(settings, 1), spinMinus = targetSpin(settings, -1);
    // The run with either generator; a generic lambda, so that the draws cost a direct call.
    const auto sample = [&](auto& random) {
    // The majorant: the pre-scan's, or the one its file holds.
    const auto scanStart = std::chrono::steady_clock::now();
    const StoredMajorant scan = settings.majorantFile.empty() ? preScan(settings, model) : readMajorant(settings);
    const Majorant& majorant = scan.majorant;
    result.prescanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - scanStart).count();
    describeMajorant(result, majorant);
    result.closestPhotonElectronDeg = scan.closestPhotonElectronDeg;
    result.majorantKey = scan.key;
    // The majorant before the events: a long run shows at once what it samples with.
    errno = 0;
    out << " majorant: " << result.cells << " cells from " << result.scanPoints << " points"
        << (settings.majorantFile.empty() ? "" : ", read from " + settings.majorantFile + ",") << " in "
        << result.prescanSeconds << " s" << std::endl;
    requireWritten(out);

    // The run begins here: the pre-scan was the last that could refuse it.
    if (control.stopped()) {
      end = RunEnd::kInterrupted;
      return;
    }
    if (control.start) control.start();
    eventFile.start();
    std::ostringstream bound;
    bound << "the majorant (" << result.cells << " cells, integral " << result.majorantIntegral << " nb)";
    const FinishWatch watch(control, settings.eventsWanted, bound.str(), "nb (times the map's Jacobian)");
    double largest = 0;
    CubePoint u;
    ProgressBar bar(settings.eventsWanted, "events", control.progressBar);
    do {
      if (control.stopped()) {
        end = RunEnd::kInterrupted;
        return;
      }
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(random)>, TRandom>)
        requireFreshDraws(control, random.Draws());
      watch.check(trialCount, acceptedCount, largest);
      // Draws: cell and point (five), electron azimuth, helicity state if
      // the beam is polarised, target spin state if the target is, and the
      // acceptance draw for fiducial trials.
      const double bound = majorant.draw(random, u);
      const double phiBeam = random.Uniform(0.0, kTwoPi);
      const int helicity = drawHelicity(settings, random);
      const int tau = drawTargetSpin(settings, random);
      ++trialCount;
      const MappedTrial m = mapTrial(settings, u, phiBeam);
      if (!m.fiducial) {
        ++result.outsideFiducial;
        continue;
      }
      model.setKinematics(m.kinematics);
      // A transverse target makes the electron azimuth physical: it fixes the
      // spin's direction in the virtual-photon frame.
      const double f = (polarisedTarget ? model.at(m.kinematics.phiHadron, helicity * polarization,
                                                   tau > 0 ? spinPlus : spinMinus, m.kinematics.phiBeam)
                                        : model.at(m.kinematics.phiHadron, helicity * polarization)) *
                       m.jacobian;
      if (std::isnan(f)) ++summary.notANumberCount;
      if (f > largest) largest = f;
      if (!(f > random.Uniform(0.0, bound))) continue;
      const double weight = acceptedWeight(result, f, bound);
      if (polarisedTarget)
        eventFile.writeTargetSpinLine(m.kinematics, m.finalState, weight, helicity, tau);
      else
        eventFile.writeUnweightedLine(m.kinematics, m.finalState, weight, helicity);
      countEvent(result, weight, helicity);
      if (tau > 0) ++result.targetSpinPlus;
      if (tau < 0) ++result.targetSpinMinus;
      ++acceptedCount;
      atLastEvent = {trialCount, result.outsideFiducial, summary.notANumberCount};
      bar.update(acceptedCount);
      if (acceptedCount % settings.progressInterval == 0) {
        bar.clear();
        writeProgressLine(out, acceptedCount, trialCount);
      }
    } while (acceptedCount < settings.eventsWanted);
    };
    if (settings.generator == RandomGenerator::kRootLcg) {
      TRandom random(static_cast<std::uint32_t>(settings.seed));
      sample(random);
    } else {
      PhiloxRandom random(settings.seed);
      sample(random);
    }
    eventFile.close();
  } catch (...) {
    keepCounts();
    throw;
  }
  keepCounts();
  return end;
}

}  // namespace dvcsgen
