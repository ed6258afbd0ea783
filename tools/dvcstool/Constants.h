#pragma once
// Physics constants of the event-file tool: the settings of the generator's
// default run (for event files that come without a run record), the particle
// codes and the unit conversions of the output formats.

namespace dvcsio {

// Settings of dvcsgen run without arguments; a run record overrides them all.
// Electron beam energy in the laboratory, target at rest [GeV].
inline constexpr double kDefaultBeamEnergy = 5.75;
// Proton mass of the generator's kinematics [GeV]: the PDG value to six decimals.
inline constexpr double kDefaultProtonMass = 0.938272;
// Upper end of the generator's acceptance draw [nb/GeV^4].
inline constexpr double kDefaultSigmaCeiling = 20.0;
// Q2 range [GeV^2] and smallest W2 [GeV^2] of the generator's region.
inline constexpr double kDefaultQ2Min = 1.0;
inline constexpr double kDefaultQ2Max = 4.0;
inline constexpr double kDefaultW2Min = 4.0;
// Floor of the lower xB bound, cap of the upper one, floor of the lower t
// bound [GeV^2] and the inward margin on the limits (dimensionless for xB,
// GeV^2 for t) of that region.
inline constexpr double kDefaultXMinFloor = 0.01;
inline constexpr double kDefaultXMaxCap = 0.5;
inline constexpr double kDefaultTLowFloor = -1.0;
inline constexpr double kDefaultEdgeMargin = 1e-5;

// Picobarns per nanobarn: HepMC3 expects cross-sections in pb.
inline constexpr double kPbPerNb = 1000.0;

// PDG Monte Carlo particle codes (PDG review, "Monte Carlo particle numbering scheme").
inline constexpr int kPdgElectron = 11;
inline constexpr int kPdgPhoton = 22;
inline constexpr int kPdgProton = 2212;

}  // namespace dvcsio
