/*
 * Turns one RunSettings into the inputs of the cross-section model and of the radiative sampling.
 * The functions keep no state, so callers may use them in any order. The vertex box is recomputed
 * from the settings wherever it is needed, which holds table region, draws, ceiling and band
 * energies to the same limits.
 */
#include "ModelOptions.h"

namespace dvcsgen {

TOstrelOptions modelOptions(const RunSettings& s) {
  TOstrelOptions options;
  options.dTerm = s.dTerm;
  options.formulas = s.formulas;
  options.cffModel = s.cffModel;
  options.leptonCharge = leptonCharge(s.beam);
  // Tables over the run's own region, so that no trial of a configured run
  // falls back to the direct evaluation of the form factors.
  options.tableRegion.Q2Min = s.q2Min;
  options.tableRegion.Q2Max = s.q2Max;
  options.tableRegion.xBMin = s.xMinFloor;
  options.tableRegion.xBMax = s.xMaxCap;
  options.tableRegion.tMin = s.tLowFloor;
  // Must follow the Born assignments, since it overwrites their Q2 limits and xB cap; xBMin and
  // tMin stay as set.
  if (s.radiative) {
    const radiative::VertexBox box = vertexBox(s);
    options.tableRegion.Q2Min = box.q2Min;
    options.tableRegion.Q2Max = box.q2Max;
    options.tableRegion.xBMax = box.xBMax;
    options.vacuumPolarisation = s.vacuumPolarisation;
  }
  return options;
}

radiative::VertexBox vertexBox(const RunSettings& s) {
  return radiative::widenedBox(s.q2Min, s.q2Max, s.w2Min, s.beamEnergy, s.targetMass, s.omegaMax, s.eprimeMin);
}

RunSettings vertexBoxSettings(const RunSettings& s) {
  const radiative::VertexBox box = vertexBox(s);
  // The copy keeps the radiative flag, so calling vertexBox on the result would start from limits
  // already widened.
  RunSettings v = s;
  v.q2Min = box.q2Min;
  v.q2Max = box.q2Max;
  v.w2Min = box.w2Min;
  // No cap: the largest xB of the W2 floor (box.xBMax) is below 1.
  v.xMaxCap = 1.0;
  return v;
}

radiative::Pieces radiativePieces(const RunSettings& s) {
  return radiative::Pieces{s.radiativeIsr, s.radiativeFsr, s.radiativeKFactor};
}

double radiativeCeiling(const RunSettings& s, double vacuumFactor) {
  const radiative::VertexBox box = vertexBox(s);
  const double v = s.vacuumPolarisation ? vacuumFactor : 1.0;
  return s.sigmaCeiling * box.weightProductBound() * (v * v);
}

EnergyRange isrBandEnergies(const RunSettings& s, int band) {
  const radiative::VertexBox box = vertexBox(s);
  const double low = kIsrBandEdges[static_cast<std::size_t>(band)];
  const double high = kIsrBandEdges[static_cast<std::size_t>(band) + 1];
  const double E = s.beamEnergy;
  // Energy falls as u1 rises, so the upper edge gives the low end: band 0 reaches E at u1 = 0, the
  // last band 0 at u1 = 1.
  return {E * (1.0 - radiative::drawOneMinusZ(high, box.betaMax)), E * (1.0 - radiative::drawOneMinusZ(low, box.betaMin))};
}

// Any setting other than kBetheHeitler samples the total.
TOstrelComponent sampledComponent(const RunSettings& s) {
  return s.components == ModelComponents::kBetheHeitler ? TOstrelComponent::kBetheHeitler : TOstrelComponent::kTotal;
}

}  // namespace dvcsgen
