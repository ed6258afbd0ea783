#pragma once
// Constants of the lepton-side QED radiative corrections (Radiative.h), with
// their units and sources, and the defaults of the corrections' settings.

#include <numbers>

namespace dvcsgen::radiative {

// Fine-structure constant at zero momentum transfer (dimensionless); CODATA
// 2018, E. Tiesinga et al., Rev. Mod. Phys. 93 (2021) 025010.
inline constexpr double kAlpha = 1.0 / 137.035999;
// a = alpha/pi (dimensionless), the expansion parameter of the corrections.
inline constexpr double kAlphaOverPi = kAlpha / std::numbers::pi;
// Electron mass [GeV]; CODATA 2018 (as above), 0.51099895000 MeV. It enters
// only the large logarithm L = ln(Q^2/m^2): the electron is massless elsewhere.
inline constexpr double kElectronMass = 0.51099895e-3;

// Defaults of the settings (the radiative-corrections notes, sections 3.2 and 3.4).
// Photon threshold [GeV]: an ISR or FSR photon below it is not made (its
// fraction is taken as 1 in the kinematics; the weights keep the drawn value).
inline constexpr double kDefaultOmegaMin = 1e-3;
// The loosest cut on the total radiated energy any analysis of the run will
// use [GeV]: it sets how far the vertex box is widened.
inline constexpr double kDefaultOmegaMax = 0.3;
// The lowest observed electron energy analysed near the edges of the box [GeV].
inline constexpr double kDefaultEprimeMin = 1.0;

}  // namespace dvcsgen::radiative
