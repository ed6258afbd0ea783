#pragma once
// Small event files for the tests of dvcstool: events of e p -> e' gamma p'
// built from the photon and electron directions, with exact four-momentum
// balance before they are printed with six significant digits like the
// generator's lines.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Constants.h"
#include "EventReader.h"

namespace fixture {

// The bounds of the generator's beam and target for the reader.
inline constexpr dvcsio::EventBounds kBounds{dvcsio::kDefaultBeamEnergy, dvcsio::kDefaultProtonMass};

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
  constexpr double kBeamEnergy = dvcsio::kDefaultBeamEnergy;  // [GeV]
  constexpr double kProtonMass = dvcsio::kDefaultProtonMass;  // [GeV]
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

// The text of a generator run record for the event file text `events`: the
// default run's settings, `trials` trials, in `state`; lines and bytes those
// of `events` unless given.
inline std::string runRecord(const std::string& events, long long trials, const std::string& state = "completed",
                             long long lines = -1, long long bytes = -1) {
  if (lines < 0) lines = static_cast<long long>(std::count(events.begin(), events.end(), '\n'));
  if (bytes < 0) bytes = static_cast<long long>(events.size());
  return R"({"format": "dvcsgen run record", "format_version": 2, "program": "dvcsgen", "version": "test",
  "state": ")" + state + R"(", "reason": "the fixture says so", "generator": "root-lcg", "seed": 65539,
  "settings": {"beam_energy_gev": 5.75, "target_mass_gev": 0.938272, "events_wanted": 20000,
    "progress_interval": 1000, "event_file": "eventravu_Vindle.out", "q2_min_gev2": 1.0, "q2_max_gev2": 4.0,
    "w2_min_gev2": 4.0, "edge_margin": 1e-05, "xb_min_floor": 0.01, "xb_max_cap": 0.5, "t_low_floor_gev2": -1.0,
    "t_high_cap_gev2": -0.005, "phi_span_rad": 6.2831853, "volume_factor_rad_gev2": 18.84955592153876,
    "sigma_ceiling_nb_per_gev4": 20.0, "model": "full", "d_term": true, "formulas": "exact", "cff_model": "km15"},
  "start_time": "2026-12-18T18:00:00Z", "end_time": "2026-12-18T18:00:01Z",
  "counts": {"trials": )" + std::to_string(trials) + R"(, "accepted": 4, "above_ceiling": 1, "not_a_number": 0},
  "event_file_lines": )" + std::to_string(lines) + R"(, "event_file_bytes": )" + std::to_string(bytes) + "}\n";
}

}  // namespace fixture
