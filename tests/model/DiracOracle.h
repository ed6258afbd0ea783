#pragma once
// Test oracle: the spin-averaged Bethe-Heitler amplitude squared of
// e p -> e' p' gamma from explicit 4x4 Dirac matrices (trace technique), on
// laboratory four-vectors built here from (xB, Q^2, t, phi_Trento), and the
// cross-section from it through the three-body phase space. It shares no
// formula with the model's harmonic expansion.

#include <array>

namespace oracle {

// Four-vector (E, px, py, pz) [GeV], metric (+, -, -, -).
using FourVector = std::array<double, 4>;

// The five momenta of one event in the laboratory (beam along +z, target at rest).
struct Event {
  FourVector k;       // beam electron
  FourVector kPrime;  // scattered electron
  FourVector p1;      // target proton
  FourVector p2;      // recoil proton
  FourVector q2;      // real photon
};

double dot(const FourVector& a, const FourVector& b);

// Momenta for beam energy E [GeV], xB, Q2 [GeV^2], t < 0 [GeV^2] and the Trento
// azimuth phi [rad] of the photon about q1 = k - k' (phi = 0: photon on the
// side of the lepton momenta; right-handed about q1); proton mass m [GeV].
Event makeEvent(double E, double xB, double Q2, double t, double phi, double m);

// |T_BH|^2 / e^6 [GeV^-2]: both lepton diagrams, proton vertex
// F1 gamma^mu + i F2 sigma^{mu nu} Delta_nu / (2m), photon polarisations summed
// with -g, averaged over the initial spins (1/4 of the sum).
double bhAmplitudeSquared(const Event& e, double F1, double F2, double m);

// d^4 sigma / (dxB dQ^2 dt dphi) [nb/GeV^4] from ampSq = |T|^2 / e^6 [GeV^-2]:
// flux 1/(4 k.p1), phase space in (xB, Q^2, t, phi) with the lepton azimuth
// integrated; e^2 = 4 pi alpha, hbarC2 [nb GeV^2].
double crossSection(const Event& e, double ampSq, double m, double alpha, double hbarC2);

}  // namespace oracle
