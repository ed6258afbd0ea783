#include "buildFinalState.h"

#include <cmath>

namespace dvcsgen {

namespace {

// Boost from the centre-of-mass frame (z along q) into the q-aligned
// laboratory frame, turn about q by phiHadron, tilt q onto its laboratory
// direction (negative x side), turn the event about the beam.
void carryToLaboratory(TLorentzVector& p, const TrialKinematics& k) {
  p.Boost(0.0, 0.0, k.betaCM);
  p.RotateZ(k.phiHadron);
  p.RotateY(k.thetaQ);
  p.RotateZ(k.phiBeam);
}

// p times the factor f, every component.
TLorentzVector scaled(const TLorentzVector& p, double f) {
  TLorentzVector v;
  v.SetXYZT(f * p.Px(), f * p.Py(), f * p.Pz(), f * p.E());
  return v;
}

}  // namespace

FinalState buildFinalState(const TrialKinematics& k) {
  FinalState f;
  // Electron scattered by thetaE into the x-z plane at positive x.
  f.electron.SetXYZT(k.Eprime * std::sin(k.thetaE), 0.0, k.Eprime * std::cos(k.thetaE), k.Eprime);
  f.electron.RotateZ(k.phiBeam);

  const double sinThetaStar = std::sin(k.thetaStar);
  const double cosThetaStar = std::cos(k.thetaStar);
  f.photon.SetXYZT(k.kStar * sinThetaStar, 0.0, k.kStar * cosThetaStar, k.kStar);
  f.proton.SetXYZT(-k.kStar * sinThetaStar, 0.0, -k.kStar * cosThetaStar, k.EpStar);
  carryToLaboratory(f.photon, k);
  carryToLaboratory(f.proton, k);
  return f;
}

RadiativeFinalState buildRadiativeFinalState(const TrialKinematics& k, const radiative::CollinearTrial& c,
                                             double beamEnergy) {
  RadiativeFinalState r;
  r.observed = buildFinalState(k);
  r.vertexElectron = r.observed.electron;
  r.hasIsrPhoton = c.isrPhoton;
  r.hasFsrPhoton = c.fsrPhoton;
  // The ISR photon lies along the beam: the turn about it leaves it alone.
  const double isrEnergy = c.isrPhoton ? c.oneMinusZ1 * beamEnergy : 0.0;
  r.isrPhoton.SetXYZT(0.0, 0.0, isrEnergy, isrEnergy);
  r.vertexBeam.SetXYZT(0.0, 0.0, c.vertexBeamEnergy, c.vertexBeamEnergy);
  if (c.fsrPhoton) {
    r.observed.electron = scaled(r.vertexElectron, c.z3);
    r.fsrPhoton = scaled(r.vertexElectron, c.oneMinusZ3);
  }
  return r;
}

}  // namespace dvcsgen
