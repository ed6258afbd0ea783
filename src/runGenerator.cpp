#include "runGenerator.h"

#include "CrossSectionGate.h"
#include "PhiloxRandom.h"
#include "ProgressBar.h"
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
#include <string_view>

namespace dvcsgen {
namespace {

// The counts of a run up to and including the trial of its last event: what
// an interrupted run keeps.
struct Counts {
  std::int64_t trials = 0, accepted = 0, aboveCeiling = 0, notANumber = 0;
  RadiativeResult radiative;  // a radiative run's figures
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
  ProgressBar bar(settings.eventsWanted, "events", control.progressBar);
  // With a LUND file the wanted events are those it holds, the fiducial ones,
  // judged on the written line as the export judges it.
  const bool countFiducial = !settings.lundFile.empty();
  const FiducialCut cut = fiducialCut(settings);
  std::int64_t counted = 0;
  EventRecord written{};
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
      if (countFiducial) {
        std::string_view line = eventFile.lastLine();
        line.remove_suffix(1);  // its newline
        if (!parseEventLine(line, EventLayout::kWeighted, written) && isFiducial(written, cut)) ++counted;
      } else {
        ++counted;
      }
      now.aboveCeiling = gate.aboveCeilingCount();
      now.notANumber = gate.notANumberCount();
      atLastEvent = now;
      bar.update(counted);
      if (now.accepted % settings.progressInterval == 0) {
        bar.clear();
        writeProgressLine(out, now.accepted, now.trials - 1);
      }
    }
    watch.check(now.trials, counted, gate.largestCrossSection());
  } while (counted < settings.eventsWanted);
  return RunEnd::kCompleted;
}

// The trial loop of a radiative run: the five Born draws in the vertex box
// (the settings `box`), then u1 (ISR) and u3 (FSR), then the acceptance draw
// against the ceiling of now.radiative, on every trial; the figures of the
// corrections in now.radiative.
template <class Random>
RunEnd radiativeTrialLoop(const RunSettings& settings, const RunSettings& box, const RunControl& control,
                          Random& random, CrossSectionGate& gate, EventFile& eventFile, std::ostream& out, Counts& now,
                          Counts& atLastEvent) {
  RadiativeResult& r = now.radiative;
  std::ostringstream bound;
  bound << "the radiative ceiling " << r.ceiling << " nb/GeV^4";
  const FinishWatch watch(control, settings.eventsWanted, bound.str(), "nb/GeV^4");
  ProgressBar bar(settings.eventsWanted, "events", control.progressBar);
  const radiative::Pieces pieces = radiativePieces(settings);
  const double E = settings.beamEnergy;
  do {
    if (control.stopped()) return RunEnd::kInterrupted;
    if constexpr (std::is_same_v<Random, RootLcg>) requireFreshDraws(control, random.Draws());
    TrialKinematics k = drawKinematics(box, random);
    const double u1 = random.Uniform(0.0, 1.0);
    const double u3 = random.Uniform(0.0, 1.0);
    radiative::CollinearTrial c = radiative::collinearTrial(u1, u3, k.Q2, k.nu, E, settings.omegaMin, pieces);
    // The box is not a product of ranges: at large xB^ its t range can be
    // empty (t_min below the t floor). Such a vertex feeds no observed event
    // (the observed t is t^): weight 0, as for a vertex unphysical at E^.
    if (!(k.xMin < k.xMax && k.tLow < k.tHigh)) c.physical = false;
    // The box keeps the margin edgeMargin inside the backward-electron limit
    // at E; at E^ the vertex keeps it too, so that the line's six digits,
    // from which the tools weigh the event again, stay inside that limit (a
    // vertex 2e-6 inside it at 10.6 GeV fell outside once rounded).
    if (!(k.xB >= backwardLimitXB(k.Q2, c.vertexBeamEnergy, box.targetMass) + box.edgeMargin))
      c.physical = false;
    double sigma = 0.0;
    const bool accepted = gate.acceptRadiativeTrial(k, c, r.ceiling, random, sigma);
    ++now.trials;
    r.w1Sum += c.w1;
    r.w3Sum += c.w3;
    const double factor = c.physical ? c.factor() : 0.0;
    r.factorSum += factor;
    r.factorSquares += factor * factor;
    if (sigma > r.ceiling * r.largestCeilingRatio) r.largestCeilingRatio = sigma / r.ceiling;
    if (!c.physical) ++r.unphysicalTrials;
    if (accepted) {
      completeKinematics(box, k, c.vertexBeamEnergy);
      const RadiativeFinalState f = buildRadiativeFinalState(k, c, E);
      eventFile.writeRadiativeLine(k, f.observed, c.oneMinusZ1, c.oneMinusZ3);
      r.isrPhotons += f.hasIsrPhoton;
      r.fsrPhotons += f.hasFsrPhoton;
      ++now.accepted;
      now.aboveCeiling = gate.aboveCeilingCount();
      now.notANumber = gate.notANumberCount();
      atLastEvent = now;
      bar.update(now.accepted);
      if (now.accepted % settings.progressInterval == 0) {
        bar.clear();
        writeProgressLine(out, now.accepted, now.trials - 1);
      }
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
    if (settings.radiative) summary.radiative = c.radiative;
    summary.eventLines = eventFile.lineCount();
    summary.eventBytes = eventFile.byteCount();
    summary.eventChecksum = eventFile.checksum();
  };
  try {
    if (control.start) control.start();
    eventFile.start();
    gate.emplace(settings);
    if (settings.radiative) {
      const RunSettings box = vertexBoxSettings(settings);
      now.radiative.ceiling = radiativeCeiling(settings, vacuumPolarisationFactor(box.q2Max));
      atLastEvent.radiative.ceiling = now.radiative.ceiling;
      if (settings.generator == RandomGenerator::kRootLcg) {
        RootLcg random(static_cast<std::uint32_t>(settings.seed));
        end = radiativeTrialLoop(settings, box, control, random, *gate, eventFile, out, now, atLastEvent);
      } else {
        PhiloxRandom random(settings.seed);
        end = radiativeTrialLoop(settings, box, control, random, *gate, eventFile, out, now, atLastEvent);
      }
    } else if (settings.generator == RandomGenerator::kRootLcg) {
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
