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
#include <ostream>
#include <string>

namespace dvcsgen {
namespace {

// Makes trials until the wanted events are accepted, counting as it goes.
// A template over the generator, so that the run's draws cost a direct call.
template <class Random>
void trialLoop(const RunSettings& settings, Random& random, CrossSectionGate& gate, EventFile& eventFile,
               std::ostream& out, std::int64_t& trialCount, std::int64_t& acceptedCount) {
  do {
    TrialKinematics k = drawKinematics(settings, random);
    // The final state and the scalars that only it reads draw nothing, and the
    // verdict does not depend on them: they are made for written events only.
    if (gate.acceptTrial(k, random)) {
      completeKinematics(settings, k);
      eventFile.writeEventLine(k, buildFinalState(k));
      ++acceptedCount;
      if (acceptedCount % settings.progressInterval == 0) writeProgressLine(out, acceptedCount, trialCount);
    }
    ++trialCount;
  } while (acceptedCount < settings.eventsWanted);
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

void runGenerator(const RunSettings& settings, std::ostream& out, RunSummary& summary) {
  summary = RunSummary{};
  EventFile eventFile(settings.eventFile);
  std::optional<CrossSectionGate> gate;
  std::int64_t trialCount = 0;
  std::int64_t acceptedCount = 0;
  const auto keepCounts = [&] {
    summary.trialCount = trialCount;
    summary.acceptedCount = acceptedCount;
    if (gate) {
      summary.aboveCeilingCount = gate->aboveCeilingCount();
      summary.notANumberCount = gate->notANumberCount();
    }
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
  };
  try {
    gate.emplace(settings);
    if (settings.generator == RandomGenerator::kRootLcg) {
      RootLcg random(static_cast<std::uint32_t>(settings.seed));
      trialLoop(settings, random, *gate, eventFile, out, trialCount, acceptedCount);
    } else {
      PhiloxRandom random(settings.seed);
      trialLoop(settings, random, *gate, eventFile, out, trialCount, acceptedCount);
    }
    eventFile.close();
  } catch (...) {
    keepCounts();
    throw;
  }
  keepCounts();
  gate.reset();  // the model goes after the file is closed
}

}  // namespace dvcsgen
