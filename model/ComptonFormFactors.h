#pragma once
// Compton form factors H, E, Htilde, Etilde of the leading-order GPD model
// (GPD parameters in GpdParameters.h), in the convention of Belitsky, Mueller,
// Kirchner (NPB 629 (2002) 323):
//   F = sum_q e_q^2 int dx [1/(xi - x - i0) -/+ 1/(xi + x - i0)] F^q(x, xi, t),
// so that Im H > 0. Direct evaluation: imaginary parts in closed form on the
// line x = xi, real parts by the dispersion integral, Re Etilde from the pion
// pole (Im Etilde = 0), plus an optional D-term subtraction constant.
//
// Skewness: the CFFs take xi, not xB. The caller converts with skewness(xB),
// xi = xB / (2 - xB), BMK's leading-twist choice, used everywhere in the model.

#include <complex>

#include "GpdParameters.h"

namespace tostrel {

// The four Compton form factors at one (xi, t, Q^2), dimensionless.
struct ComptonFormFactors {
  std::complex<double> H;
  std::complex<double> E;
  std::complex<double> Ht;  // Htilde
  std::complex<double> Et;  // Etilde: real at this order
};

// xi = xB / (2 - xB) for Bjorken xB in (0, 1).
double skewness(double xB);

// D-term subtraction constant Delta(t) = (8/9)(d1 + d3 + d5)(1 - t/M_D^2)^-alpha_D
// for t <= 0 [GeV^2]: a real, xi- and scale-independent constant added as
// Re H += Delta, Re E -= Delta. A model choice of ours (the double-
// distribution GPDs have no D-term); it fixes the sign of the interference at
// Jefferson-Lab kinematics.
double dTermSubtraction(double t);

// The pion-pole part of Re Etilde of a parameter set (Im 0); t <= 0 [GeV^2],
// xi in (0, 1). gk2009: G_P(t) / (2 xi), G_P = 4 M^2 G_A(t)/(m_pi^2 - t) with
// the axial dipole G_A. gk2012: 2 (1 + a2) M^2 g_A (Lambda^2 - m_pi^2) /
// [(m_pi^2 - t)(Lambda^2 - t) xi], the monopole pi-N-N form factor and a pion
// distribution amplitude 6z(1-z)[1 + a2 C2^(3/2)(2z-1)], whose integral
// int phi(z)/(1-z) dz = 3 (1 + a2) gives the (1 + a2).
double pionPoleEt(double xi, double t, gpd::GpdSet set = gpd::GpdSet::gk2012);

// Direct evaluation of a parameter set at xi in (0, 1), t <= 0 [GeV^2], Q2
// [GeV^2] (taken at the scale max(Q2, scaleFloor)); withDTerm adds
// dTermSubtraction(t) to Re H and subtracts it from Re E. About 10
// microseconds per call. Throws std::invalid_argument for xi outside (0, 1).
ComptonFormFactors evaluateCffs(double xi, double t, double Q2, bool withDTerm = true,
                                gpd::GpdSet set = gpd::GpdSet::gk2012,
                                double scaleFloor = gpd::kScaleFloor);

}  // namespace tostrel
