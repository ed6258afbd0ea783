#pragma once
// Constants of the vacuum polarisation (VacuumPolarisation.h), with their units and sources.

namespace tostrel::vp {

// Charged-lepton masses [GeV]; Particle Data Group, R.L. Workman et al.,
// Prog. Theor. Exp. Phys. 2022, 083C01.
inline constexpr double kElectronMass = 0.51099895e-3;
inline constexpr double kMuonMass = 0.1056583755;
inline constexpr double kTauMass = 1.77686;

// Below this Q^2/m^2 (dimensionless) a lepton loop takes its small-Q^2 series:
// the closed form cancels between terms of size 4m^2/Q^2 there.
inline constexpr double kSeriesBelowQ2OverM2 = 1e-3;

// One band of the hadronic parametrisation: Delta alpha_had = A + B ln(1 + C Q^2)
// for sqrt(Q^2) up to upperEdge [GeV]; A, B dimensionless, C [GeV^-2].
struct HadronicBand {
  double upperEdge, A, B, C;
};

// The hadronic vacuum polarisation at spacelike momenta of H. Burkhardt and
// B. Pietrzyk, Phys. Lett. B 513 (2001) 46, in its five bands of sqrt(Q^2)
// (the last ends at the Z mass, 91.1876 GeV).
inline constexpr HadronicBand kHadronicBands[] = {
    {0.7, 0.0, 0.0023092, 3.9925370},
    {2.0, 0.0, 0.0022333, 4.2191779},
    {4.0, 0.0, 0.0024402, 3.2496684},
    {10.0, 0.0, 0.0027340, 2.0995092},
    {91.1876, 0.0010485, 0.0029431, 1.0},
};

}  // namespace tostrel::vp
