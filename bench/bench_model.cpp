// Cost of the full cross-section model (Bethe-Heitler, DVCS, interference):
// its construction (the CFF tables) and per trial Kin + GetSigma (the
// generator's pair) for each CFF model, and a single-azimuth evaluation
// (unpolarised and with a polarised target), over kinematics drawn from the
// generator's region. The default formulas (exact kinematics); the ones named
// Bmk2002 with the 2002 formulas, for comparison; the pair with the beam
// energy per call and with vacuum polarisation.
#include "TOstrel.h"

#include "GeneratorRegion.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Number of pre-drawn kinematic points cycled through (fits in L1/L2 cache).
constexpr std::size_t kPoints = 4096;
constexpr unsigned kSeed = 20240611;

std::vector<region::Point> drawPoints() {
  std::mt19937_64 engine(kSeed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<region::Point> points;
  points.reserve(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double u = unit(engine), v = unit(engine), w = unit(engine);
    points.push_back(region::at(u, v, w));
  }
  return points;
}

const std::vector<region::Point>& points() {
  static const std::vector<region::Point> p = drawPoints();
  return p;
}

// The CFF model of a benchmark's argument, named in its label.
TOstrelCffModel cffModelOf(benchmark::State& state) {
  const TOstrelCffModel m = static_cast<TOstrelCffModel>(state.range(0));
  state.SetLabel(std::string(cffModelName(m)));
  return m;
}
void allCffModels(benchmark::internal::Benchmark* b) {
  for (TOstrelCffModel m : {TOstrelCffModel::kGk2012, TOstrelCffModel::kGk2009, TOstrelCffModel::kKm15}) b->Arg(static_cast<int>(m));
}

TOstrelOptions withCffModel(TOstrelCffModel m) {
  TOstrelOptions o;
  o.cffModel = m;
  return o;
}

TOstrelOptions bmk2002() {
  TOstrelOptions o;
  o.formulas = TOstrelFormulas::kBmk2002;
  return o;
}

void BM_Construction(benchmark::State& state) {
  const TOstrelOptions options = withCffModel(cffModelOf(state));
  for (auto _ : state) {
    TOstrel model(region::kBeamEnergy, options);
    benchmark::DoNotOptimize(&model);
  }
}
BENCHMARK(BM_Construction)->Apply(allCffModels)->Unit(benchmark::kMillisecond);

void BM_ConstructionBmk2002(benchmark::State& state) {
  for (auto _ : state) {
    TOstrel model(region::kBeamEnergy, bmk2002());
    benchmark::DoNotOptimize(&model);
  }
}
BENCHMARK(BM_ConstructionBmk2002)->Unit(benchmark::kMillisecond);

void kinGetSigma(benchmark::State& state, const TOstrelOptions& options) {
  TOstrel model(region::kBeamEnergy, options);
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points()[i++ % kPoints];
    model.Kin(p.xB, p.Q2, p.t);
    model.GetSigma(0.0, 0, sigma.data());
    benchmark::DoNotOptimize(sigma);
  }
}

void BM_KinGetSigmaBmk2002(benchmark::State& state) { kinGetSigma(state, bmk2002()); }
BENCHMARK(BM_KinGetSigmaBmk2002);

void BM_KinGetSigma(benchmark::State& state) { kinGetSigma(state, withCffModel(cffModelOf(state))); }
BENCHMARK(BM_KinGetSigma)->Apply(allCffModels);

// The same pair with the beam energy passed per call: at the construction
// energy (the cost of the overload), and at a vertex energy z E with z drawn
// uniform in [kLowestVertexFraction, 1] per point (a radiated beam; the CFF
// tables still hold every point, the region shrinking as the energy falls).
constexpr double kLowestVertexFraction = 0.9;

void BM_KinGetSigmaEnergyPerCall(benchmark::State& state) {
  TOstrel model(region::kBeamEnergy);
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points()[i++ % kPoints];
    model.Kin(p.xB, p.Q2, p.t, region::kBeamEnergy);
    model.GetSigma(0.0, 0, sigma.data());
    benchmark::DoNotOptimize(sigma);
  }
}
BENCHMARK(BM_KinGetSigmaEnergyPerCall);

