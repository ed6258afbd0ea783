// Cost of the generator's stages and of one whole trial. Built twice: with the
// real model, and with a constant model (whose trial is the generator's own
// work; its argument is the constant cross-section, accepted with
// probability value / 20).

#include "CrossSectionGate.h"
#include "EventFile.h"
#include "PhiloxRandom.h"
#include "TRandom.h"
#include "RunSettings.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"
#ifdef CONSTANT_MODEL
#include "ConstantModel.h"
#endif

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

// Distinct trials cycled through by the per-record benchmarks.
constexpr int kRecords = 1024;

void BM_sampleKinematics(benchmark::State& state) {
  TRandom random(kRandomSeed);
  for (auto _ : state) benchmark::DoNotOptimize(sampleKinematics(kSettings, random));
}
BENCHMARK(BM_sampleKinematics);

void BM_drawKinematics(benchmark::State& state) {
  TRandom random(kRandomSeed);
  for (auto _ : state) benchmark::DoNotOptimize(drawKinematics(kSettings, random));
}
BENCHMARK(BM_drawKinematics);

void BM_drawKinematicsPhilox(benchmark::State& state) {
  PhiloxRandom random(1);
  for (auto _ : state) benchmark::DoNotOptimize(drawKinematics(kSettings, random));
}
BENCHMARK(BM_drawKinematicsPhilox);

void BM_buildFinalState(benchmark::State& state) {
  TRandom random(kRandomSeed);
  std::vector<TrialKinematics> trials;
  for (int i = 0; i < kRecords; ++i) trials.push_back(sampleKinematics(kSettings, random));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildFinalState(trials[i]));
    i = (i + 1) % trials.size();
  }
}
BENCHMARK(BM_buildFinalState);

void BM_writeEventLine(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "bench_generator_events.out";
  TRandom random(kRandomSeed);
  std::vector<TrialKinematics> trials;
  std::vector<FinalState> finals;
  for (int i = 0; i < kRecords; ++i) {
    trials.push_back(sampleKinematics(kSettings, random));
    finals.push_back(buildFinalState(trials.back()));
  }
  {
    EventFile file(path);
    std::size_t i = 0;
    for (auto _ : state) {
      file.writeEventLine(trials[i], finals[i]);
      i = (i + 1) % trials.size();
    }
    file.close();
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_writeEventLine);

// One trial as the run makes it, without the event line: the draws, the gate,
// and for an accepted trial the rest of the record and the final state.
void BM_trial(benchmark::State& state) {
#ifdef CONSTANT_MODEL
  constantModel::sigma = static_cast<double>(state.range(0));
#endif
  CrossSectionGate gate(kSettings);
  TRandom random(kRandomSeed);
  std::int64_t accepted = 0;
  for (auto _ : state) {
    TrialKinematics k = drawKinematics(kSettings, random);
    if (gate.acceptTrial(k, random)) {
      completeKinematics(kSettings, k);
      benchmark::DoNotOptimize(buildFinalState(k));
      ++accepted;
    }
  }
  state.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted) / state.iterations());
}
#ifdef CONSTANT_MODEL
BENCHMARK(BM_trial)->Arg(0)->Arg(1)->Arg(10)->Arg(20);
#else
BENCHMARK(BM_trial);
#endif

}  // namespace
