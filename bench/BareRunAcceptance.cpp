// The bare run accepts as often as the default run: its 20000 events in the
// trials of the pinned default run (DEFAULT_RUN_TRIALS, from
// tests/src/golden-default-run.txt) under the acceptance ceiling of 20
// nb/GeV^4, so its constant cross-section is 20 x 20000 / trials nb/GeV^4.
// Set before main starts.

#include "ConstantModel.h"

namespace {

constexpr double kCeiling = 20.0;                       // [nb/GeV^4], the default run's
constexpr double kDefaultRunEvents = 20000.0;           // accepted events of the default run
constexpr double kDefaultRunTrials = DEFAULT_RUN_TRIALS;  // its trials

const bool kSet = (constantModel::sigma = kCeiling * kDefaultRunEvents / kDefaultRunTrials, true);

}  // namespace
