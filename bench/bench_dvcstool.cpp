// Stages of dvcstool on a complete sample: reading, weighting and each writer.
// Reads the event file of `make run` (eventravu_Vindle.out in the working
// directory, or the file named by DVCS_EVENTS).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "Constants.h"
#include "Defaults.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "Weights.h"
#include "WeightsReport.h"

namespace {

// The reader's bounds: the generator's beam and target.
constexpr dvcsio::EventBounds kBounds{dvcsgen::kBeamEnergy, dvcsgen::kProtonMass};

std::string eventPath() {
  const char* path = std::getenv("DVCS_EVENTS");
  return path ? path : "eventravu_Vindle.out";
}

// Trials per accepted event of the bench: any count above the events does;
// the time does not depend on it.
constexpr long long kTrialsPerEvent = 50;

struct Loaded {
  std::vector<dvcsio::EventRecord> events;
  dvcsio::WeightedSample sample;
};

const Loaded* load(benchmark::State& state) {
  static const std::optional<Loaded> loaded = []() -> std::optional<Loaded> {
    try {
      auto events = dvcsio::readEventFile(eventPath(), kBounds);
      auto sample = dvcsio::weighSample(events, kTrialsPerEvent * static_cast<long long>(events.size()),
                                        {}, eventPath());
      return Loaded{std::move(events), std::move(sample)};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }();
  if (!loaded) state.SkipWithError(("cannot read " + eventPath() + "; run `make run` first").c_str());
  return loaded ? &*loaded : nullptr;
}

void BM_ReadEvents(benchmark::State& state) {
  if (!load(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(dvcsio::readEventFile(eventPath(), kBounds));
}

// The lines alone, from memory, without the checks of their ranges: the
// reading of the numbers, per line of the file.
void BM_ParseLines(benchmark::State& state) {
  if (!load(state)) return;
  static const std::string text = dvcsio::readTextFile(eventPath());
  std::int64_t lines = 0;
  for (auto _ : state) {
    dvcsio::EventRecord e;
    for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1, ++lines) {
      benchmark::DoNotOptimize(dvcsgen::parseEventLine(std::string_view(text).substr(pos, end - pos),
                                                       dvcsgen::EventLayout::kWeighted, e));
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetItemsProcessed(lines);
}

// The check of an event file against its record: its lines, size and
// checksum, read through once.
void BM_ScanFile(benchmark::State& state) {
  if (!load(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(dvcsio::scanFile(eventPath()));
}

void BM_WeighSample(benchmark::State& state) {
  const Loaded* l = load(state);
  if (!l) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dvcsio::weighSample(l->events, l->sample.run.counts.trialCount, {}, eventPath()));
  }
}

template <class Write>
void writeBench(benchmark::State& state, Write write) {
  const Loaded* l = load(state);
  if (!l) return;
  for (auto _ : state) {
    std::ostringstream out;
    write(out, *l);
    benchmark::DoNotOptimize(out.str().size());
  }
}

void BM_WriteWeights(benchmark::State& state) {
  writeBench(state, [](std::ostream& out, const Loaded& l) { dvcsio::writeWeightsFile(out, l.sample); });
}
void BM_WriteHepMC3(benchmark::State& state) {
  writeBench(state, [](std::ostream& out, const Loaded& l) { dvcsio::writeHepMC3(out, l.events, l.sample, dvcsio::ExportedEvents::kAll); });
}
void BM_WriteLund(benchmark::State& state) {
  writeBench(state, [](std::ostream& out, const Loaded& l) { dvcsio::writeLund(out, l.events, l.sample, dvcsio::ExportedEvents::kAll); });
}

}  // namespace

BENCHMARK(BM_ReadEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeighSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHepMC3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLund)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
