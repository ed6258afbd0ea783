#pragma once
// Constants of the event-file tool's outputs: particle codes and the unit
// conversions of the export formats. The run's own defaults are the run
// library's (Defaults.h).

namespace dvcsio {

// Picobarns per nanobarn: HepMC3 expects cross-sections in pb.
inline constexpr double kPbPerNb = 1000.0;

// PDG Monte Carlo particle codes (PDG review, "Monte Carlo particle numbering scheme").
inline constexpr int kPdgElectron = 11;
inline constexpr int kPdgPositron = -11;
inline constexpr int kPdgPhoton = 22;
inline constexpr int kPdgProton = 2212;

}  // namespace dvcsio
