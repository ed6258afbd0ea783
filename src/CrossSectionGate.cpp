#include "CrossSectionGate.h"

#include "PhiloxRandom.h"
#include "TRandom.h"

#include <cmath>

namespace dvcsgen {
namespace {
// GetSigma's beam polarisation and target polarisation: unpolarised.
constexpr double kBeamPolarization = 0.0;
constexpr int kTargetPolarization = 0;
// Elements of the model's output: Bethe-Heitler alone, and the total.
constexpr int kBetheHeitlerIndex = 0;
constexpr int kTotalSigmaIndex = 3;
}  // namespace

TOstrelOptions modelOptions(const RunSettings& s) {
  TOstrelOptions options;
  options.dTerm = s.dTerm;
  options.formulas = s.formulas;
  options.cffModel = s.cffModel;
  // Tables over the run's own region, so that no trial of a configured run
  // falls back to the direct evaluation of the form factors.
  options.tableRegion.Q2Min = s.q2Min;
  options.tableRegion.Q2Max = s.q2Max;
  options.tableRegion.xBMin = s.xMinFloor;
  options.tableRegion.xBMax = s.xMaxCap;
  options.tableRegion.tMin = s.tLowFloor;
  return options;
}

int sampledComponent(const RunSettings& s) {
  return s.components == ModelComponents::kBetheHeitler ? kBetheHeitlerIndex : kTotalSigmaIndex;
}

CrossSectionGate::CrossSectionGate(const RunSettings& settings)
    : fSettings(settings),
      fModel(settings.beamEnergy, modelOptions(settings)),
      fSampledIndex(sampledComponent(settings)) {}

template <class Random>
bool CrossSectionGate::acceptTrial(const TrialKinematics& k, Random& random) {
  fModel.Kin(k.xB, k.Q2, k.t);
  fModel.GetSigma(kBeamPolarization, kTargetPolarization, fSigmaValues.data());
  const double sigma = fSigmaValues[fSampledIndex];
  const double ceiling = fSettings.sigmaCeiling;
  const double r = random.Uniform(0.0, ceiling);
  if (sigma > ceiling) ++fAboveCeilingCount;
  if (std::isnan(sigma)) ++fNotANumberCount;
  return sigma > r;
}

template bool CrossSectionGate::acceptTrial(const TrialKinematics&, TRandom&);
template bool CrossSectionGate::acceptTrial(const TrialKinematics&, PhiloxRandom&);

}  // namespace dvcsgen
