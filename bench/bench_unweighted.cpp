// The unweighted run of the default settings, pre-scan included, 20000 events
// into a scratch file: its wall time, with the pre-scan time, the acceptance
// and the events above their bound as counters.

#include "EventFile.h"
#include "RunSettings.h"
#include "runUnweighted.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

using namespace dvcsgen;

namespace {

void BM_UnweightedRun(benchmark::State& state) {
  RunSettings s;
  s.unweighted = true;
  s.generator = RandomGenerator::kPhilox;
  s.beamPolarization = state.range(0) == 0 ? std::nullopt : std::optional<double>(0.85);
  s.eventFile = (std::filesystem::temp_directory_path() / "bench_unweighted.out").string();
  RunSummary summary;
  double prescan = 0, acceptance = 0, overweight = 0;
  for (auto _ : state) {
    ++s.seed;
    std::ostringstream progress;
    EventFile events(s.eventFile);
    runUnweighted(s, events, progress, summary);
    prescan += summary.unweighted->prescanSeconds;
    acceptance += static_cast<double>(summary.acceptedCount) / static_cast<double>(summary.trialCount);
    overweight += static_cast<double>(summary.unweighted->overweightCount);
  }
  std::filesystem::remove(s.eventFile);
  const double runs = static_cast<double>(state.iterations());
  state.counters["prescan_s"] = prescan / runs;
  state.counters["acceptance"] = acceptance / runs;
  state.counters["overweight"] = overweight / runs;
}
// Argument: 0 unpolarised, 1 with beam polarisation 0.85.
BENCHMARK(BM_UnweightedRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
