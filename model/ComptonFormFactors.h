#pragma once
// Compton form factors H, E, Htilde, Etilde of the leading-order GPD model
// (GPD parameters in GpdParameters.h), in the convention of Belitsky, Mueller,
// Kirchner (NPB 629 (2002) 323):
//   F = sum_q e_q^2 int dx [1/(xi - x - i0) -/+ 1/(xi + x - i0)] F^q(x, xi, t),
// so that Im H > 0. Direct evaluation: imaginary parts in closed form on the
// line x = xi, real parts by the dispersion integral, Re Etilde from the pion
// pole (Im Etilde = 0), plus an optional D-term subtraction constant.
//
// Skewness: the CFFs take xi, not xB; xi is the only kinematic argument of the
// GPD model besides t and the scale mu^2 = max(Q^2, 1.69 GeV^2). The caller
// converts: exactSkewness(xB, t, Q2) for the exact-kinematics model (every
// use of xi in the GPD model takes it: the GPDs on the line x = xi, the pole
// of the dispersion integral, Re Etilde = G_P/(2 xi)), skewness(xB) =
// xB/(2 - xB) for the 2002 leading-twist formulas. The D-term depends on t alone.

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

// xi = xB / (2 - xB) for Bjorken xB in (0, 1): BMK 2002's leading-twist skewness.
double skewness(double xB);

// xi = xB (1 + t/(2Q^2)) / (2 - xB + xB t/Q^2) = -qbar^2/(P.qbar), qbar = (q1 + q2)/2,
// P = P1 + P2: the skewness of the exact-kinematics model (docs/physics.md,
// section 1), for xB in (0, 1), t <= 0 and Q2 > 0 [GeV^2]. Equals skewness(xB) at t = 0.
double exactSkewness(double xB, double t, double Q2);

// D-term subtraction constant Delta(t) = (8/9)(d1 + d3 + d5)(1 - t/M_D^2)^-alpha_D
// for t <= 0 [GeV^2]: a real, xi- and scale-independent constant added as
// Re H += Delta, Re E -= Delta. A model choice of ours (the double-
// distribution GPDs have no D-term). Without it Re C^I has the opposite sign
// at Jefferson-Lab kinematics, and so has the unpolarised interference near
// phi_Trento = 0, where it is largest; near phi_Trento = pi its sign does not
// change. At xB = 0.343, Q^2 = 1.82, t = -0.172 the interference at 7.5
// degrees is +26.1 pb/GeV^4 without the D-term and -41.0 with it (2002
// formulas; exact kinematics +16.8 and -22.7), at 172.5 degrees -11.1 and
// -7.3 (exact: -6.8 and -8.1).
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
