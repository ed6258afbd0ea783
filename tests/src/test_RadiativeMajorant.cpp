// The majorant of the unweighted mode with radiative corrections: the
// five-dimensional cube whose cells start from bands of the last coordinate,
// and, with the real model, the bound it puts on the corrected density in
// every cell of every ISR band, against fresh points the pre-scan never saw.

#include "Majorant.h"
#include "ModelOptions.h"
#include "PhiloxRandom.h"
#include "RadiativeDensity.h"
#include "RunSettings.h"
#include "buildFinalState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using dvcsgen::CubePoint;
using dvcsgen::Majorant;

// A five-dimensional function with one band where it vanishes: the cells
// keep to their bands, that band is never drawn, and accept-reject samples
// follow the function across the others (its share below u4 = 1/2, against
// the exact integral, within 4 standard deviations of a binomial fraction:
// a chance failure of 6e-5).
TEST(MajorantBands, CellsKeepToTheirBandsAndFollowTheFunctionAcrossThem) {
  const auto f = [](const CubePoint& u) {
    if (u[4] >= 0.5 && u[4] < 0.75) return 0.0;
    return (1.0 + 10.0 * u[4]) * (1.0 + u[0] * u[1]);
  };
  const std::vector<double> bands = {0.0, 0.5, 0.75, 1.0};
  const Majorant m(f, dvcsgen::MajorantPlan{256, 36, 2.0}, 17, dvcsgen::CubeShape{5, bands});
  ASSERT_EQ(m.dimensions(), 5);
  for (const Majorant::Cell& c : m.cells()) {
    const auto band = std::upper_bound(bands.begin(), bands.end(), c.low[4]) - bands.begin() - 1;
    EXPECT_LE(c.low[4] + c.width[4], bands[static_cast<std::size_t>(band) + 1] * (1 + 1e-15)) << "a cell crosses a band";
    if (band == 1) {
      EXPECT_EQ(c.bound, 0.0) << "the empty band has a bound";
    }
  }
  dvcsgen::PhiloxRandom random(18);
  constexpr int kEvents = 40000;
  int below = 0, accepted = 0;
  CubePoint u{};
  while (accepted < kEvents) {
    const double bound = m.draw(random, u);
    ASSERT_FALSE(u[4] >= 0.5 && u[4] < 0.75) << "a draw in the empty band";
    const double value = f(u);
    ASSERT_LE(value, bound);
    if (random.Uniform(0.0, bound) >= value) continue;
    ++accepted;
    below += u[4] < 0.5;
  }
  // The integral of (1 + 10 u4) over [0, 1/2) and over [3/4, 1); the factor
  // (1 + u0 u1) is common to both.
  const double lower = 0.5 + 5.0 * 0.25, upper = 0.25 + 5.0 * (1.0 - 0.5625);
  const double p = lower / (lower + upper);
  EXPECT_NEAR(static_cast<double>(below) / kEvents, p, 4.0 * std::sqrt(p * (1.0 - p) / kEvents));
  // The parts of the integral by band add up to the whole.
  double sum = 0.0;
  for (const Majorant::Cell& c : m.cells()) {
    double volume = 1.0;
    for (double w : c.width) volume *= w;
    sum += c.bound * volume;
  }
  EXPECT_NEAR(sum, m.integral(), 1e-12 * m.integral());
}

TEST(MajorantBands, AShapeOfOtherDimensionsOrBandsIsRefused) {
  const auto f = [](const CubePoint&) { return 1.0; };
  const dvcsgen::MajorantPlan plan{16, 8, 2.0};
  for (const dvcsgen::CubeShape& shape : {dvcsgen::CubeShape{3, {0.0, 1.0}}, dvcsgen::CubeShape{5, {0.0, 0.5}},
                                          dvcsgen::CubeShape{5, {0.0, 0.7, 0.3, 1.0}}, dvcsgen::CubeShape{5, {0.0}}})
    EXPECT_THROW(Majorant(f, plan, 1, shape), std::invalid_argument) << shape.dimensions << " " << shape.bands.size();
}

