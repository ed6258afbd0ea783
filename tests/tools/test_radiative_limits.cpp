// The limits of the radiative vertex box, on whole runs of the real generator:
// the observed analysis region with a missing-energy cut at the widening cut
// omega_max must not change when omega_max is doubled, since every vertex
// that feeds it lies inside the default box already. A box too narrow loses
// the vertices outside it, and the cross-section with it.

#include "EventReader.h"
#include "GeneratedSample.h"
#include "RunInfo.h"
#include "TestSupport.h"
#include "Weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>

namespace {

using testsupport::ScratchDir;

// Events of each run. With the low ceiling below, 60000 events hold the
// fiducial cross-section to 1.1 % (default box) and 1.3 % (doubled), in a few
// seconds each under the sanitizers.
constexpr long kEvents = 60000;
// The acceptance ceiling of both runs [nb/GeV^4]: below the default's 20, so
// that most events carry their own cross-section as weight (still unbiased:
// w = V max(ceiling, sigma)/N) and a run needs a tenth of the trials for the
// same error (measured: 1.1 % at 50000 events in 0.45 s against 0.94 s at 5).
constexpr double kCeiling = 1.0;
// The exclusivity cut of the analysis [GeV]: the default omega_max.
constexpr double kMissingEnergyCut = 0.3;
// Largest difference of the two cross-sections, in combined standard
// deviations: two-sided, it fails by chance with probability 6e-5 for
// other seeds.
constexpr double kLargestPull = 4.0;

dvcsio::CrossSectionEstimate fiducialCrossSection(const fixture::GeneratedSample& s) {
  dvcsio::WeightOptions options;
  options.maxMissingEnergy = kMissingEnergyCut;
  return dvcsio::weighSample(s.events, s.run, options, "test").fiducial;
}

// Doubling omega_max (0.3 to 0.6 GeV, which also takes the W2 floor down to
// the threshold M^2) leaves the observed region with E_miss < 0.3 GeV as it
// was, within 4 combined standard deviations (about 7 % of it): the doubled
// box adds vertices that feed observed events with more missing energy only,
// so it may cost statistics, not cross-section. The record shows the wider box.
// A run of this size sees a box that loses more than about 7 % of the region;
// the Born box itself (omega_max = 0) loses only 2.4 +- 1.2 % at 5.75 GeV and
// 0.6 +- 1.1 % at 10.6 GeV (measured, 1e5 events a run), which the bin of the
// notes' table 5 with doubled margins (test_RadiativeChain) resolves instead.
TEST(RadiativeLimits, DoublingTheWideningCutLeavesTheObservedRegion) {
  ScratchDir dir;
  const std::string common = " --radiative -n " + std::to_string(kEvents) + " --ceiling " + std::to_string(kCeiling);
  auto atDefault = std::async(std::launch::async, [&] {
    return fixture::generateSample(DVCSGEN_PATH, dir.path(), "default.out", "--seed 41" + common);
  });
  auto doubled = std::async(std::launch::async, [&] {
    return fixture::generateSample(DVCSGEN_PATH, dir.path(), "doubled.out", "--seed 42 --omega-max 0.6" + common);
  });
  const fixture::GeneratedSample a = atDefault.get(), b = doubled.get();
  EXPECT_GT(b.record["radiative"]["box_q2_max_gev2"].get<double>(),
            a.record["radiative"]["box_q2_max_gev2"].get<double>());
  EXPECT_LT(b.record["radiative"]["box_w2_min_gev2"].get<double>(), 0.8804 + 2e-3);  // M^2 + the threshold margin

  const dvcsio::CrossSectionEstimate x = fiducialCrossSection(a), y = fiducialCrossSection(b);
  const double combined = std::hypot(x.error, y.error);
  EXPECT_NEAR(y.value, x.value, kLargestPull * combined)
      << "default " << x.value << " +- " << x.error << " nb, doubled " << y.value << " +- " << y.error << " nb";
  // The window must stay narrow enough to mean something: 1.75 % here.
  EXPECT_LT(combined, 0.025 * x.value) << x.value << " +- " << x.error;
}

}  // namespace
