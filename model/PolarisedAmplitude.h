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

// The laboratory angle theta_gamma between the beam and q1 (Diehl, Sapeta,
// hep-ph/0503023): cos = (1 + eps^2 y/2)/sqrt(1 + eps^2), sin = eps sqrt(l_y)/sqrt(1 + eps^2).
struct BeamPhotonAngle {
  double cos, sin;
};
BeamPhotonAngle beamPhotonAngle(const BmkKinematics& kin);

// One event at the Trento azimuth phi [rad], at a point inside the physical
// region: all that the spin parts take at it.
struct AzimuthalEvent {
  double cosPhi, sinPhi;
  double p1, p2;                // the lepton propagators (k - q2)^2/Q^2 (digit-keeping) and (k' + q2)^2/Q^2
  double cosPhoton, sinPhoton;  // the real photon's polar angle about q1
  PhotonFrameMomenta m;
};
AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, double phi);

// The azimuth-independent part of the event: energies and polar angles.
struct EventFrame {
  double nu, q;                 // the virtual photon's energy and momentum [GeV]
  double cosBeam, sinBeam;      // the beam's angle to q1
  double omega;                 // the real photon's energy [GeV]
  double cosPhoton, sinPhoton;  // its polar angle about q1
};
EventFrame eventFrame(const BmkKinematics& kin);
AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, const EventFrame& frame, double phi);

// A complex number with the plain product (see PolarisedAmplitude.cpp).
struct PlainComplex {
  double re = 0.0, im = 0.0;
};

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

  // The spin parts alone at the same azimuth, per beam helicity: the
  // interference's, and with dvcs DVCS squared's (unpolarised, x, y, par);
  // the same numbers as sums(event) for less work: no Bethe-Heitler square,
  // and the lepton currents of helicity -1 from those of +1 (for massless
  // leptons sigmaBar = sigma_2 sigma* sigma_2 turns one chirality's chain
  // into the other's: V(-1, b) = -V(+1, -b)*).
  struct SpinParts {
    std::array<std::array<double, 3>, 2> interference;
    std::array<std::array<double, 4>, 2> dvcs;
  };
  SpinParts spinParts(const AzimuthalEvent& event, bool dvcs) const;

  // The event at phi from the tabled frame.
  AzimuthalEvent eventAt(double phi) const { return azimuthalEvent(fKin, fFrame, phi); }
  const BmkKinematics& kinematics() const { return fKin; }

private:
  struct Recoil;
  Recoil recoilAt(const AzimuthalEvent& event) const;

  BmkKinematics fKin;
  EventFrame fFrame;
  DiracPauli fFf;
  std::array<PlainComplex, 4> fG;  // H, E, Htilde, [Etilde - 4M^2/Q^2 Htilde]/(1 + t/Q^2), over (1 + kappa/2)
  double fNa;  // sqrt(2M (E_2 + M)) [GeV]: the upper components of the recoil spinor
  double fNb;  // sqrt(2M / (E_2 + M)): its lower components over sigma.p_2
  double fPbarQ2;  // Pbar . q2 [GeV^2], Pbar = (P1 + P2)/2
  double fPlusQ2;  // Q^2 / (2 q1 . q2) (dimensionless): p = q1 + this q2 is light-like
  // Per helicity: the two-component spinors of k and k' (real in this frame)
  // and the virtual photon's factor eps1*(b) . ubar(k') gamma u(k), b = +1, -1.
  std::array<std::array<double, 2>, 2> fXi, fXiPrime;
  double fLeptonNorm;  // 2 sqrt(E E') [GeV]
  std::array<std::array<PlainComplex, 2>, 2> fPhotonCurrent;
};

}  // namespace tostrel
