#pragma once
// Twist-two DVCS squared and DVCS-Bethe-Heitler interference coefficients for
// an unpolarised proton and a longitudinally polarised electron beam, at
// leading order, in the harmonic form of Belitsky, Mueller, Kirchner (NPB 629
// (2002) 323). Pure functions of the kinematics, the elastic form factors F1,
// F2 and the Compton form factors (taken at xi = xB/(2 - xB)).
//
// Angle: the harmonics multiply cos and sin of phi_BMK = pi - phi_Trento
// (cos phi_BMK = -cos phi_Trento, sin phi_BMK = sin phi_Trento).
// Cross-section: d^4 sigma/(dxB dQ^2 d|t| dphi) = alpha^3 / (32 pi M^2 E^2 xB
// sqrt(1+eps^2)) (|T_BH|^2 + |T_DVCS|^2 + I)/e^6 (hbar c)^2.

#include <complex>

#include "ComptonFormFactors.h"

namespace tostrel {

// C^DVCS = [4(1-x)(|H|^2+|Ht|^2) - x^2 2Re(H E* + Ht Et*)
//           - (x^2 + (2-x)^2 t/4M^2)|E|^2 - x^2 t/4M^2 |Et|^2] / (2-x)^2,
// x = xB, t < 0 [GeV^2].
double dvcsCoefficient(double xB, double t, const ComptonFormFactors& f);

// c0^DVCS = 2(2 - 2y + y^2) C^DVCS: at twist two the only harmonic, so
// |T_DVCS|^2 does not depend on the azimuth or the beam helicity.
double dvcsHarmonic0(double xB, double y, double t, const ComptonFormFactors& f);

// |T_DVCS|^2 / e^6 = c0^DVCS / (y^2 Q^2) [GeV^-2], Q2 [GeV^2].
double dvcsSquared(double xB, double y, double Q2, double t, const ComptonFormFactors& f);

// C^I = F1 H + x/(2-x)(F1+F2) Ht - t/4M^2 F2 E (Etilde does not enter).
std::complex<double> interferenceCoefficient(double xB, double t, double F1, double F2,
                                             const ComptonFormFactors& f);

// Delta C^I = -x/(2-x)(F1+F2)[x/(2-x)(H + E) + Ht].
std::complex<double> interferenceDeltaCoefficient(double xB, double F1, double F2,
                                                  const ComptonFormFactors& f);

// Harmonics of the interference, for an electron beam:
//   I/e^6 = [c0 + c1 cos phi_BMK + s1 sin phi_BMK] / (xB y^3 t P1 P2),
// with the BMK lepton propagators P1, P2 (t P1 P2 > 0); for a positron beam
// the whole term changes sign. Harmonics of order two and three vanish at
// this order.
struct InterferenceHarmonics {
  double c0;  // -8(2-y) Re[(2-y)^2/(1-y) K^2 C^I + t/Q^2 (1-y)(2-x)(C^I + Delta C^I)]
  double c1;  // -8K(2 - 2y + y^2) Re C^I: negative for Re C^I > 0 in BMK's angle
  double s1;  // +8K lambda y(2-y) Im C^I
};

// The interference harmonics at xB, y, Q2 [GeV^2], t < 0 [GeV^2], the BMK
// kinematic factor K >= 0, F1, F2 at this t, and the beam helicity lambda
// (+1 or -1; for a partly polarised beam its longitudinal polarisation in
// [-1, 1], since only s1 depends on it, linearly).
InterferenceHarmonics interferenceHarmonics(double xB, double y, double Q2, double t, double K,
                                            double F1, double F2, const ComptonFormFactors& f,
                                            double lambda);

// The same harmonics with c1 and s1 divided by the power of K they carry, for
// lambda = +1: finite where K vanishes (t = t_min), where the azimuthal average
// needs c1/K.
struct InterferenceCoefficients {
  double c0;       // as InterferenceHarmonics::c0
  double c1OverK;  // c1 / K = -8(2 - 2y + y^2) Re C^I
  double s1OverK;  // s1 / (K lambda) = +8 y(2-y) Im C^I
};

// c0, c1/K, s1/(K lambda) at xB, y, Q2 [GeV^2], t < 0 [GeV^2], K^2 and F1, F2 at this t.
InterferenceCoefficients interferenceCoefficients(double xB, double y, double Q2, double t, double K2,
                                                  double F1, double F2, const ComptonFormFactors& f);

}  // namespace tostrel
