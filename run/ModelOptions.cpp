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
  return options;
}

TOstrelComponent sampledComponent(const RunSettings& s) {
  return s.components == ModelComponents::kBetheHeitler ? TOstrelComponent::kBetheHeitler : TOstrelComponent::kTotal;
}

}  // namespace dvcsgen