// The map of a radiative trial: the vertex at the trial's own E^, so that
// the ISR photon, the vertex and the FSR photon balance the nominal beam and
// the target (to rounding, 1e-12 of E), and E^ is the one the weights and
// the exports take (collinearTrial's). Random points, u1 over all its bands.
TEST(RadiativeMap, TakesEachVertexAtItsOwnBeamEnergyAndBalancesTheBeam) {
  dvcsgen::RunSettings s;
  s.radiative = s.unweighted = true;
  dvcsgen::RadiativePhaseSpaceMap map(s);
  dvcsgen::PhiloxRandom random(5);
  const double E = s.beamEnergy, M = s.targetMass;
  int fiducial = 0, withIsr = 0;
  for (int i = 0; i < 20000; ++i) {
    CubePoint u{};
    for (int d = 0; d < 4; ++d) u[d] = random.Uniform(0.0, 1.0);
    const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
    const double phiBeam = random.Uniform(0.0, 6.0);
    const dvcsgen::MappedRadiativeTrial t = map(u, u1, u3, phiBeam);
    if (!t.vertex.fiducial) continue;
    ++fiducial;
    withIsr += t.collinear.isrPhoton;
    const dvcsgen::TrialKinematics& k = t.vertex.kinematics;
    ASSERT_NEAR(k.Eprime + k.nu, t.collinear.vertexBeamEnergy, 1e-12 * E) << "point " << i;
    const dvcsgen::RadiativeFinalState f = dvcsgen::buildRadiativeFinalState(k, t.collinear, E);
    double px = 0, py = 0, pz = 0, energy = 0;
    for (const TLorentzVector* p :
         {&f.observed.electron, &f.observed.photon, &f.observed.proton, &f.isrPhoton, &f.fsrPhoton}) {
      px += p->Px();
      py += p->Py();
      pz += p->Pz();
      energy += p->E();
    }
    for (const auto& [value, expected] :
         {std::pair{px, 0.0}, std::pair{py, 0.0}, std::pair{pz, E}, std::pair{energy, E + M}})
      ASSERT_NEAR(value, expected, 1e-12 * (E + M)) << "point " << i;
  }
  // The bands above the first reach ISR photons; most points are fiducial.
  EXPECT_GT(fiducial, 10000);
  EXPECT_GT(withIsr, fiducial / 20);
}

// Fresh points in every cell, u1 among them, each with a fresh FSR draw u3:
// the corrected density against the cell's bound. The scan tells a bound
// too low by the safety margin: the bounds divided by it (the largest scanned
// value of each cell, or the plane's top) are exceeded at many fresh points.
class RadiativeMajorantScan : public ::testing::Test {
protected:
  static dvcsgen::RunSettings settings(double beamEnergy) {
    dvcsgen::RunSettings s;
    s.radiative = s.unweighted = true;
    s.beamEnergy = beamEnergy;
    // The run's plan (dvcsgen sets the points per cell of this mode).
    s.scanPointsPerCell = dvcsgen::kRadiativeScanPointsPerCell;
    return s;
  }

  // Fresh points per cell.
  static constexpr int kPointsPerCell = 8;

  struct Scan {
    long points = 0, above = 0;
    double largest = 0;  // density / bound
    std::vector<long> aboveByBand = std::vector<long>(dvcsgen::kIsrBands, 0);
  };

  // The scan against the bounds times `scale`.
  static Scan scan(const Majorant& m, dvcsgen::RadiativeDensity& density, std::uint64_t seed, double scale = 1.0) {
    Scan s;
    dvcsgen::PhiloxRandom random(seed);
    for (const Majorant::Cell& c : m.cells()) {
      const auto band = static_cast<std::size_t>(
          std::upper_bound(dvcsgen::kIsrBandEdges.begin(), dvcsgen::kIsrBandEdges.end(), c.low[4]) -
          dvcsgen::kIsrBandEdges.begin() - 1);
      for (int k = 0; k < kPointsPerCell; ++k) {
        CubePoint u{};
        for (int d = 0; d < 5; ++d) u[d] = random.Uniform(c.low[d], c.low[d] + c.width[d]);
        const double u3 = random.Uniform(0.0, 1.0);
        const double value = density.at(density.map(u, u[dvcsgen::kIsrCoordinate], u3, 0.0), 0);
        ++s.points;
        const double ratio = value / (scale * c.bound);
        if (value > 0.0) s.largest = std::max(s.largest, ratio);
        if (ratio > 1.0) {
          ++s.above;
          ++s.aboveByBand[band];
        }
      }
    }
    return s;
  }
};

TEST_F(RadiativeMajorantScan, BoundsTheCorrectedDensityInEveryCellOfEveryBand) {
  for (const double E : {5.75, 10.6}) {
    const dvcsgen::RunSettings s = settings(E);
    dvcsgen::RadiativeDensity density(s);
    double closest = 0;
    const Majorant m = dvcsgen::radiativeMajorant(s, density, 4, closest);
    const Scan fresh = scan(m, density, 99);
    RecordProperty("largest ratio at " + std::to_string(E), std::to_string(fresh.largest));
    RecordProperty("above at " + std::to_string(E), std::to_string(fresh.above));
    // At most 1e-3 of the fresh points above their bound: measured, 1 and 2
    // of the 32768 (at 5.75 and 10.6 GeV, largest ratios 1.07 and 2.5, the
    // narrow maxima behind the run's few events above their bound), against
    // 95 and 100 for bounds too low by the margin (below).
    EXPECT_LE(fresh.above, fresh.points / 1000) << E << " GeV: largest ratio " << fresh.largest;

    // The fault: a bound too low by the margin.
    const Scan low = scan(m, density, 99, 1.0 / s.majorantMargin);
    RecordProperty("above the bounds over the margin at " + std::to_string(E), std::to_string(low.above));
    EXPECT_GT(low.above, fresh.points / 1000) << E << " GeV: bounds too low pass the scan";
  }
}

}  // namespace
