#pragma once
// Defaults of the generator run: beam, target and the run's own settings.

#include <cstdint>

namespace dvcsgen {

// Electron beam energy in the laboratory [GeV]; the target proton is at rest.
inline constexpr double kBeamEnergy = 5.75;
// Proton mass [GeV]: the PDG value 0.93827208816 GeV to six decimals, as the
// generator has always used it.
inline constexpr double kProtonMass = 0.938272;

// Accepted events a run produces before it stops.
inline constexpr std::int64_t kEventsWanted = 20000;
// A progress line is printed after every this many accepted events.
inline constexpr std::int64_t kProgressInterval = 1000;
// Seed of the run's random generator when none is given: fixed, so every run repeats.
inline constexpr std::uint64_t kRandomSeed = 65539;
// Upper end of the acceptance draw, in the units of the model's total
// cross-section [nb/GeV^4]; its lower end is 0.
inline constexpr double kSigmaCeiling = 20.0;

// Name of the event file, in the working directory.
inline constexpr const char* kEventFileName = "eventravu_Vindle.out";

}  // namespace dvcsgen
