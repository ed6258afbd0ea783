#pragma once
// The variables of the unweighted mode. A point u of the unit cube [0, 1)^4
// maps onto the fiducial region through the real photon's direction in the
// laboratory, (theta, phiLab) about the beam with phiLab = 0 on the scattered
// electron's side:
//   Q2     = q2Min (q2Max / q2Min)^u0,
//   xB     = xLow (xHigh / xLow)^u1              between the xB bounds at that Q2,
//   theta  = thetaLow (thetaHigh / thetaLow)^u2   over the cone of directions
//            whose t lies above tLow (half-angle alphaMax about the virtual
//            photon, at angle a from the beam), theta >= the photon cut:
//            thetaLow = max(cut, a - alphaMax), thetaHigh = min(pi, a + alphaMax),
//   phiLab = pi + w(theta) (2 u3 - 1)              across the cone at that theta;
// t and the Trento azimuth phi follow from the direction. The collinear
// Bethe-Heitler peak goes as 1/theta^2 towards the beam, and the solid angle
// as theta dtheta: in log(theta) the cross-section x Jacobian is flat there,
// and the photon cut is a face of the cube; the cone's edge, where t = tLow
// and the cross-section is smallest, is another. The rest of the trial
// (scattering, final state) is the generator's own code.

#include "Majorant.h"
#include "RunSettings.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

namespace dvcsgen {

// One trial of the unweighted mode.
struct MappedTrial {
  TrialKinematics kinematics;      // the record of the weighted mode; phiHadron in [0, 2 pi), volume unused
  FinalState finalState;           // laboratory momenta, turned by the electron azimuth
  double jacobian = 0;             // d(Q2, xB, t, phi) / d(u) [GeV^4 rad]
  double photonAngle = 0;          // angle of the built real photon to the beam [rad]
  double photonElectronAngle = 0;  // angle between the real photon and the scattered electron [rad]
  // Inside the fiducial region: t within its bounds, and the built photon at
  // least minPhotonAngleDeg from the beam and minPhotonElectronAngleDeg from
  // the scattered electron. Outside t's bounds or the beam cut the final
  // state and the Jacobian are not made.
  bool fiducial = false;
};

// The trial at cube point u with electron azimuth phiBeam [rad].
MappedTrial mapTrial(const RunSettings& s, const CubePoint& u, double phiBeam);

}  // namespace dvcsgen
