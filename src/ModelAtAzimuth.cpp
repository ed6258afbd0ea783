/*
 * Bounds the sampled cross-section over beam and target spin states from a single model evaluation
 * at the given azimuth, using the kinematics set last.
 */
#include "ModelAtAzimuth.h"

#include "ModelOptions.h"

#include <algorithm>
#include <cmath>

namespace dvcsgen {

ModelAtAzimuth::ModelAtAzimuth(const RunSettings& settings)
    : fModel(settings.beamEnergy, modelOptions(settings)), fSampledIndex(componentIndex(sampledComponent(settings))) {}

}  // namespace dvcsgen

namespace dvcsgen {

double ModelAtAzimuth::spinBound(double phi, double polarization, double targetPolarization) {
  fModel.SpinStructureAtPhi(phi, fStructure);
  const int i = fSampledIndex;
  const TOstrelSpinStructure& s = fStructure;
  double bound = 0.0;
  for (const double lambda : {polarization, -polarization}) {
    // The target spin enters as a dot product, which cannot exceed its length times this norm, so
    // no directions need scanning.
    const double v = std::hypot(s.UL[i] + lambda * s.LL[i], s.UT0[i] + lambda * s.LT0[i],
                                s.UT90[i] + lambda * s.LT90[i]);
    bound = std::max(bound, s.UU[i] + lambda * s.LU[i] + std::abs(targetPolarization) * v);
  }
  return bound;
}

}  // namespace dvcsgen
