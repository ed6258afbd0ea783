#pragma once
// Small event files for the tests of dvcstool: events of e p -> e' gamma p'
// built from the photon and electron directions, with exact four-momentum
// balance before they are printed with six significant digits like the
// generator's lines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Checksum.h"
#include "Constants.h"
#include "Defaults.h"
#include "EventReader.h"
#include "RunRecord.h"

namespace fixture {

// The bounds of the generator's beam and target for the reader.
inline constexpr dvcsio::EventBounds kBounds{dvcsgen::kBeamEnergy, dvcsgen::kProtonMass};

// Directions and energy that fix one event.
struct EventSpec {
  double photonEnergy;  // [GeV]
  double photonTheta;   // polar angle to the beam [rad]
  double photonPhi;     // azimuth about the beam [rad]
  double electronTheta; // [rad]
  double electronPhi;   // [rad]
  double phiHadron;     // written as column 4 [rad]
  double volume;        // written as column 15 [GeV^4]
};

// The 15 columns of the event: the electron energy follows from the proton
// being on shell, (A - E')^2 - |B - E' n|^2 = M^2 with A, B what the photon
// leaves of the initial energy and momentum, which is linear in E'.
inline std::vector<double> columns(const EventSpec& s) {
  constexpr double kBeamEnergy = dvcsgen::kBeamEnergy;  // [GeV]
  constexpr double kProtonMass = dvcsgen::kProtonMass;  // [GeV]
  const double g[3] = {s.photonEnergy * std::sin(s.photonTheta) * std::cos(s.photonPhi),
                       s.photonEnergy * std::sin(s.photonTheta) * std::sin(s.photonPhi),
                       s.photonEnergy * std::cos(s.photonTheta)};
  const double n[3] = {std::sin(s.electronTheta) * std::cos(s.electronPhi),
                       std::sin(s.electronTheta) * std::sin(s.electronPhi), std::cos(s.electronTheta)};
  const double a = kBeamEnergy + kProtonMass - s.photonEnergy;
  const double b[3] = {-g[0], -g[1], kBeamEnergy - g[2]};
  const double b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double nb = n[0] * b[0] + n[1] * b[1] + n[2] * b[2];
  const double ePrime = (a * a - b2 - kProtonMass * kProtonMass) / (2.0 * (a - nb));
  const double p[3] = {b[0] - ePrime * n[0], b[1] - ePrime * n[1], b[2] - ePrime * n[2]};
  const double eProton = a - ePrime;
  const double Q2 = 2.0 * kBeamEnergy * ePrime * (1.0 - n[2]);
  const double xB = Q2 / (2.0 * kProtonMass * (kBeamEnergy - ePrime));
  const double t = (eProton - kProtonMass) * (eProton - kProtonMass) -
                   (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return {xB, Q2, t, s.phiHadron, 0.0, ePrime * n[0], ePrime * n[1], ePrime * n[2],
          g[0], g[1], g[2], p[0], p[1], p[2], s.volume};
}

// One line as the generator writes it: %g (six significant digits), single spaces.
inline std::string line(const std::vector<double>& values) {
  std::string out;
  char buffer[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%g", values[i]);
    out += (i ? " " : "") + std::string(buffer);
  }
  return out + "\n";
}

// Inside the generator's region (Q2 in [1, 4], xB between its limits, t in
// [-1, t_min]): two ordinary DVCS events (Q2, xB, t near (2.0, 0.25, -0.30)
// and (1.5, 0.18, -0.49)), one with the photon 4.5 degrees from the beam
// (3.0, 0.40, -0.70) and one with the photon 0.02 degrees from the beam, at
// the foot of the collinear Bethe-Heitler peak (1.55, 0.195, -0.4707, with
// t_c = -0.4727), where the model exceeds the acceptance ceiling.
inline std::vector<EventSpec> standardSpecs() {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  return {{4.1, 14.5 * kDeg, 3.14, 28.0 * kDeg, 0.0, 0.7, 0.31},
          {4.2, 15.0 * kDeg, 3.14, 26.0 * kDeg, 0.0, 2.5, 0.22},
          {3.6, 4.5 * kDeg, 3.14, 31.5 * kDeg, 0.0, 4.0, 0.35},
          {4.0, 0.02 * kDeg, 3.14, 24.5 * kDeg, 0.0, 0.1, 0.33}};
}

inline std::string text(const std::vector<EventSpec>& specs) {
  std::string out;
  for (const auto& s : specs) out += line(columns(s));
  return out;
}

// The record of a run of the default settings that wrote the event file
// text `events` in `trials` trials and ended in `state`, made by the run
// library as the generator makes it; its settings and counts may be changed
// before recordText seals it.
inline dvcsgen::RunRecordContent recordContent(const std::string& events, long long trials,
                                               dvcsgen::RunState state = dvcsgen::RunState::kCompleted) {
  dvcsgen::RunRecordContent c;
  c.version = "test";
  c.state = state;
  if (state == dvcsgen::RunState::kFailed) c.reason = "the fixture says so";
  if (state == dvcsgen::RunState::kInterrupted) c.reason = "stopped by signal 2 (Interrupt)";
  c.startTime = "2026-12-18T18:00:00Z";
  if (state != dvcsgen::RunState::kRunning) {
    c.endTime = "2026-12-18T18:00:01Z";
    dvcsgen::RunSummary& s = c.summary.emplace();
    s.trialCount = trials;
    s.eventLines = static_cast<std::int64_t>(std::count(events.begin(), events.end(), '\n'));
    s.acceptedCount = s.eventLines;
    s.aboveCeilingCount = 1;
    s.eventBytes = events.size();
    s.eventChecksum = dvcsgen::checksumOf(events);
  }
  return c;
}

// The text of that record.
inline std::string runRecord(const std::string& events, long long trials,
                             dvcsgen::RunState state = dvcsgen::RunState::kCompleted) {
  return dvcsgen::recordText(recordContent(events, trials, state));
}

// The text of that record of a run of seed `seed` of the philox generator,
// whose seeds give independent streams: the runs of a merged sample.
inline std::string runRecordOfSeed(const std::string& events, long long trials, std::uint64_t seed) {
  dvcsgen::RunRecordContent c = recordContent(events, trials);
  c.settings.generator = dvcsgen::RandomGenerator::kPhilox;
  c.settings.seed = seed;
  return dvcsgen::recordText(c);
}

}  // namespace fixture
