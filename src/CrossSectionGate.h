#pragma once
// Accept-reject of trials against the cross-section model TOstrel.

#include "ModelOptions.h"
#include "Radiative.h"
#include "RunSettings.h"
#include "TOstrel.h"
#include "sampleKinematics.h"

#include <array>
#include <cstdint>

namespace dvcsgen {

// Holds the run's one model object and decides, trial by trial, which trials
// become events.
class CrossSectionGate {
public:
  // Constructs the model for the settings' beam energy and model switches;
  // keeps a reference to the settings, which must outlive the gate.
  explicit CrossSectionGate(const RunSettings& settings);
  CrossSectionGate(const CrossSectionGate&) = delete;
  CrossSectionGate& operator=(const CrossSectionGate&) = delete;

  // Kin(xB, Q2, t), GetSigma(0.0, 0, ...), then one draw r = Uniform(0,
  // sigmaCeiling), made whatever the model returned; accepted iff the sampled
  // cross-section (the total, or Bethe-Heitler alone) > r.
  // Random: TRandom, RootLcg (its recurrence inline) or PhiloxRandom.
  template <class Random>
  bool acceptTrial(const TrialKinematics& k, Random& random);

  // The radiative trial: for a physical vertex Kin(xB, Q2, t, E^),
  // GetSigma(0.0, 0, ...), sigma_RC = sampled value x c.factor(); for an
  // unphysical one sigma_RC = 0 and no model call. Then one draw r =
  // Uniform(0, ceiling), made in both cases; accepted iff sigma_RC > r.
  // `sigmaRC` receives sigma_RC [nb/GeV^4].
  template <class Random>
  bool acceptRadiativeTrial(const TrialKinematics& k, const radiative::CollinearTrial& c, double ceiling,
                            Random& random, double& sigmaRC);

  // Trials whose model value exceeded the ceiling (accepted without chance).
  std::int64_t aboveCeilingCount() const { return fAboveCeilingCount; }
  // Trials whose model value was not a number (rejected).
  std::int64_t notANumberCount() const { return fNotANumberCount; }
  // The largest sampled cross-section of the trials so far [nb/GeV^4].
  double largestCrossSection() const { return fLargest; }

private:
  const RunSettings& fSettings;
  TOstrel fModel;
  // Element of the model's output that the run samples.
  int fSampledIndex;
  // Filled by GetSigma: Bethe-Heitler, DVCS, interference, total [nb/GeV^4].
  std::array<double, 4> fSigmaValues{};
  std::int64_t fAboveCeilingCount = 0;
  std::int64_t fNotANumberCount = 0;
  double fLargest = 0;
};

}  // namespace dvcsgen
