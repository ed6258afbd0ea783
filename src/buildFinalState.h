#pragma once
// Laboratory four-momenta of the final state e' p' gamma of one trial.

#include "Radiative.h"
#include "TLorentzVector.h"
#include "sampleKinematics.h"

namespace dvcsgen {

// The three final-state particles of one trial in the laboratory [GeV].
struct FinalState {
  TLorentzVector electron;  // scattered electron
  TLorentzVector photon;    // real photon
  TLorentzVector proton;    // recoil proton
};

// Builds the final state from the trial's scalars: the electron directly in the
// laboratory; photon and proton back to back in the centre-of-mass frame,
// boosted along q, turned by phiHadron about q, tilted onto q by thetaQ; then
// all three turned by phiBeam about the beam. Draws nothing.
FinalState buildFinalState(const TrialKinematics& k);

// The final state of a radiative trial: the observed particles and the
// radiated photons, with the electrons in between.
struct RadiativeFinalState {
  FinalState observed;             // e' after FSR, the real photon, the recoil proton
  TLorentzVector isrPhoton;        // (1 - z1) k along the beam; zero without an ISR photon
  TLorentzVector fsrPhoton;        // (1 - z3) k^' along the vertex electron; zero without an FSR photon
  TLorentzVector vertexBeam;       // z1 k, the electron entering the hard vertex
  TLorentzVector vertexElectron;   // k^', the electron leaving the hard vertex
  bool hasIsrPhoton = false;
  bool hasFsrPhoton = false;
};

// Builds the radiative final state of a trial whose kinematics were completed
// at the vertex beam energy c.vertexBeamEnergy (completeKinematics with it),
// for the nominal beam energy [GeV]: the Born final state at the vertex, then
// the ISR photon (1 - z1) E along +z, and e' = z3 k^' with the FSR photon
// (1 - z3) k^'. Every splitting is collinear and massless, so four-momentum
// balances at every vertex. Draws nothing.
RadiativeFinalState buildRadiativeFinalState(const TrialKinematics& k, const radiative::CollinearTrial& c,
                                             double beamEnergy);

}  // namespace dvcsgen
