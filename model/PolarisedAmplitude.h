#pragma once
// The amplitudes of e p -> e' p' gamma for a proton of definite spin, in the
// model of the exact-kinematics formulas (prescription R1_xi: the
// photon-helicity-conserving Compton amplitudes of the twist-two handbag,
// BMJ 2012 helicity CFFs F_++ = (H, E, Htilde, Etilde), F_0+ = F_-+ = 0), with
// explicit spinors: the nucleon spin kept, which the harmonic formulas of
// BmjHarmonics.h average over. Formula sheet: docs/physics.md, "A polarised
// target".
//
// Frame: the virtual-photon frame with the scattered electron at azimuth 0,
// x along the beam's part transverse to q1 (the lepton side), z along q1,
// y = z x x; phi the Trento azimuth of the real photon in it. The proton rests
// with its spin states quantised along z; a spin vector S has the components
// (S_x, S_y, S_par) of this frame. The amplitudes are divided by e^3, the
// squares by e^6 [GeV^-2]; times BmkKinematics::prefactor they are
// d^4sigma/(dxB dQ^2 d|t| dphi) [nb/GeV^4].

#include <array>
#include <complex>

#include "BmkKinematics.h"
#include "ComptonFormFactors.h"
#include "FormFactors.h"

namespace tostrel {

// A four-vector (E, x, y, z) [GeV] in the virtual-photon frame.
struct FourVector {
  double e, x, y, z;
};

// The momenta of one event in the virtual-photon frame.
struct PhotonFrameMomenta {
  FourVector k;   // beam electron
  FourVector kp;  // scattered electron
  FourVector q1;  // virtual photon, k - k'
  FourVector q2;  // real photon
  FourVector p2;  // recoil proton (the target P1 = (M, 0, 0, 0))
};

// The momenta at a point inside the physical region, at the Trento azimuth phi [rad].
PhotonFrameMomenta photonFrameMomenta(const BmkKinematics& kin, double phi);

// One event at the Trento azimuth phi, all that the spin parts take at it.
struct AzimuthalEvent {
  double cosPhi, sinPhi;
  double p1, p2;                // the lepton propagators (k - q2)^2/Q^2 (digit-keeping) and (k' + q2)^2/Q^2
  double cosPhoton, sinPhoton;  // the real photon's polar angle about q1
  PhotonFrameMomenta m;
};
AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, double phi);

// Spin sums at one beam helicity, for a proton of spin vector S (photon-frame
// components, |S| <= 1) in the initial state and every final spin and photon
// polarisation summed: |T|^2/e^6 = unpolarised + spin . S for each piece.
struct AmplitudeSums {
  double bh;                                // |M_BH|^2, spin-averaged
  std::array<double, 3> bhSpin;             // (x, y, par)
  double dvcs;                              // |M_VCS|^2, spin-averaged
  std::array<double, 3> dvcsSpin;
  double interference;                      // 2 Re M_BH* M_VCS, spin-averaged
  std::array<double, 3> interferenceSpin;
};

// What the amplitude of one kinematic point keeps between azimuths: the
// leptons and the virtual photon (fixed in this frame), the recoil energy,
// the CFFs in the handbag's combinations.
class PolarisedAmplitude {
public:
  // At a point inside the physical region, with the proton form factors ff
  // at its t and the helicity-conserving CFFs f.
  PolarisedAmplitude(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f);

  // The spin sums at the Trento azimuth phi [rad], for beam helicity +1
  // (index 0) and -1 (index 1), every piece from the amplitudes built at phi.
  std::array<AmplitudeSums, 2> sums(const AzimuthalEvent& event) const;

  // The interference's spin part at phi alone, per beam helicity: the same
  // numbers as sums(phi).interferenceSpin, from the recoil side tabled at
  // phi = 0 and turned to phi (a rotation about q1 turns the recoil, the real
  // photon and the target's spin states and leaves the leptons; the proton
  // spin matrices change by the rotation, the virtual photon's helicity b by
  // exp(i b phi)). Only the Bethe-Heitler lepton current is made at phi.
  std::array<std::array<double, 3>, 2> interferenceSpin(const AzimuthalEvent& event) const;

  // DVCS squared at phi = 0, per beam helicity: (dvcs, dvcsSpin) of sums(0).
  const std::array<std::array<double, 4>, 2>& dvcsAtZero() const { return fDvcsAtZero; }

private:
  struct Recoil;
  Recoil recoilAt(const AzimuthalEvent& event) const;

  BmkKinematics fKin;
  DiracPauli fFf;
  std::array<std::complex<double>, 4> fG;  // H, E, Htilde, [Etilde - 4M^2/Q^2 Htilde]/(1 + t/Q^2), over (1 + kappa/2)
  double fNa;  // sqrt(2M (E_2 + M)) [GeV]: the upper components of the recoil spinor
  double fNb;  // sqrt(2M / (E_2 + M)): its lower components over sigma.p_2
  double fPbarQ2;  // Pbar . q2 [GeV^2], Pbar = (P1 + P2)/2
  double fPlusQ2;  // Q^2 / (2 q1 . q2) (dimensionless): p = q1 + this q2 is light-like
  // Per helicity: the two-component spinors of k and k' (real in this frame)
  // and the virtual photon's factor eps1*(b) . ubar(k') gamma u(k), b = +1, -1.
  std::array<std::array<double, 2>, 2> fXi, fXiPrime;
  double fLeptonNorm;  // 2 sqrt(E E') [GeV]
  std::array<std::array<std::complex<double>, 2>, 2> fPhotonCurrent;
  // At phi = 0, per helicity l and photon helicity b: g_nu,nu / t times
  // eps1*(b).L times -1/Q^2 times Tr[J^nu+ h(A_b) sigma_j] (j = x, y, par),
  // so that the interference's spin part is Re sum_b,nu conj(V^nu) U^nu_j
  // with V the Bethe-Heitler lepton current.
  std::array<std::array<std::array<std::array<std::complex<double>, 3>, 4>, 2>, 2> fU;
  std::array<std::array<double, 4>, 2> fDvcsAtZero;
};

}  // namespace tostrel
