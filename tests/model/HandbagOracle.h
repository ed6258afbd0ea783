#pragma once
// Test oracle: the amplitudes of e p -> e' p' gamma with explicit Dirac
// spinors and matrices, the Bethe-Heitler one and the twist-two handbag
// amplitude of the virtual Compton process in the light-cone frame of the two
// photons (docs/physics.md, section 4), summed over spins at fixed beam
// helicity. Nothing here shares a formula with the model's harmonic
// expansions; the event comes from DiracOracle.h.

#include <array>
#include <complex>

#include "DiracOracle.h"

namespace oracle {

// The twist-two Compton form factors of the handbag amplitude.
struct HandbagCffs {
  std::complex<double> H, E, Ht, Et;
};

// At one beam helicity, divided by e^6 [GeV^-2]: 1/2 sum over the nucleon
// spins, the final electron spin and the photon polarisations of |M_BH|^2,
// |M_VCS|^2 and 2 Re(M_BH* M_VCS). Multiplied by the model's prefactor they
// are the cross-section pieces.
struct SpinSums {
  double bh;
  double dvcs;
  double interference;
};

// For an electron beam of helicity lambda = +1 or -1, proton form factors F1,
// F2 at the event's t, proton mass m [GeV].
SpinSums handbagSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f, double m);

// The same for a positron beam of helicity lambda, from the Feynman rules of
// the antiparticle, with no charge flipped by hand: the vertices are the
// electron field's, the lepton line is vbar(k) ... v(k') with the fermion
// flow against the positron's momentum (so the propagators carry minus the
// positron's momenta), and v(k, lambda) of the massless positron is
// u(k, -lambda) up to a phase (a right-handed positron is left-chiral).
SpinSums handbagPositronSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f,
                                 double m);

// The same sums, not averaged, for a target proton of definite spin along the
// laboratory unit vector spin (rest-frame spinor sqrt(2m)(chi, 0),
// sigma.spin chi = chi), in the exact model's prescription: the
// photon-helicity-conserving part of the handbag,
// T_R1 = (1 + kappa/2)^-1 sum_b eps2(b) [eps2*(b) T_A(G) eps1(b)] eps1*(b), with
// f the helicity-conserving CFFs mapped onto the handbag's
// G = (H, E, Ht, [Et - 4m^2/Q^2 Ht]/(1 + t/Q^2)) (Braun, Manashov, Mueller,
// Pirnay, arXiv:1401.7621), kappa = (Q^2 - t + 2 xB t)/(sqrt(1 + eps^2)(Q^2 + t)) - 1.
SpinSums conservingSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f, double m,
                            const std::array<double, 3>& spin);

}  // namespace oracle