void BM_KinGetSigmaVertexEnergy(benchmark::State& state) {
  std::mt19937_64 engine(kSeed);
  std::uniform_real_distribution<double> fraction(kLowestVertexFraction, 1.0);
  std::vector<double> energies(kPoints);
  for (double& e : energies) e = fraction(engine) * region::kBeamEnergy;
  TOstrel model(region::kBeamEnergy);
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t j = i++ % kPoints;
    const auto& p = points()[j];
    model.Kin(p.xB, p.Q2, p.t, energies[j]);
    model.GetSigma(0.0, 0, sigma.data());
    benchmark::DoNotOptimize(sigma);
  }
}
BENCHMARK(BM_KinGetSigmaVertexEnergy);

// The pair with vacuum polarisation on: two factors V per Kin.
void BM_KinGetSigmaVacuumPolarisation(benchmark::State& state) {
  TOstrelOptions o;
  o.vacuumPolarisation = true;
  kinGetSigma(state, o);
}
BENCHMARK(BM_KinGetSigmaVacuumPolarisation);

void BM_KinSigmaAtPhi(benchmark::State& state) {
  TOstrel model(region::kBeamEnergy);
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points()[i % kPoints];
    model.Kin(p.xB, p.Q2, p.t);
    model.SigmaAtPhi(0.001 * static_cast<double>(i % 6283), 0.0, sigma.data());
    benchmark::DoNotOptimize(sigma);
    ++i;
  }
}
BENCHMARK(BM_KinSigmaAtPhi);

// The same pair with a polarised target (a laboratory spin along the beam,
// tilted, at a drawn electron azimuth) and beam: the target-spin parts are
// tabled on the first polarised call after each Kin.
void BM_KinSigmaAtPhiPolarised(benchmark::State& state) {
  TOstrel model(region::kBeamEnergy);
  const TOstrelTargetSpin spin{0.3, 0.2, 0.8};
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points()[i % kPoints];
    model.Kin(p.xB, p.Q2, p.t);
    const double phi = 0.001 * static_cast<double>(i % 6283);
    model.SigmaAtPhi(phi, 0.85, spin, 0.5 * phi, sigma.data());
    benchmark::DoNotOptimize(sigma);
    ++i;
  }
}
BENCHMARK(BM_KinSigmaAtPhiPolarised);

void BM_Kin(benchmark::State& state) {
  TOstrel model(region::kBeamEnergy);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points()[i++ % kPoints];
    model.Kin(p.xB, p.Q2, p.t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Kin);

void BM_SigmaAtPhi(benchmark::State& state) {
  // One azimuth at a time at fixed kinematics: the cost of a point evaluation.
  TOstrel model(region::kBeamEnergy);
  model.Kin(0.25, 2.0, -0.35);
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    model.SigmaAtPhi(0.001 * static_cast<double>(i++ % 6283), 0.0, sigma.data());
    benchmark::DoNotOptimize(sigma);
  }
}
BENCHMARK(BM_SigmaAtPhi);

void BM_SigmaAtPhiPolarised(benchmark::State& state) {
  // The same at fixed kinematics with a polarised target: the per-azimuth cost.
  TOstrel model(region::kBeamEnergy);
  model.Kin(0.25, 2.0, -0.35);
  const TOstrelTargetSpin spin{0.3, 0.2, 0.8};
  std::array<double, 4> sigma{};
  std::size_t i = 0;
  for (auto _ : state) {
    const double phi = 0.001 * static_cast<double>(i++ % 6283);
    model.SigmaAtPhi(phi, 0.85, spin, 0.5 * phi, sigma.data());
    benchmark::DoNotOptimize(sigma);
  }
}
BENCHMARK(BM_SigmaAtPhiPolarised);

void BM_GetSigma(benchmark::State& state) {
  // The closed-form average alone at fixed kinematics.
  TOstrel model(region::kBeamEnergy);
  model.Kin(0.25, 2.0, -0.35);
  std::array<double, 4> sigma{};
  for (auto _ : state) {
    model.GetSigma(0.0, 0, sigma.data());
    benchmark::DoNotOptimize(sigma);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetSigma);

}  // namespace

BENCHMARK_MAIN();
