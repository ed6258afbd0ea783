#include "runGenerator.h"

#include "CrossSectionGate.h"
#include "PhiloxRandom.h"
#include "SystemReason.h"
#include "TRandom.h"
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

// The trial loop of a radiative run: the five Born draws in the vertex box
// (the settings `box`), then u1 (ISR) and u3 (FSR), then the acceptance draw
// against `ceiling`, on every trial; the figures of the corrections in `r`.
template <class Random>
void radiativeTrialLoop(const RunSettings& settings, const RunSettings& box, Random& random, CrossSectionGate& gate,
                        EventFile& eventFile, std::ostream& out, std::int64_t& trialCount,
                        std::int64_t& acceptedCount, RadiativeResult& r) {
  const radiative::Pieces pieces = radiativePieces(settings);
  const double E = settings.beamEnergy;
  do {
    TrialKinematics k = drawKinematics(box, random);
    const double u1 = random.Uniform(0.0, 1.0);
    const double u3 = random.Uniform(0.0, 1.0);
    radiative::CollinearTrial c = radiative::collinearTrial(u1, u3, k.Q2, k.nu, E, settings.omegaMin, pieces);
    // The box is not a product of ranges: at large xB^ its t range can be
    // empty (t_min below the t floor). Such a vertex feeds no observed event
    // (the observed t is t^): weight 0, as for a vertex unphysical at E^.
    if (!(k.xMin < k.xMax && k.tLow < k.tHigh)) c.physical = false;
    double sigma = 0.0;
    const bool accepted = gate.acceptRadiativeTrial(k, c, r.ceiling, random, sigma);
    r.w1Sum += c.w1;
    r.w3Sum += c.w3;
    const double factor = c.physical ? c.factor() : 0.0;
    r.factorSum += factor;
    r.factorSquares += factor * factor;
    if (!c.physical) ++r.unphysicalTrials;
    if (accepted) {
      completeKinematics(box, k, c.vertexBeamEnergy);
      const RadiativeFinalState f = buildRadiativeFinalState(k, c, E);
      eventFile.writeRadiativeLine(k, f.observed, c.oneMinusZ1, c.oneMinusZ3);
      r.isrPhotons += f.hasIsrPhoton;
      r.fsrPhotons += f.hasFsrPhoton;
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
  RadiativeResult radiativeFigures;
  const auto keepCounts = [&] {
    summary.trialCount = trialCount;
    summary.acceptedCount = acceptedCount;
    if (gate) {
      summary.aboveCeilingCount = gate->aboveCeilingCount();
      summary.notANumberCount = gate->notANumberCount();
    }
    if (settings.radiative) summary.radiative = radiativeFigures;
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
  };
  try {
    gate.emplace(settings);
    if (settings.radiative) {
      const RunSettings box = vertexBoxSettings(settings);
      radiativeFigures.ceiling = radiativeCeiling(settings, vacuumPolarisationFactor(box.q2Max));
      if (settings.generator == RandomGenerator::kRootLcg) {
        TRandom random(static_cast<std::uint32_t>(settings.seed));
        radiativeTrialLoop(settings, box, random, *gate, eventFile, out, trialCount, acceptedCount, radiativeFigures);
      } else {
        PhiloxRandom random(settings.seed);
        radiativeTrialLoop(settings, box, random, *gate, eventFile, out, trialCount, acceptedCount, radiativeFigures);
      }
    } else if (settings.generator == RandomGenerator::kRootLcg) {
      TRandom random(static_cast<std::uint32_t>(settings.seed));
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
