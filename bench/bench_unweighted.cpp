// The unweighted run of the default settings, pre-scan included, 20000 events
// into a scratch file: its wall time, with the pre-scan time, the acceptance
// and the events above their bound as counters. And the pre-scan alone, on
// one processor and on all this process may use.

#include "EventFile.h"
#include "ModelAtAzimuth.h"
#include "RunSettings.h"
#include "runUnweighted.h"

#include <benchmark/benchmark.h>

#include <sched.h>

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

// The pre-scan of the default settings on the first `state.range(0)`
// processors of this process, 0 for all of them (its threads follow the
// processors it may use); its wall time.
void BM_PreScan(benchmark::State& state) {
  cpu_set_t all, use;
  if (sched_getaffinity(0, sizeof all, &all) != 0) {
    state.SkipWithError("sched_getaffinity failed");
    return;
  }
  use = all;
  if (state.range(0) > 0) {
    CPU_ZERO(&use);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < state.range(0); ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &use);
        ++taken;
      }
  }
  sched_setaffinity(0, sizeof use, &use);
  RunSettings s;
  s.unweighted = true;
  ModelAtAzimuth model(s);
  for (auto _ : state) benchmark::DoNotOptimize(preScan(s, model).majorant.integral());
  sched_setaffinity(0, sizeof all, &all);
  state.counters["processors"] = CPU_COUNT(&use);
}
BENCHMARK(BM_PreScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
