#pragma once
// Physics constants of the event-file tool: the generator's beam, target and
// acceptance ceiling, the particle codes and the unit conversions of the
// output formats.

#include "CrossSectionGate.h"
#include "RunConstants.h"
#include "SamplingConstants.h"

namespace dvcsio {

// The generator's settings, taken from the generator itself: the weights are
// right only with the beam, target and ceiling the sample was drawn with.
// Electron beam energy in the laboratory, target at rest [GeV].
inline constexpr double kBeamEnergy = ::kBeamEnergy;
// Proton mass [GeV].
inline constexpr double kProtonMass = ::kProtonMass;
// Upper end of the generator's acceptance draw [nb/GeV^4].
inline constexpr double kSigmaCeiling = ::kSigmaCeiling;
// The sampled region, passed on to the readers of the weights file: the Q2
// range [GeV^2], the smallest W^2 [GeV^2], the cap of the upper xB bound, the
// floor of the lower t bound [GeV^2] and the inward margin on the limits
// (dimensionless for xB, GeV^2 for t).
inline constexpr double kQ2Min = ::kQ2Min;
inline constexpr double kQ2Max = ::kQ2Max;
inline constexpr double kW2Min = ::kW2Min;
inline constexpr double kXMaxCap = ::kXMaxCap;
inline constexpr double kTLowFloor = ::kTLowFloor;
inline constexpr double kEdgeMargin = ::kEdgeMargin;

// Picobarns per nanobarn: HepMC3 expects cross-sections in pb.
inline constexpr double kPbPerNb = 1000.0;

// PDG Monte Carlo particle codes (PDG review, "Monte Carlo particle numbering scheme").
inline constexpr int kPdgElectron = 11;
inline constexpr int kPdgPhoton = 22;
inline constexpr int kPdgProton = 2212;

}  // namespace dvcsio
