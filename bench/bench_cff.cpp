// Cost of the Compton form factors: building the start-up tables, one table
// lookup, one direct evaluation, for the GK tables (default set) and KM15,
// over points of the generator's region.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "Km15.h"
#include "Km15Tables.h"

namespace {

struct Point {
  double xi, t, Q2;
};

// Points uniform in xi [0.049, 0.333], t [-1, -0.005] GeV^2, Q2 [1, 4] GeV^2.
constexpr std::size_t kPoints = 4096;  // a power of 2: the index wraps by a mask
std::vector<Point> regionPoints() {
  std::mt19937_64 engine(7);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(engine() >> 11) * 0x1.0p-53;
  };
  std::vector<Point> points;
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double xi = uniform(0.049, 0.333);
    const double t = uniform(-1.0, -0.005);
    points.push_back({xi, t, uniform(1.0, 4.0)});
  }
  return points;
}

// Building the tables of one kind.
template <typename Tables>
void tableConstruction(benchmark::State& state) {
  for (auto _ : state) {
    Tables tables;
    benchmark::DoNotOptimize(&tables);
  }
}
BENCHMARK_TEMPLATE(tableConstruction, tostrel::CffTables)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(tableConstruction, tostrel::Km15Tables)->Unit(benchmark::kMillisecond);

// One lookup in the tables of one kind.
template <typename Tables>
void tableLookup(benchmark::State& state) {
  const Tables tables;
  const std::vector<Point> points = regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tables.lookup(p.xi, p.t, p.Q2));
  }
}
BENCHMARK_TEMPLATE(tableLookup, tostrel::CffTables);
BENCHMARK_TEMPLATE(tableLookup, tostrel::Km15Tables);

void directEvaluation(benchmark::State& state) {
  const std::vector<Point> points = regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tostrel::evaluateCffs(p.xi, p.t, p.Q2));
  }
}
BENCHMARK(directEvaluation)->Unit(benchmark::kMicrosecond);

// Direct KM15 evaluation, the scale factors of the sea included at every call.
void km15DirectEvaluation(benchmark::State& state) {
  const std::vector<Point> points = regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tostrel::km15::evaluateKm15Cffs(p.xi, p.t, p.Q2));
  }
}
BENCHMARK(km15DirectEvaluation)->Unit(benchmark::kMicrosecond);

// The DVCS squared and the interference harmonics from a CFF set.
void dvcsAndInterferenceCoefficients(benchmark::State& state) {
  const tostrel::CffTables tables;
  const std::vector<Point> points = regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    const tostrel::ComptonFormFactors f = tables.lookup(p.xi, p.t, p.Q2);
    const double xB = 2.0 * p.xi / (1.0 + p.xi);
    benchmark::DoNotOptimize(tostrel::dvcsSquared(xB, 0.5, p.Q2, p.t, f));
    benchmark::DoNotOptimize(
        tostrel::interferenceHarmonics(xB, 0.5, p.Q2, p.t, 0.1, 0.5, 0.8, f, 1.0));
  }
}
BENCHMARK(dvcsAndInterferenceCoefficients);

}  // namespace
