#pragma once
// Physics constants of the event-file tool: the generator's beam, target and
// acceptance ceiling, the particle codes and the unit conversions of the
// output formats.

#include "CrossSectionGate.h"
#include "RunConstants.h"

namespace dvcsio {

// The generator's settings, taken from the generator itself: the weights are
// right only with the beam, target and ceiling the sample was drawn with.
// Electron beam energy in the laboratory, target at rest [GeV].
inline constexpr double kBeamEnergy = ::kBeamEnergy;
// Proton mass [GeV].
inline constexpr double kProtonMass = ::kProtonMass;
// Electron mass [GeV] (PDG), written only in the LUND mass column; the
// kinematics neglect it, as the generator does.
inline constexpr double kElectronMass = 0.000511;
// Upper end of the generator's acceptance draw [nb/GeV^4].
inline constexpr double kSigmaCeiling = ::kSigmaCeiling;

// Picobarns per nanobarn: HepMC3 expects cross-sections in pb.
inline constexpr double kPbPerNb = 1000.0;

// PDG Monte Carlo particle codes (PDG review, "Monte Carlo particle numbering scheme").
inline constexpr int kPdgElectron = 11;
inline constexpr int kPdgPhoton = 22;
inline constexpr int kPdgProton = 2212;

}  // namespace dvcsio
