#pragma once
// The model's cross-section at a trial's own azimuth and beam polarisation,
// the density the unweighted mode samples.

#include "RunSettings.h"
#include "TOstrel.h"
#include "sampleKinematics.h"

#include <array>

namespace dvcsgen {

class ModelAtAzimuth {
public:
  // Constructs the model for the settings' beam energy and switches; keeps
  // the sampled component (the total, or Bethe-Heitler alone).
  explicit ModelAtAzimuth(const RunSettings& settings);
  ModelAtAzimuth(const ModelAtAzimuth&) = delete;
  ModelAtAzimuth& operator=(const ModelAtAzimuth&) = delete;

  // Kin at the trial's (xB, Q2, t).
  void setKinematics(const TrialKinematics& k) { fModel.Kin(k.xB, k.Q2, k.t); }
  // The same at the beam energy beamEnergy [GeV]: the vertex of a radiative trial.
  void setKinematics(const TrialKinematics& k, double beamEnergy) { fModel.Kin(k.xB, k.Q2, k.t, beamEnergy); }
  // d^4 sigma / (dQ2 dxB dt dphi) at the Trento azimuth phi [rad] for a beam
  // of longitudinal polarisation `polarization` [nb/GeV^4], at the last
  // setKinematics.
  double at(double phi, double polarization) {
    fModel.SigmaAtPhi(phi, polarization, fSigmaValues.data());
    return fSigmaValues[fSampledIndex];
  }

  // The same for a target of laboratory spin `spin` (|spin| <= 1) with the
  // scattered electron at laboratory azimuth phiE [rad].
  double at(double phi, double polarization, const TOstrelTargetSpin& spin, double phiE) {
    fModel.SigmaAtPhi(phi, polarization, spin, phiE, fSigmaValues.data());
    return fSigmaValues[fSampledIndex];
  }

  // An upper bound of the sampled cross-section at phi [nb/GeV^4] over both
  // beam helicity states (polarisation +-polarization), both target spin
  // states and every direction of a target spin of length targetPolarization
  // (so every electron azimuth): max over lambda of UU + lambda LU +
  // |P_t| |V(lambda)|, V(lambda) = (UL + lambda LL, UT0 + lambda LT0,
  // UT90 + lambda LT90), the spin's photon-frame components having the
  // laboratory spin's length (polarised-target sheet, section 6).
  double spinBound(double phi, double polarization, double targetPolarization);

private:
  TOstrel fModel;
  int fSampledIndex;
  // Filled by SigmaAtPhi: Bethe-Heitler, DVCS, interference, total [nb/GeV^4].
  std::array<double, 4> fSigmaValues{};
  TOstrelSpinStructure fStructure;  // filled by spinBound
};

}  // namespace dvcsgen
