#include "CrossSectionGate.h"

#include "RunConstants.h"
#include "TRandom.h"

#include <cmath>

namespace {
// GetSigma's beam polarisation and target polarisation: unpolarised.
constexpr double kBeamPolarization = 0.0;
constexpr int kTargetPolarization = 0;
// Element of the model's output that holds the total cross-section.
constexpr int kTotalSigmaIndex = 3;
}  // namespace

CrossSectionGate::CrossSectionGate() : fModel(kBeamEnergy) {}

bool CrossSectionGate::acceptTrial(const TrialKinematics& k, TRandom& random) {
  fModel.Kin(k.xB, k.Q2, k.t);
  fModel.GetSigma(kBeamPolarization, kTargetPolarization, fSigmaValues.data());
  const double sigma = fSigmaValues[kTotalSigmaIndex];
  const double r = random.Uniform(0.0, kSigmaCeiling);
  if (sigma > kSigmaCeiling) ++fAboveCeilingCount;
  if (std::isnan(sigma)) ++fNotANumberCount;
  return sigma > r;
}
