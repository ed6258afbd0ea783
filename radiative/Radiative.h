#pragma once
// Lepton-side QED radiative corrections to e p -> e' p' gamma, as the trial
// loop needs them: the collinear initial- and final-state radiation (ISR,
// FSR) drawn from the electron structure function of E.A. Kuraev and V.S.
// Fadin (Sov. J. Nucl. Phys. 41 (1985) 466), exponentiated at O(beta), with
// the weights of its sampler; the non-logarithmic K-factor; the soft-photon
// factor of a fixed-point estimate; and the widening of the generation box by
// the radiative shifts. Vacuum polarisation belongs to the model (TOstrel).
// Plain values in, plain values out: GeV, GeV^2; all corrections dimensionless.
// Electrons are massless except in L = ln(Q^2/m^2). A hat marks vertex (Born)
// quantities in the comments: E^ = z1 E is the beam energy at the vertex.

#include "RadiativeConstants.h"

namespace dvcsgen::radiative {

// L = ln(Q2/m^2), the large logarithm, at Q2 [GeV^2] for the electron mass m [GeV].
double largeLog(double Q2, double electronMass = kElectronMass);

// beta = 2a(L - 1), the radiator: the coefficient of ln(Delta E) in the soft
// factor, and the exponent of the structure function (one leg carries beta/2).
double radiator(double Q2, double electronMass = kElectronMass);

// The dilogarithm Li2(x) for x in [0, 1].
double dilogarithm(double x);
// Li2(1 - s) for s in [0, 1], without forming 1 - s (s = sin^2(theta/2) for
// the electron angle, small at forward angles).
double dilogarithmOfOneMinus(double s);

// --- The structure function and its sampler.
// D(z) = (beta/2)(1 - z)^(beta/2 - 1)(1 + 3beta/8) - (beta/4)(1 + z) is drawn
// as 1 - z = u^(2/beta) with u uniform in [0, 1), with the weight
// w = D / [(beta/2)(1 - z)^(beta/2 - 1)]; <w> = 1.

// 1 - z for the uniform draw u in [0, 1) and the radiator beta: kept as the
// drawn value (z from it, never the other way).
double drawOneMinusZ(double u, double beta);
// w(1 - z) = (1 + 3beta/8) - (1/2)(1 + z)(1 - z)^(1 - beta/2), in
// [1/2 + 3beta/8 - O(beta^2), 1 + 3beta/8].
double samplerWeight(double oneMinusZ, double beta);
// The largest weight of one leg, 1 + 3beta/8 (at z = 1).
double largestSamplerWeight(double beta);

// --- Vertex and soft photons, closed forms for Q^2 >> m^2 (the notes,
// section 2.2), for electron energies E, Eprime [GeV] in the frame of the cut
// and a sphere |l| < deltaE [GeV] in that frame; cos^2(theta/2) = 1 - Q^2/(4 E E').

// delta_V = a[(3/2)L - 2 - L^2/2 + pi^2/6], the vertex (its infrared term removed).
double vertexCorrection(double Q2, double electronMass = kElectronMass);
// delta_R = a[(L - 1) ln(dE^2/(E E')) + L^2/2 - pi^2/3 - (1/2)ln^2(E/E') + Li2(cos^2(theta/2))].
double softEmission(double Q2, double E, double Eprime, double deltaE, double electronMass = kElectronMass);
// A = a(L - 1) ln(dE^2/(E E')): all of the cut dependence, exponentiated.
double softLog(double Q2, double E, double Eprime, double deltaE, double electronMass = kElectronMass);
// R = a[(3/2)L - 2 - (1/2)ln^2(E/E') - pi^2/6 + Li2(cos^2(theta/2))], so that
// delta_V + delta_R = A + R and sigma(omega < dE) = sigma_Born e^A (1 + R).
double softRemainder(double Q2, double E, double Eprime, double electronMass = kElectronMass);

// delta_K = R - (3/4)beta = a[-1/2 - (1/2)ln^2(E/E') - pi^2/6 + Li2(cos^2(theta/2))]:
// the part of the O(alpha) soft-plus-virtual correction that the structure
// functions do not contain, at the vertex (E^, E^', Q^2^). Free of L, and
// below -a/2 everywhere. The point must be physical: 0 < Q2 <= 4 E E'.
double kFactorDelta(double Q2, double E, double Eprime);

// --- One trial (the notes, section 3.2).

// What the radiative draws of one trial make of its vertex point.
struct CollinearTrial {
  double beta = 0;             // beta^ = beta(Q2^) of the trial
  double oneMinusZ1 = 0;       // drawn ISR 1 - z1 (as drawn, for the event line and the weight)
  double oneMinusZ3 = 0;       // drawn FSR 1 - z3 (likewise)
  double w1 = 0, w3 = 0;       // sampler weights of the drawn values (samplerWeight to rounding)
  bool physical = false;       // the vertex is physical at E^: E^ > nu^ and 4 E^ (E^ - nu^) >= Q2^
  bool isrPhoton = false;      // (1 - z1) E >= omegaMin: the ISR photon is made
  bool fsrPhoton = false;      // (1 - z3) E^' >= omegaMin: the FSR photon is made (physical trials only)
  double z1 = 1, z3 = 1;       // the fractions the kinematics uses: 1 without the photon
  double vertexBeamEnergy = 0; // E^ = z1 E [GeV], the Born's beam energy
  double vertexEprime = 0;     // E^' = E^ - nu^ [GeV], the Born electron's energy
  double kFactor = 0;          // 1 + delta_K at (Q2^, E^, E^'); 0 for an unphysical vertex
  // The factor of sigma_Born(E^) in the trial's value: w1 w3 (1 + delta_K)
  // (0 for an unphysical vertex, which is rejected before the builder).
  double factor() const { return w1 * w3 * kFactor; }
};

// The pieces of the corrections a run takes (vacuum polarisation is the model's
// option, TOstrelOptions::vacuumPolarisation). A leg switched off has 1 - z = 0
// and w = 1 whatever its draw; the trial still makes the draw, so that the
// stream of draws does not depend on the switches.
struct Pieces {
  bool isr = true;      // initial-state radiation
  bool fsr = true;      // final-state radiation
  bool kFactor = true;  // 1 + delta_K (else 1)
};

// The ISR and FSR of a trial from its draws u1, u3 in [0, 1) (draws 6 and 7,
// after the five Born draws), its vertex Q2^ [GeV^2] and nu^ [GeV] (from Q2^
// and xB^), the nominal beam energy [GeV], the photon threshold omegaMin [GeV]
// and the pieces taken.
CollinearTrial collinearTrial(double u1, double u3, double vertexQ2, double vertexNu, double beamEnergy,
                              double omegaMin, const Pieces& pieces = {});

// --- The generation box (the notes, section 3.4).

// The vertex box that holds every vertex point feeding an observed event
// inside the Born box (Q^2 in [q2Min, q2Max], W^2 >= w2Min) with a total
// radiated energy <= omegaMax and an observed electron energy >= eprimeMin:
// Q2^ in [q2Min (1 - omegaMax/E), q2Max (1 + omegaMax/eprimeMin)] and
// W2^ >= w2Min - omegaMax (2M + q2Max/eprimeMin), or just above the threshold
// M^2 of p' gamma where that floor falls below it (every vertex lies above
// it); no cap on xB^ (the W^2 floor bounds it: xBMax at Q2^ = q2Max); the
// backward-electron lower bound of xB at the nominal E, t and the azimuths as
// in the Born box.
struct VertexBox {
  double q2Min = 0, q2Max = 0;  // [GeV^2]
  double w2Min = 0;             // [GeV^2]
  double xBMax = 0;             // the largest xB^ of the W^2 floor, at q2Max
  double betaMin = 0, betaMax = 0;  // the radiator at q2Min and q2Max
  // Width of the Q2^ draw [GeV^2], in place of the Born's in the trial volume.
  double q2Width() const { return q2Max - q2Min; }
  // Bound of w1 w3 over the box, (1 + 3 betaMax/8)^2: a factor of the ceiling.
  double weightProductBound() const;
};

// The box for beam energy E and proton mass M [GeV]; throws std::invalid_argument
// (naming the value) unless 0 <= omegaMax < E, eprimeMin > 0 and the Born box is
// 0 < q2Min <= q2Max.
VertexBox widenedBox(double q2Min, double q2Max, double w2Min, double beamEnergy, double targetMass,
                     double omegaMax, double eprimeMin);

}  // namespace dvcsgen::radiative
