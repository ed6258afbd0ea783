#pragma once
// Physical constants of the cross-section model, with their units and sources.

namespace tostrel {

// Fine-structure constant at zero momentum transfer (dimensionless);
// CODATA 2018, E. Tiesinga et al., Rev. Mod. Phys. 93 (2021) 025010.
inline constexpr double kAlpha = 1.0 / 137.035999;

// (hbar c)^2 [nb GeV^2]: converts GeV^-2 to nb; Particle Data Group,
// R.L. Workman et al., Prog. Theor. Exp. Phys. 2022, 083C01 (physical constants).
inline constexpr double kHbarC2 = 0.3893794e6;

// Proton mass [GeV]; Particle Data Group 2022 (as above), rounded to 1 keV.
inline constexpr double kProtonMass = 0.938272;
// 1 / (4 M^2) [GeV^-2], the scale of tau = -t/(4 M^2) and of t/(4 M^2).
inline constexpr double kInverseFourM2 = 1.0 / (4.0 * kProtonMass * kProtonMass);

// Proton magnetic moment in nuclear magnetons (dimensionless); CODATA 2018 (as above).
inline constexpr double kMuProton = 2.7928473;

// pi at full double precision (dimensionless).
inline constexpr double kPi = 3.141592653589793;

}  // namespace tostrel
