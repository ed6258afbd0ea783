#pragma once
// Laboratory four-momenta of the final state e' p' gamma of one trial.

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

}  // namespace dvcsgen
