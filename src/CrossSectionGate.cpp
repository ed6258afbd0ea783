/*
 * Decides by accept-reject which trials become events: the model is set to a trial's kinematics,
 * its sampled value is compared with a uniform draw up to a ceiling, and the counters and largest
 * value are updated on the way. The plain and radiative paths share those counters and the model's
 * output buffer.
 */
#include "CrossSectionGate.h"

#include "PhiloxRandom.h"
#include "TRandom.h"
#include "RootLcg.h"

#include <cmath>

namespace dvcsgen {
namespace {
// GetSigma's beam polarisation and target polarisation: unpolarised.
constexpr double kBeamPolarization = 0.0;
constexpr int kTargetPolarization = 0;
}  // namespace

CrossSectionGate::CrossSectionGate(const RunSettings& settings)
    : fSettings(settings),
      fModel(settings.beamEnergy, modelOptions(settings)),
      fSampledIndex(componentIndex(sampledComponent(settings))) {}

template <class Random>
bool CrossSectionGate::acceptTrial(const TrialKinematics& k, Random& random) {
  // Kin must come before GetSigma, which is passed no kinematics of its own.
  fModel.Kin(k.xB, k.Q2, k.t);
  fModel.GetSigma(kBeamPolarization, kTargetPolarization, fSigmaValues.data());
  const double sigma = fSigmaValues[fSampledIndex];
  const double ceiling = fSettings.sigmaCeiling;
  const double r = random.Uniform(0.0, ceiling);
  // NaN makes every comparison here false, so such a trial is rejected, leaves fLargest alone and
  // shows only in its own counter.
  if (sigma > ceiling) ++fAboveCeilingCount;
  if (std::isnan(sigma)) ++fNotANumberCount;
  if (sigma > fLargest) fLargest = sigma;
  return sigma > r;
}

template <class Random>
bool CrossSectionGate::acceptRadiativeTrial(const TrialKinematics& k, const radiative::CollinearTrial& c,
                                            double ceiling, Random& random, double& sigmaRC) {
  // For an unphysical vertex this 0 stands, and the strict comparison at the end rejects it even
  // on a draw of exactly 0.
  sigmaRC = 0.0;
  if (c.physical) {
    fModel.Kin(k.xB, k.Q2, k.t, c.vertexBeamEnergy);
    fModel.GetSigma(kBeamPolarization, kTargetPolarization, fSigmaValues.data());
    sigmaRC = fSigmaValues[fSampledIndex] * c.factor();
  }
  const double r = random.Uniform(0.0, ceiling);
  if (sigmaRC > ceiling) ++fAboveCeilingCount;
  if (std::isnan(sigmaRC)) ++fNotANumberCount;
  if (sigmaRC > fLargest) fLargest = sigmaRC;
  return sigmaRC > r;
}

// The template bodies live in this source file, so other translation units can link only to the
// generators instantiated here; a new generator needs an instantiation of both methods.
template bool CrossSectionGate::acceptTrial(const TrialKinematics&, TRandom&);
template bool CrossSectionGate::acceptTrial(const TrialKinematics&, PhiloxRandom&);
template bool CrossSectionGate::acceptTrial(const TrialKinematics&, RootLcg&);
template bool CrossSectionGate::acceptRadiativeTrial(const TrialKinematics&, const radiative::CollinearTrial&, double,
                                                     TRandom&, double&);
template bool CrossSectionGate::acceptRadiativeTrial(const TrialKinematics&, const radiative::CollinearTrial&, double,
                                                     PhiloxRandom&, double&);
template bool CrossSectionGate::acceptRadiativeTrial(const TrialKinematics&, const radiative::CollinearTrial&, double,
                                                     RootLcg&, double&);

}  // namespace dvcsgen
