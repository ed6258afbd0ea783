// The bare run accepts as often as the default run: 20000 events in 685220
// trials under the acceptance ceiling of 20 nb/GeV^4, so its constant
// cross-section is 20 x 20000 / 685220 nb/GeV^4. Set before main starts.

#include "ConstantModel.h"

namespace {

constexpr double kCeiling = 20.0;              // [nb/GeV^4], the default run's
constexpr double kDefaultRunEvents = 20000.0;  // accepted events of the default run
constexpr double kDefaultRunTrials = 685220.0; // its trials (the pinned default run)

const bool kSet = (constantModel::sigma = kCeiling * kDefaultRunEvents / kDefaultRunTrials, true);

}  // namespace
