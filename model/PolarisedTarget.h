#pragma once
// The target-spin parts of the cross-section in the exact-kinematics model:
// Bethe-Heitler from its covariant closed form, DVCS squared from three
// spin numbers per kinematic point, the interference from the amplitude of
// PolarisedAmplitude.h at the azimuth; and the conversion of a laboratory
// spin to the virtual-photon frame. Formula sheet: docs/physics.md, "A
// polarised target".
//
// The cross-section is linear in the beam helicity lambda and the spin S:
//   |T(lambda, S)|^2 = |T|^2_unpolarised + lambda |T|^2_LU + (even + lambda odd) . S,
// S = (S_x, S_y, S_par) in the virtual-photon frame of PolarisedAmplitude.h
// (S_par along +q1; S_x = S_perp cos phi_S, S_y = S_perp sin phi_S with
// Trento's phi_S).

#include <array>

#include "BmkKinematics.h"
#include "ComptonFormFactors.h"
#include "FormFactors.h"
#include "PolarisedAmplitude.h"

namespace tostrel {

// Spin components in the virtual-photon frame.
struct PhotonFrameSpin {
  double x;         // S_perp cos phi_S: transverse to q1, in the lepton plane, on the beam's side
  double y;         // S_perp sin phi_S: normal to the lepton plane
  double parallel;  // along +q1
};

// The photon-frame components of a laboratory spin (x, y, z; z along the
// beam) for a scattered electron at laboratory azimuth phiE [rad].
PhotonFrameSpin photonFrameSpin(const BmkKinematics& kin, double x, double y, double z, double phiE);

// The spin parts of one piece, |T|^2/e^6 per unit spin component [GeV^-2]:
// even (beam-independent) and odd (per unit helicity), components (x, y, par).
struct SpinResponse {
  std::array<double, 3> even{};
  std::array<double, 3> odd{};
};

struct PolarisedResponse {
  SpinResponse bh, dvcs, interference;
};

// Bethe-Heitler's spin part: lambda Delta_BH(S), Delta_BH = odd . S, from
// Delta_BH = (G_M/t^2)[2M G_E (Xi.S) + F2/(2M) (S.Delta)(Xi.P)].
SpinResponse bhSpinResponse(const BmkKinematics& kin, const DiracPauli& ff, const AzimuthalEvent& event);

// The three spin numbers of DVCS squared, independent of y:
//   y^2 Q^2 |T_DVCS|^2/e^6 = (2 u_y/(1 + eps^2)) [C^VCS + S_perp sin(phi - phi_S) cUT]
//                            + 2y(2 - y) lambda [S_par cLL + S_perp cos(phi - phi_S) cLT].
struct DvcsSpinNumbers {
  double cVcs;  // C^VCS(F, F*), the unpolarised one, from the same amplitude
  double cUT, cLL, cLT;
};

// What one kinematic point keeps for every azimuth.
class PolarisedPoint {
public:
  // At a point inside the physical region, with the form factors ff at its t
  // and the helicity-conserving CFFs f.
  PolarisedPoint(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f);

  // The spin parts of the three pieces at the Trento azimuth phi [rad]. The
  // first call takes DVCS squared's three numbers from the amplitude at its
  // phi (any azimuth gives them), for every later one.
  PolarisedResponse at(double phi);

  // The three numbers (from the amplitude at phi = 0 if at() was not called).
  const DvcsSpinNumbers& dvcsNumbers();
  const PolarisedAmplitude& amplitude() const { return fAmplitude; }

private:
  DiracPauli fFf;
  PolarisedAmplitude fAmplitude;
  DvcsSpinNumbers fDvcs{};
  bool fDvcsReady = false;

  void takeDvcsNumbers(const AzimuthalEvent& event, const std::array<std::array<double, 4>, 2>& dvcs);
};

}  // namespace tostrel
