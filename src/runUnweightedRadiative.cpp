/*
 * Makes unweighted events by rejection under a majorant that spans the ISR variable as well as the
 * cube of the Born run. One RadiativeDensity serves both phases in turn: it is lent to the
 * pre-scan that builds the majorant, then maps and evaluates each trial. Both phases sit in a
 * generic lambda, so the same code runs with either random generator. The weights, event sums and
 * cross-section estimate come from the helpers of the Born run, and the counters reach the summary
 * through one closure on every way out, thrown errors included.
 */
#include "runUnweightedRadiative.h"

#include "EventFile.h"
#include "Majorant.h"
#include "ModelOptions.h"
#include "PhiloxRandom.h"
#include "ProgressBar.h"
#include "RadiativeDensity.h"
#include "TRandom.h"
#include "buildFinalState.h"
#include "runUnweighted.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace dvcsgen {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// Most root-lcg deviates a trial draws: kUnweightedRadiativeDrawsPerTrial
// and the helicity state.
constexpr std::uint64_t kMostDraws = kUnweightedRadiativeDrawsPerTrial + 1;

}  // namespace

RunEnd runUnweightedRadiative(const RunSettings& settings, EventFile& eventFile, std::ostream& out,
                              RunSummary& summary, const RunControl& control) {
  // The reset comes first because the two references below point into the optionals of the fresh
  // summary; resetting it later would leave them dangling.
  summary = RunSummary{};
  UnweightedResult& result = summary.unweighted.emplace();
  RadiativeResult& radiative = summary.radiative.emplace();
  std::int64_t trialCount = 0;
  std::int64_t acceptedCount = 0;
  RunEnd end = RunEnd::kCompleted;
  // The counts that change between events, at the last event: an interrupted
  // run ends with its last event's trial.
  struct {
    std::int64_t trials = 0, outsideFiducial = 0, notANumber = 0;
    RadiativeResult radiative;
  } atLastEvent;
  // Only an interrupted run is rolled back: if the last event came at trial 950 and the stop is
  // seen after trial 1000, 950 trials are reported. After an exception the counts stay as they
  // stand. The weight sums need no rollback, as they change only with an accepted event. The
  // estimate comes last since it divides by the restored trial count.
  const auto keepCounts = [&] {
    if (end == RunEnd::kInterrupted) {
      trialCount = atLastEvent.trials;
      result.outsideFiducial = atLastEvent.outsideFiducial;
      summary.notANumberCount = atLastEvent.notANumber;
      radiative = atLastEvent.radiative;
    }
    summary.trialCount = trialCount;
    summary.acceptedCount = acceptedCount;
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
    estimateCrossSection(result, trialCount);
  };
  try {
    RadiativeDensity density(settings);
    const double E = settings.beamEnergy;
    const auto sample = [&](auto& random) {
      // Pre-scan over the cube and u1, the run's density free until it ends.
      const auto scanStart = std::chrono::steady_clock::now();
      double closest = std::numbers::pi;
      // Built by a lambda called on the spot, so that the majorant can be const and the error
      // reworded. The run's generator is not passed in, so the trials start at its first deviate.
      const Majorant majorant = [&] {
        try {
          return radiativeMajorant(settings, density, usableProcessors(), closest);
        } catch (const std::invalid_argument& e) {
          std::ostringstream message;
          message << "no point of the pre-scan lies in the fiducial region (real photon at least "
                  << settings.minPhotonAngleDeg << " deg from the beam and " << settings.minPhotonElectronAngleDeg
                  << " deg from the scattered electron) with a vertex physical at its beam energy: " << e.what();
          throw std::invalid_argument(message.str());
        }
      }();
      result.prescanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - scanStart).count();
      // Stores the integral by which estimateCrossSection later scales the weight sums.
      describeMajorant(result, majorant);
      result.closestPhotonElectronDeg = closest * kDegreesPerRadian;
      result.bandIntegrals = isrBandIntegrals(majorant);
      // The state to restore if a stop comes before the first event.
      atLastEvent.radiative = radiative;
      // Cleared so that a failed write is not reported with the reason of an earlier, unrelated
      // error.
      errno = 0;
      out << " majorant: " << result.cells << " cells in " << kIsrBands << " ISR bands from "
          << result.scanPoints << " points in " << result.prescanSeconds << " s" << std::endl;
      requireWritten(out);

      // The run begins here: the pre-scan was the last that could refuse it.
      if (control.stopped()) {
        end = RunEnd::kInterrupted;
        return;
      }
      // Nothing before this point touches the event file, so a refused pre-scan or an early stop
      // leaves its contents alone.
      if (control.start) control.start();
      eventFile.start();
      std::ostringstream bound;
      bound << "the majorant (" << result.cells << " cells in " << kIsrBands << " ISR bands, integral "
            << result.majorantIntegral << " nb)";
      const FinishWatch watch(control, settings.eventsWanted, bound.str(), "nb (times the map's Jacobian)");
      double largest = 0;
      CubePoint u;
      ProgressBar bar(settings.eventsWanted, "events", control.progressBar);
      do {
        if (control.stopped()) {
          end = RunEnd::kInterrupted;
          return;
        }
        // Checked before the trial's first draw, with the most a trial can take, so that no trial
        // is cut off midway.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(random)>, TRandom>)
          requireFreshDraws(control, random.Draws(), kMostDraws);
        watch.check(trialCount, acceptedCount, largest);
        // Draws: cell and point, u1 its fifth coordinate (six), electron
        // azimuth, helicity state if the beam is polarised, u3, and the
        // acceptance draw for fiducial trials.
        const double bound = majorant.draw(random, u);
        const double u1 = u[kIsrCoordinate];
        const double phiBeam = random.Uniform(0.0, kTwoPi);
        // The two helicity states of equal luminosity, as in the Born run.
        const int helicity = settings.beamPolarization ? (random.Uniform(0.0, 1.0) < 0.5 ? 1 : -1) : 0;
        const double u3 = random.Uniform(0.0, 1.0);
        ++trialCount;
        const MappedRadiativeTrial t = density.map(u, u1, u3, phiBeam);
        // The point is drawn with density bound / integral: w1 over it has
        // the mean of w1 over a uniform u1, 1.
        radiative.w1Sum += t.collinear.w1 * majorant.integral() / bound;
        // u3 is drawn uniformly and not from the majorant, so w3 is summed without a density
        // correction.
        radiative.w3Sum += t.collinear.w3;
        // Counted before the fiducial test, so one trial can enter both counts.
        if (!t.physical) ++radiative.unphysicalTrials;
        if (!t.vertex.fiducial) {
          ++result.outsideFiducial;
          continue;
        }
        const double f = density.at(t, helicity);
        if (std::isnan(f)) ++summary.notANumberCount;
        // A NaN fails this comparison and so never becomes the largest value.
        if (f > largest) largest = f;
        // With bound 4, f = 1 passes a quarter of the time, while f = 5 always passes and gets
        // weight 1.25. The negated form also rejects a NaN.
        if (!(f > random.Uniform(0.0, bound))) continue;
        const double weight = acceptedWeight(result, f, bound);
        const RadiativeFinalState final = buildRadiativeFinalState(t.vertex.kinematics, t.collinear, E);
        eventFile.writeUnweightedRadiativeLine(t.vertex.kinematics, final.observed, weight, helicity,
                                               t.collinear.oneMinusZ1, t.collinear.oneMinusZ3);
        // Counted for written events only, unlike the w1 and w3 sums, which take in rejected
        // trials too.
        radiative.isrPhotons += final.hasIsrPhoton;
        radiative.fsrPhotons += final.hasFsrPhoton;
        countEvent(result, weight, helicity);
        ++acceptedCount;
        // Taken once the line is written and counted, so the snapshot includes this event.
        atLastEvent = {trialCount, result.outsideFiducial, summary.notANumberCount, radiative};
        bar.update(acceptedCount);
        if (acceptedCount % settings.progressInterval == 0) {
          bar.clear();
          writeProgressLine(out, acceptedCount, trialCount);
        }
      } while (acceptedCount < settings.eventsWanted);
    };
    // The cast keeps the low 32 bits of the seed; the other generator is given the seed as it is.
    if (settings.generator == RandomGenerator::kRootLcg) {
      TRandom random(static_cast<std::uint32_t>(settings.seed));
      sample(random);
    } else {
      PhiloxRandom random(settings.seed);
      sample(random);
    }
    // Also reached after a stop, which returns from the lambda only. Closing inside the try lets a
    // failure here still fill the summary.
    eventFile.close();
  } catch (...) {
    keepCounts();
    throw;
  }
  keepCounts();
  return end;
}

}  // namespace dvcsgen
