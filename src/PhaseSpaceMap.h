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
#include "Radiative.h"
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

// The Q2 of cube point u as mapTrial maps it [GeV^2]: it needs no other coordinate.
double mappedQ2(const RunSettings& s, const CubePoint& u);

// One trial of the unweighted mode with radiative corrections.
struct MappedRadiativeTrial {
  // The Born trial at the vertex: the cube mapped onto the vertex box at the
  // trial's vertex beam energy E^ = z1 E, so that its variables are the
  // vertex's (Q2^, xB^, t^, phi^) and its Jacobian that of a Born run at E^.
  // Its final state is the vertex's; its fiducial cut, made on that photon
  // and electron, is that of the observed ones: ISR leaves the photon and
  // the laboratory frame alone, FSR the electron's direction.
  MappedTrial vertex;
  // The ISR and FSR of the trial; where the vertex does not exist, its draws
  // and weights alone (physical false, no photons, kFactor 0).
  radiative::CollinearTrial collinear;
  // The vertex exists at E^: Q2^ < 4 E^2 with an xB^ range there, and a
  // physical collinear trial. Otherwise vertex.fiducial is false as well.
  bool physical = false;
};

// The map of a radiative run: the cube onto the vertex box at each trial's
// own E^. Holds a copy of the box's settings whose beam energy it sets per
// trial: one map per thread.
class RadiativePhaseSpaceMap {
public:
  explicit RadiativePhaseSpaceMap(const RunSettings& settings);
  // The trial at cube point u, ISR draw u1, FSR draw u3 in [0, 1) and
  // electron azimuth phiBeam [rad]. E^ follows from u1 and the radiator at
  // Q2^ = mappedQ2(u), before the rest of the map, which depends on it.
  MappedRadiativeTrial operator()(const CubePoint& u, double u1, double u3, double phiBeam);

private:
  const RunSettings& fSettings;
  RunSettings fBox;  // vertexBoxSettings(settings), at the trial's E^
  radiative::Pieces fPieces;
};

}  // namespace dvcsgen
