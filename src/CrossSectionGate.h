#pragma once
// Accept-reject of trials against the cross-section model TOstrel.

#include "TOstrel.h"
#include "sampleKinematics.h"

#include <array>
#include <cstdint>

class TRandom;

// Upper end of the acceptance draw, in the units of the model's total
// cross-section [nb/GeV^4]; its lower end is 0.
inline constexpr double kSigmaCeiling = 20.0;

// Holds the run's one model object and decides, trial by trial, which trials
// become events.
class CrossSectionGate {
public:
  // Constructs the model for the run's beam energy.
  CrossSectionGate();
  CrossSectionGate(const CrossSectionGate&) = delete;
  CrossSectionGate& operator=(const CrossSectionGate&) = delete;

  // Kin(xB, Q2, t), GetSigma(0.0, 0, ...), then one draw r = Uniform(0, kSigmaCeiling),
  // made whatever the model returned; accepted iff the total cross-section > r.
  bool acceptTrial(const TrialKinematics& k, TRandom& random);

  // Trials whose model value exceeded kSigmaCeiling (accepted without chance).
  std::int64_t aboveCeilingCount() const { return fAboveCeilingCount; }
  // Trials whose model value was not a number (rejected).
  std::int64_t notANumberCount() const { return fNotANumberCount; }

private:
  TOstrel fModel;
  // Filled by GetSigma: Bethe-Heitler, DVCS, interference, total [nb/GeV^4].
  std::array<double, 4> fSigmaValues{};
  std::int64_t fAboveCeilingCount = 0;
  std::int64_t fNotANumberCount = 0;
};
