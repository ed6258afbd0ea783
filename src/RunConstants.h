#pragma once
// Constants of the generator run: beam, target and the run's own settings.

#include <cstdint>

// Electron beam energy in the laboratory [GeV]; the target proton is at rest.
inline constexpr double kBeamEnergy = 5.75;
// Proton mass [GeV]: the PDG value 0.93827208816 GeV to six decimals, as the
// generator has always used it.
inline constexpr double kProtonMass = 0.938272;

// Accepted events a run produces before it stops.
inline constexpr std::int64_t kEventsWanted = 20000;
// A progress line is printed after every this many accepted events.
inline constexpr std::int64_t kProgressInterval = 1000;
// Seed of the run's one random generator: fixed, so every run repeats.
inline constexpr std::uint32_t kRandomSeed = 65539;
