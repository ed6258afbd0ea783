#pragma once
// Elastic electromagnetic form factors of the proton: Kelly's fit,
// J.J. Kelly, Phys. Rev. C 70 (2004) 068202, Table I.

namespace tostrel {

// Kelly's parametrisation G(tau) = (1 + a1 tau) / (1 + b1 tau + b2 tau^2 + b3 tau^3),
// tau = -t / (4 M^2); all parameters dimensionless.
struct KellyParameters {
  double a1, b1, b2, b3;
};

// Electric form factor G_E of the proton.
inline constexpr KellyParameters kKellyElectric{-0.24, 10.98, 12.82, 21.97};
// Magnetic form factor of the proton over its magnetic moment, G_M / mu_p.
inline constexpr KellyParameters kKellyMagnetic{0.12, 10.97, 18.86, 6.55};

// Dirac and Pauli form factors F1, F2 (dimensionless) at one momentum transfer.
struct DiracPauli {
  double F1;
  double F2;
};

// Kelly's G(tau) for one set of parameters; tau = -t / (4 M^2) >= 0.
double kellyForm(const KellyParameters& p, double tau);

// F1 and F2 of the proton at squared momentum transfer minusT = -t >= 0 [GeV^2].
DiracPauli protonFormFactors(double minusT);

}  // namespace tostrel
