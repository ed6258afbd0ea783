// The harmonic Bethe-Heitler formula against the Dirac-matrix oracle.
#include "BetheHeitler.h"
#include "DiracOracle.h"
#include "GeneratorRegion.h"
#include "PhysicsConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tostrel;

// Agreement required between the two calculations. Both are exact at this
// order; they differ by rounding: ~1e-14 generically, up to ~1e-12 where the
// oracle's propagator 2k.q2 cancels near the collinear curve.
constexpr double kOracleTolerance = 1e-9;
// Relative change applied to one coefficient to show that the table detects it.
constexpr double kPerturbation = 1e-6;

struct OracleCase {
  double u, v, w;  // fractions of the generator's region in Q^2, xB, t
  double phiDeg;   // Trento azimuth [deg]
};

// Spread over the region: each corner and edge family, the middle, and every
// quadrant of the azimuth, including phi = 0 where the collinear peak sits.
std::vector<OracleCase> oracleTable() {
  std::vector<OracleCase> table;
  const double fractions[] = {0.03, 0.5, 0.97};
  const double azimuths[] = {0.0, 35.0, 90.0, 143.0, 180.0, 230.0, 300.0};
  int n = 0;
  for (double u : fractions)
    for (double v : fractions)
      for (double w : fractions) table.push_back({u, v, w, azimuths[n++ % 7]});
  // Points near K = 0 (t next to t_min, xB next to its lower edge).
  table.push_back({0.5, 0.5, 0.9999, 0.0});
  table.push_back({0.2, 0.0005, 0.5, 90.0});
  return table;
}

std::string describe(const region::Point& p, double phiDeg) {
  std::ostringstream s;
  s << "Q2 " << p.Q2 << " xB " << p.xB << " t " << p.t << " phi " << phiDeg << " deg";
  return s.str();
}

double degrees(double phiDeg) { return phiDeg * kPi / 180.0; }

struct Evaluated {
  std::string name;
  BmkKinematics kin;
  BhCoefficients coefficients;
  double phi;     // [rad]
  double oracle;  // [nb/GeV^4]
};

std::vector<Evaluated> evaluateTable() {
  std::vector<Evaluated> out;
  for (const auto& c : oracleTable()) {
    const auto p = region::at(c.u, c.v, c.w);
    const auto kin = makeBmkKinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    const auto ff = protonFormFactors(-p.t);
    const double phi = degrees(c.phiDeg);
    const auto event = oracle::makeEvent(region::kBeamEnergy, p.xB, p.Q2, p.t, phi, kProtonMass);
    const double ampSq = oracle::bhAmplitudeSquared(event, ff.F1, ff.F2, kProtonMass);
    out.push_back({describe(p, c.phiDeg), kin, bhCoefficients(kin, ff), phi,
                   oracle::crossSection(event, ampSq, kProtonMass, kAlpha, kHbarC2)});
  }
  return out;
}

double worstDeviation(const std::vector<Evaluated>& table, double s0, double s1, double s2) {
  double worst = 0.0;
  for (const auto& e : table) {
    BhCoefficients c = e.coefficients;
    c.c0 *= s0;
    c.c1OverK *= s1;
    c.c2OverK2 *= s2;
    const double harmonic = e.kin.prefactor * bhAmplitudeSquared(e.kin, c, e.phi);
    worst = std::max(worst, std::abs(harmonic / e.oracle - 1.0));
  }
  return worst;
}

TEST(BetheHeitler, HarmonicFormMatchesDiracOracle) {
  for (const auto& e : evaluateTable()) {
    const double harmonic = e.kin.prefactor * bhAmplitudeSquared(e.kin, e.coefficients, e.phi);
    EXPECT_NEAR(harmonic / e.oracle, 1.0, kOracleTolerance) << e.name;
  }
}

TEST(BetheHeitler, OracleTableDetectsAPerturbedCoefficient) {
  // The comparison above is only worth its tolerance if a small error in any
  // one coefficient shows: scaled by 1 + 1e-6, each must push the worst
  // deviation well past the tolerance.
  const auto table = evaluateTable();
  const double up = 1.0 + kPerturbation;
  EXPECT_GT(worstDeviation(table, up, 1.0, 1.0), 10.0 * kOracleTolerance) << "c0";
  EXPECT_GT(worstDeviation(table, 1.0, up, 1.0), 10.0 * kOracleTolerance) << "c1";
  EXPECT_GT(worstDeviation(table, 1.0, 1.0, up), 10.0 * kOracleTolerance) << "c2";
}

TEST(BetheHeitler, PropagatorsMatchOracleFourVectors) {
  // P1 = (k - q2)^2/Q^2 and P2 = (k' + q2)^2/Q^2 from the four-vectors: ties the
  // model's azimuth (phi_BMK = pi - phi_Trento) to the photon's direction.
  // The oracle's momenta are on shell and conserve t to rounding.
  for (const auto& c : oracleTable()) {
    const auto p = region::at(c.u, c.v, c.w);
    const auto kin = makeBmkKinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    const double phi = degrees(c.phiDeg);
    const auto e = oracle::makeEvent(region::kBeamEnergy, p.xB, p.Q2, p.t, phi, kProtonMass);
    const std::string name = describe(p, c.phiDeg);
    ASSERT_NEAR(oracle::dot(e.p2, e.p2), kProtonMass * kProtonMass, 1e-12) << name;
    ASSERT_NEAR(oracle::dot(e.q2, e.q2), 0.0, 1e-12) << name;
    const double p1 = -2.0 * oracle::dot(e.k, e.q2) / p.Q2;
    const double p2 = 2.0 * oracle::dot(e.kPrime, e.q2) / p.Q2;
    // Absolute rounding of 2k.q2 ~ 1e-15 E omega, i.e. ~1e-13 in units of Q^2.
    EXPECT_NEAR(p1AtPhi(kin, phi), p1, 1e-12) << name;
    EXPECT_NEAR(p2AtPhi(kin, phi), p2, 1e-12) << name;
  }
}

}  // namespace
