// Cost of the Compton form factors: building the start-up tables, one table
// lookup, one direct evaluation, for the GK tables (default set) and KM15,
// over points of the generator's region.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "BmjHarmonics.h"
#include "BmkKinematics.h"
#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "FormFactors.h"
#include "Km15.h"
#include "Km15Tables.h"

namespace {

struct Point {
  double xi, t, Q2;
};

// Points uniform in xi over the default tables' range (the exact skewness
// over the generator's region, [0.0257, 0.3286]; for KM15 xB/(2 - xB),
// [0.049, 0.333]), t [-1, -0.005] GeV^2, Q2 [1, 4] GeV^2.
constexpr std::size_t kPoints = 4096;  // a power of 2: the index wraps by a mask
constexpr double kXiLow = 0.0257, kXiHigh = 0.3286;
constexpr double kKm15XiLow = 0.049, kKm15XiHigh = 0.333;
std::vector<Point> regionPoints(double xiLow = kXiLow, double xiHigh = kXiHigh) {
  std::mt19937_64 engine(7);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(engine() >> 11) * 0x1.0p-53;
  };
  std::vector<Point> points;
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double xi = uniform(xiLow, xiHigh);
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
  const bool km15 = std::is_same_v<Tables, tostrel::Km15Tables>;
  const std::vector<Point> points = km15 ? regionPoints(kKm15XiLow, kKm15XiHigh) : regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tables.lookup(p.xi, p.t, p.Q2));
  }
}
BENCHMARK_TEMPLATE(tableLookup, tostrel::CffTables);
BENCHMARK_TEMPLATE(tableLookup, tostrel::Km15Tables);

// One lookup in the GK tables with each interpolation kernel (named in the
// label; skipped where the processor cannot run it).
void gkTableLookupByKernel(benchmark::State& state) {
  using Kernel = tostrel::CffTables::Kernel;
  const Kernel kernel = static_cast<Kernel>(state.range(0));
  state.SetLabel(tostrel::CffTables::kernelName(kernel));
  if (!tostrel::CffTables::kernelAvailable(kernel)) {
    state.SkipWithError("the processor cannot run this kernel");
    for (auto _ : state) {
    }
    return;
  }
  const tostrel::CffTables tables(tostrel::defaultCffBox(), true, kernel);
  const std::vector<Point> points = regionPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tables.lookup(p.xi, p.t, p.Q2));
  }
}
BENCHMARK(gkTableLookupByKernel)
    ->Arg(static_cast<int>(tostrel::CffTables::Kernel::kAvx512))
    ->Arg(static_cast<int>(tostrel::CffTables::Kernel::kAvx2))
    ->Arg(static_cast<int>(tostrel::CffTables::Kernel::kPortable));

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
  const std::vector<Point> points = regionPoints(kKm15XiLow, kKm15XiHigh);
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPoints - 1)];
    benchmark::DoNotOptimize(tostrel::km15::evaluateKm15Cffs(p.xi, p.t, p.Q2));
  }
}
BENCHMARK(km15DirectEvaluation)->Unit(benchmark::kMicrosecond);

// The 2002 DVCS squared and interference harmonics from a CFF set.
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

// The exact-kinematics DVCS square and interference cosines (the model's
// per-Kin work besides the CFFs), at kinematics of the generator's region.
void exactCoefficients(benchmark::State& state) {
  const std::vector<Point> points = regionPoints();
  std::vector<tostrel::BmkKinematics> kinematics;
  for (const Point& p : points) {
    // xB from xi at this t and Q2, inverted from the exact skewness at t = 0; clipped to the physical region.
    const double xB = 2.0 * p.xi / (1.0 + p.xi);
    tostrel::BmkKinematics k{};
    if (tostrel::computeBmkKinematics(5.75, xB, p.Q2, std::min(p.t, tostrel::tMinimum(xB, p.Q2)), k) ==
        tostrel::KinematicsDefect::kNone)
      kinematics.push_back(k);
  }
  const tostrel::ComptonFormFactors f{{-2.2, 4.6}, {2.8, 1.6}, {2.2, 1.5}, {25.4, 0.0}};
  std::size_t i = 0;
  for (auto _ : state) {
    const tostrel::BmkKinematics& k = kinematics[i++ % kinematics.size()];
    const tostrel::DiracPauli ff{0.6, 0.9};
    benchmark::DoNotOptimize(tostrel::conservingDvcs(k, f));
    benchmark::DoNotOptimize(tostrel::conservingInterferenceCosines(k, ff, f, true));
  }
}
BENCHMARK(exactCoefficients);

}  // namespace
