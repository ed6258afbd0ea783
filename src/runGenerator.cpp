#include "runGenerator.h"

#include "CrossSectionGate.h"
#include "PhiloxRandom.h"
#include "RootLcg.h"
#include "SystemReason.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <type_traits>
#include <ostream>
#include <string>

namespace dvcsgen {
namespace {

// The counts of a run up to and including the trial of its last event: what
// an interrupted run keeps.
struct Counts {
  std::int64_t trials = 0, accepted = 0, aboveCeiling = 0, notANumber = 0;
};

// Makes trials until the wanted events are accepted or the run is stopped,
// counting as it goes. A template over the generator, so that the run's draws
// cost a direct call.
template <class Random>
RunEnd trialLoop(const RunSettings& settings, const RunControl& control, Random& random, CrossSectionGate& gate,
                 EventFile& eventFile, std::ostream& out, Counts& now, Counts& atLastEvent) {
  std::ostringstream bound;
  bound << "the ceiling " << settings.sigmaCeiling << " nb/GeV^4";
  const FinishWatch watch(control, settings.eventsWanted, bound.str(), "nb/GeV^4");
  do {
    if (control.stopped()) return RunEnd::kInterrupted;
    if constexpr (std::is_same_v<Random, RootLcg>) requireFreshDraws(control, random.Draws());
    TrialKinematics k = drawKinematics(settings, random);
    // The final state and the scalars that only it reads draw nothing, and the
    // verdict does not depend on them: they are made for written events only.
    const bool accepted = gate.acceptTrial(k, random);
    ++now.trials;
    if (accepted) {
      completeKinematics(settings, k);
      eventFile.writeEventLine(k, buildFinalState(k));
      ++now.accepted;
      now.aboveCeiling = gate.aboveCeilingCount();
      now.notANumber = gate.notANumberCount();
      atLastEvent = now;
      if (now.accepted % settings.progressInterval == 0) writeProgressLine(out, now.accepted, now.trials - 1);
    }
    watch.check(now.trials, now.accepted, gate.largestCrossSection());
  } while (now.accepted < settings.eventsWanted);
  return RunEnd::kCompleted;
}

}  // namespace

void writeProgressLine(std::ostream& out, std::int64_t events, std::int64_t trials) {
  errno = 0;
  out << " i: " << events << " N: " << trials << std::endl;
  requireWritten(out);
}

void requireWritten(std::ostream& out) {
  if (!out) throw ProgressOutputError("cannot write to standard output: " + systemReason(errno));
}

RunEnd runGenerator(const RunSettings& settings, EventFile& eventFile, std::ostream& out, RunSummary& summary,
                    const RunControl& control) {
  summary = RunSummary{};
  std::optional<CrossSectionGate> gate;
  Counts now, atLastEvent;
  RunEnd end = RunEnd::kCompleted;
  const auto keepCounts = [&] {
    // An interrupted run ends at its last event's trial; a failed one counts all.
    const Counts& c = end == RunEnd::kInterrupted ? atLastEvent : now;
    summary.trialCount = c.trials;
    summary.acceptedCount = c.accepted;
    summary.aboveCeilingCount = gate && end != RunEnd::kInterrupted ? gate->aboveCeilingCount() : c.aboveCeiling;
    summary.notANumberCount = gate && end != RunEnd::kInterrupted ? gate->notANumberCount() : c.notANumber;
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
  };
  try {
    if (control.start) control.start();
    eventFile.start();
    gate.emplace(settings);
    if (settings.generator == RandomGenerator::kRootLcg) {
      RootLcg random(static_cast<std::uint32_t>(settings.seed));
      end = trialLoop(settings, control, random, *gate, eventFile, out, now, atLastEvent);
    } else {
      PhiloxRandom random(settings.seed);
      end = trialLoop(settings, control, random, *gate, eventFile, out, now, atLastEvent);
    }
    eventFile.close();
  } catch (...) {
    keepCounts();
    throw;
  }
  keepCounts();
  gate.reset();
  return end;
}

}  // namespace dvcsgen
