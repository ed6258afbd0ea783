// Cost of the radiative draws of one trial (collinearTrial: two powers for the
// fractions, two for the weights, the K-factor's logarithms and dilogarithm)
// over vertex points of the widened box at 5.75 GeV.
#include "Radiative.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

// Pre-drawn trials cycled through (fits in L1/L2 cache).
constexpr std::size_t kTrials = 4096;
constexpr unsigned kSeed = 20240611;
constexpr double kBeamEnergy = 5.75;   // [GeV]
constexpr double kProtonMass = 0.938272;  // [GeV]

struct Draw {
  double u1, u3, Q2, nu;
};

std::vector<Draw> drawTrials() {
  using namespace dvcsgen::radiative;
  const VertexBox box = widenedBox(1.0, 4.0, 4.0, kBeamEnergy, kProtonMass, kDefaultOmegaMax, kDefaultEprimeMin);
  std::mt19937_64 engine(kSeed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Draw> d(kTrials);
  for (Draw& t : d) {
    t.Q2 = box.q2Min + box.q2Width() * unit(engine);
    const double xB = 0.15 + (box.xBMax - 0.15) * unit(engine);
    t.nu = t.Q2 / (2.0 * kProtonMass * xB);
    t.u1 = unit(engine);
    t.u3 = unit(engine);
  }
  return d;
}

void BM_CollinearTrial(benchmark::State& state) {
  const std::vector<Draw> d = drawTrials();
  std::size_t i = 0;
  for (auto _ : state) {
    const Draw& t = d[i++ % kTrials];
    const auto c = dvcsgen::radiative::collinearTrial(t.u1, t.u3, t.Q2, t.nu, kBeamEnergy,
                                                      dvcsgen::radiative::kDefaultOmegaMin);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CollinearTrial);

}  // namespace

BENCHMARK_MAIN();
