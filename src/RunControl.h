#pragma once
// What stops a run before its events are all made: a signal, a run that
// cannot finish in reasonable time, and the end of the root-lcg cycle.

#include "TRandom.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>

namespace dvcsgen {

// Trials without one accepted event after which a run is judged unable to
// finish: 10^7, some seconds of trials, where a sane ceiling or majorant
// accepts thousands of events.
inline constexpr std::int64_t kTrialsWithoutEventLimit = 10'000'000;
// Expected time to finish beyond which a run stops [s]: one day.
inline constexpr double kFinishTimeLimit = 86400.0;
// Wall time before the expected time to finish is judged [s]: the rate of
// the first seconds is too noisy to condemn a run on.
inline constexpr double kFinishEstimateAfter = 10.0;
// Most root-lcg deviates one trial draws: five for the cell and point, the
// electron azimuth, the helicity state and the acceptance draw.
inline constexpr std::uint64_t kMostDrawsPerTrial = 8;

// A run that cannot finish (no event in many trials, or days to go); what()
// names the ceiling or majorant and the largest cross-section seen.
class RunCannotFinishError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A root-lcg run that would pass the end of its generator's cycle and repeat
// its own events.
class RandomCycleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How the trial loop ended.
enum class RunEnd { kCompleted, kInterrupted };

struct RunControl {
  // Called once, after the set-up that may refuse the run and before the
  // first trial: the caller claims its outputs there (record, truncation).
  std::function<void()> start;
  // Non-zero (the signal's number): stop after the event being written.
  const volatile std::sig_atomic_t* stop = nullptr;
  // Whether the run stops when it cannot finish (--no-time-limit lifts it).
  bool timeLimit = true;
  std::int64_t trialsWithoutEventLimit = kTrialsWithoutEventLimit;
  double finishTimeLimit = kFinishTimeLimit;        // [s]
  double finishEstimateAfter = kFinishEstimateAfter;  // [s]
  // Whether the trial loop shows a progress bar on standard error (drawn
  // only when that is a terminal; never for the run with no arguments).
  bool progressBar = false;
  // Deviates a root-lcg run may draw before it would repeat itself.
  std::uint64_t randomCycle = TRandom::kPeriod;

  bool stopped() const { return stop && *stop != 0; }
};

// Judges, as the trials go, whether a run can finish: after
// trialsWithoutEventLimit trials without an event, or once the expected time
// to finish passes finishTimeLimit, check() throws RunCannotFinishError.
class FinishWatch {
public:
  // `bound`: what the trials are accepted under, as the message names it
  // ("the ceiling 20 nb/GeV^4"); `unit`: the unit of the cross-sections seen.
  FinishWatch(const RunControl& control, std::int64_t wanted, std::string bound, std::string unit)
      : fControl(control), fWanted(wanted), fBound(std::move(bound)), fUnit(std::move(unit)),
        fStart(std::chrono::steady_clock::now()) {}

  // After trial number `trials`; `largest`: the largest cross-section seen.
  void check(std::int64_t trials, std::int64_t accepted, double largest) const {
    if (!fControl.timeLimit) return;
    if (accepted == 0 && trials >= fControl.trialsWithoutEventLimit) {
      std::ostringstream m;
      m << "no event accepted in " << trials << " trials: " << fBound << " lies far above the largest cross-section "
        << "seen, " << largest << " " << fUnit << "; the run cannot finish (--no-time-limit lets it go on)";
      throw RunCannotFinishError(m.str());
    }
    if (accepted == 0 || trials % kClockInterval != 0) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
    if (seconds < fControl.finishEstimateAfter) return;
    const double toGo = seconds * static_cast<double>(fWanted - accepted) / static_cast<double>(accepted);
    if (toGo <= fControl.finishTimeLimit) return;
    std::ostringstream m;
    m << accepted << " events of " << fWanted << " in " << trials << " trials and " << seconds
      << " s: the rest would take about " << toGo / 3600.0 << " h, beyond the limit of " << fControl.finishTimeLimit / 3600.0
      << " h; " << fBound << ", the largest cross-section seen " << largest << " " << fUnit
      << " (--no-time-limit lets the run go on)";
    throw RunCannotFinishError(m.str());
  }

private:
  // Trials between two looks at the clock: a clock read costs some tens of ns.
  static constexpr std::int64_t kClockInterval = 1 << 16;

  const RunControl& fControl;
  std::int64_t fWanted;
  std::string fBound, fUnit;
  std::chrono::steady_clock::time_point fStart;
};

// Throws RandomCycleError when a root-lcg run, having drawn `draws`
// deviates, could pass the end of its cycle in the next trial, of at most
// `drawsPerTrial` deviates.
inline void requireFreshDraws(const RunControl& control, std::uint64_t draws,
                              std::uint64_t drawsPerTrial = kMostDrawsPerTrial) {
  if (draws + drawsPerTrial <= control.randomCycle) return;
  throw RandomCycleError("the root-lcg generator has drawn " + std::to_string(draws) + " of the " +
                         std::to_string(control.randomCycle) +
                         " numbers of its cycle: further trials would repeat the run's own events; make "
                         "longer runs with the philox generator (--seed N)");
}

}  // namespace dvcsgen
