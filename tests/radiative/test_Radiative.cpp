// The radiative corrections against the radiative-corrections notes: their
// reference numbers (radiative/*.out, made there with mpmath) and the exact
// massive O(alpha) calculation; the sampler by quadrature and, combined over
// ISR and FSR, by a fixed-seed Monte Carlo; one trial's bookkeeping; the
// widened box.
#include "Radiative.h"

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using namespace dvcsgen::radiative;

// The notes' reference vertex: Q^2 = 2 GeV^2, xB = 0.36 (t does not enter here).
constexpr double kQ2 = 2.0;
constexpr double kXB = 0.36;
// Proton mass [GeV], as the notes and the generator take it.
constexpr double kM = 0.938272;
constexpr double kNu = kQ2 / (2.0 * kM * kXB);  // nu^ [GeV]
constexpr double kPi2Over6 = std::numbers::pi * std::numbers::pi / 6.0;

// Half a unit in the last printed decimal of a reference number (the double
// computation is exact to ~1e-14 against the notes' 25-digit ones).
constexpr double halfUnitOf(int decimals) { return 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9); }

std::string at(double E, double dE = 0.0) {
  return "E " + std::to_string(E) + (dE > 0 ? " dE " + std::to_string(dE) : "");
}

// A1: the dilogarithm at the notes' test values (12 decimals), its ends, and
// at cos^2(theta/2) of the reference vertex (10 decimals, refnumbers.out).
TEST(Radiative, Dilogarithm) {
  struct Case {
    const char* name;
    double x, li2, tolerance;
  };
  const double c575 = 1.0 - kQ2 / (4.0 * 5.75 * (5.75 - kNu));
  const double c106 = 1.0 - kQ2 / (4.0 * 10.6 * (10.6 - kNu));
  const Case cases[] = {
      {"0.1", 0.1, 0.102617791099, halfUnitOf(12)},
      {"0.5", 0.5, 0.582240526465, halfUnitOf(12)},
      {"0", 0.0, 0.0, 0.0},
      {"1", 1.0, kPi2Over6, 1e-15},
      {"cos^2(theta/2) at 5.75 GeV", c575, 1.503679146, halfUnitOf(9)},
      {"cos^2(theta/2) at 10.6 GeV", c106, 1.607241015, halfUnitOf(9)},
  };
  for (const Case& c : cases) EXPECT_NEAR(dilogarithm(c.x), c.li2, c.tolerance) << c.name;
  // The series and the reflection agree where they meet, and Li2(1 - s) takes s itself.
  EXPECT_NEAR(dilogarithm(0.5), dilogarithmOfOneMinus(0.5), 1e-15);
  EXPECT_NEAR(dilogarithmOfOneMinus(1.0 - c575), 1.503679146, halfUnitOf(9));
}

// A1: the large log, the radiator and the vertex (refnumbers.out, table 1).
TEST(Radiative, CommonNumbersOfTheReferencePoint) {
  EXPECT_NEAR(largeLog(kQ2), 15.851433, halfUnitOf(6));
  EXPECT_NEAR(radiator(kQ2), 0.06899440, halfUnitOf(8));
  EXPECT_NEAR(vertexCorrection(kQ2), -0.237420, halfUnitOf(6));
}

// A1: per beam energy, lab sphere |l| < dE (refnumbers.out, table 2): R,
// delta_K, delta_R, delta_V + delta_R and e^A, six decimals.
TEST(Radiative, SoftPhotonFactorsOfTable2) {
  struct Case {
    double E, R, deltaK;
    struct Cut {
      double dE, deltaR, sum, expA;
    } cuts[2];
  };
  const Case cases[] = {
      {5.75, 0.049649, -0.002097, {{0.1, 0.032471, -0.204948, 0.775229}, {0.3, 0.108269, -0.129150, 0.836274}}},
      {10.6, 0.050372, -0.001374, {{0.1, -0.022660, -0.260080, 0.733115}, {0.3, 0.053138, -0.184282, 0.790844}}},
  };
  constexpr double kSix = halfUnitOf(6);
  for (const Case& c : cases) {
    const double Ep = c.E - kNu;
    EXPECT_NEAR(softRemainder(kQ2, c.E, Ep), c.R, kSix) << at(c.E);
    EXPECT_NEAR(kFactorDelta(kQ2, c.E, Ep), c.deltaK, kSix) << at(c.E);
    for (const auto& cut : c.cuts) {
      EXPECT_NEAR(softEmission(kQ2, c.E, Ep, cut.dE), cut.deltaR, kSix) << at(c.E, cut.dE);
      EXPECT_NEAR(vertexCorrection(kQ2) + softEmission(kQ2, c.E, Ep, cut.dE), cut.sum, kSix) << at(c.E, cut.dE);
      EXPECT_NEAR(std::exp(softLog(kQ2, c.E, Ep, cut.dE)), cut.expA, kSix) << at(c.E, cut.dE);
      // delta_V + delta_R = A + R: the split the exponentiation rests on.
      EXPECT_NEAR(softLog(kQ2, c.E, Ep, cut.dE) + softRemainder(kQ2, c.E, Ep), cut.sum, kSix) << at(c.E, cut.dE);
    }
  }
  // delta_K to twelve decimals (check_ir.out, section 4).
  EXPECT_NEAR(kFactorDelta(kQ2, 5.75, 5.75 - kNu), -0.002097203969, halfUnitOf(12));
}

// The closed form delta_V + delta_R against the exact massive calculation of
// the notes (Dirac form factor and eikonal integral with a photon mass,
// check_ir.out section 1) at eight points over the generator's range: equal to
// 2e-8, the size of the neglected m^2/Q^2 terms and the printed digits.
TEST(Radiative, VertexPlusSoftAgainstTheExactMassiveCalculation) {
  struct Case {
    double E, Ep, Q2, dE, exact;
  };
  const Case cases[] = {
      {5.75, 2.7894749307, 2.0, 0.1, -0.20494843}, {5.75, 2.7894749307, 2.0, 0.3, -0.12915034},
      {11.0, 3.0, 6.0, 0.2, -0.19678798},          {5.75, 5.0, 0.5, 0.05, -0.24677758},
      {2.0, 1.5, 0.3, 0.01, -0.26659897},          {5.75, 1.0, 8.0, 0.3, -0.10687568},
      {11.0, 1.2, 15.0, 0.5, -0.10518489},         {11.0, 9.0, 1.0, 0.02, -0.36034934},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(vertexCorrection(c.Q2) + softEmission(c.Q2, c.E, c.Ep, c.dE), c.exact, 2e-8)
        << at(c.E, c.dE) << " E' " << c.Ep << " Q2 " << c.Q2;
}

// A1: a missing-mass cut as a sphere in the recoil rest frame (refnumbers.out,
// table 4: E*, E'* printed to four decimals, the sums to five; the inputs'
// rounding moves the sums by < 1e-6).
TEST(Radiative, MissingMassCutOfTable4) {
  struct Case {
    double Es, Eps, sum01, expA01, sum03, expA03;
  };
  const Case cases[] = {
      {4.2732, 2.5117, -0.23436, 0.75264, -0.15856, 0.81191}, {3.8552, 2.0937, -0.22474, 0.76008, -0.14894, 0.81993},
      {3.4371, 1.6756, -0.21343, 0.76898, -0.13763, 0.82953}, {8.1851, 6.4236, -0.28859, 0.71250, -0.21279, 0.76860},
      {7.2338, 5.4723, -0.27885, 0.71951, -0.20306, 0.77616}, {6.2825, 4.5209, -0.26749, 0.72779, -0.19169, 0.78510},
  };
  constexpr double kTolerance = halfUnitOf(5) + 2e-6;
  for (const Case& c : cases) {
    const std::string w = "E* " + std::to_string(c.Es);
    for (auto [v, sum, expA] : {std::array{0.1, c.sum01, c.expA01}, std::array{0.3, c.sum03, c.expA03}}) {
      const double dE = v / (2.0 * kM);
      EXPECT_NEAR(vertexCorrection(kQ2) + softEmission(kQ2, c.Es, c.Eps, dE), sum, kTolerance) << w << " v " << v;
      EXPECT_NEAR(std::exp(softLog(kQ2, c.Es, c.Eps, dE)), expA, kTolerance) << w << " v " << v;
    }
  }
}

// B1: the slope of delta_V + delta_R in ln(dE) is beta (check_ir.out section
// 3); delta_K is R - 3beta/4 and free of ln(m_e): the same with m_e x 10.
TEST(Radiative, SoftLogSlopeAndTheKFactorFreeOfTheElectronMass) {
  const double E = 5.75, Ep = E - kNu;
  constexpr double kStep = 1e-3;  // in ln(dE): the slope is exact, so only rounding / kStep remains
  for (double dE : {1e-3, 1e-2, 1e-1}) {
    const double up = softEmission(kQ2, E, Ep, dE * std::exp(kStep));
    const double down = softEmission(kQ2, E, Ep, dE * std::exp(-kStep));
    EXPECT_NEAR((up - down) / (2.0 * kStep), 0.06899440, 1e-9 + halfUnitOf(8)) << "dE " << dE;
  }
  struct Case {
    double Q2, E, Ep;
  };
  const Case cases[] = {{kQ2, 5.75, 5.75 - kNu}, {kQ2, 10.6, 10.6 - kNu}, {0.5, 5.75, 5.0}, {8.0, 11.0, 1.2}};
  for (const Case& c : cases)
    for (double m : {kElectronMass, 10.0 * kElectronMass}) {
      const double viaR = softRemainder(c.Q2, c.E, c.Ep, m) - 0.75 * radiator(c.Q2, m);
      EXPECT_NEAR(viaR, kFactorDelta(c.Q2, c.E, c.Ep), 1e-12) << "Q2 " << c.Q2 << " E " << c.E << " m " << m;
    }
}

// delta_K <= -a/2 < 0 over the generator's vertices (Li2 <= pi^2/6), from the
// forward limit to backward scattering.
TEST(Radiative, KFactorBelowOne) {
  for (double E : {2.0, 5.75, 11.0})
    for (double Q2 : {0.9, 2.0, 5.2})
      for (double fraction : {1e-6, 0.1, 0.5, 0.9, 1.0}) {  // of the largest Q^2 at this E'
        const double Ep = 0.5 * E;
        const double q2 = std::min(Q2, fraction * 4.0 * E * Ep);
        EXPECT_LE(kFactorDelta(q2, E, Ep), -0.5 * kAlphaOverPi) << at(E) << " Q2 " << q2;
      }
}

// B2 and C by quadrature: with 1 - z = u^(2/beta) and the weight w, the
// integrals over u are those of D over z. Their normalisation is 1, <1 - z>
// and P(1 - z < eps) are the notes' numbers (refnumbers.out, sf_checks.out:
// six decimals), for ISR eps = dE/E and FSR eps = dE/E' at both energies.
TEST(Radiative, SamplerIntegralsAreThoseOfTheStructureFunction) {
  using Quadrature = boost::math::quadrature::gauss_kronrod<double, 61>;
  const double beta = radiator(kQ2);
  const auto w = [beta](double u) { return samplerWeight(drawOneMinusZ(u, beta), beta); };
  // P(1 - z < eps) = integral of w over u < eps^(beta/2).
  const auto below = [&](double eps) { return Quadrature::integrate(w, 0.0, std::pow(eps, 0.5 * beta), 15, 1e-14); };
  EXPECT_NEAR(Quadrature::integrate(w, 0.0, 1.0, 15, 1e-14), 1.0, 1e-12) << "normalisation";
  const double meanLoss =
      Quadrature::integrate([&](double u) { return drawOneMinusZ(u, beta) * w(u); }, 0.0, 1.0, 15, 1e-14);
  EXPECT_NEAR(meanLoss, 0.022711, halfUnitOf(6)) << "<1 - z>";
  struct Case {
    const char* name;
    double eps, probability, tolerance;
  };
  const Case cases[] = {
      {"1e-4", 1e-4, 0.746625, halfUnitOf(6)},
      {"ISR 0.1 at 5.75", 0.1 / 5.75, 0.891454, halfUnitOf(6)},
      {"ISR 0.3 at 5.75", 0.3 / 5.75, 0.924732, halfUnitOf(6)},
      {"FSR 0.1 at 5.75", 0.1 / (5.75 - kNu), 0.913366, halfUnitOf(6)},
      {"FSR 0.3 at 5.75", 0.3 / (5.75 - kNu), 0.946308, halfUnitOf(6)},
      {"ISR 0.1 at 10.6", 0.1 / 10.6, 0.873101, halfUnitOf(6)},
      {"ISR 0.3 at 10.6", 0.3 / 10.6, 0.906194, halfUnitOf(6)},
      {"FSR 0.1 at 10.6", 0.1 / (10.6 - kNu), 0.882901, halfUnitOf(6)},
      {"FSR 0.3 at 10.6", 0.3 / (10.6 - kNu), 0.916130, halfUnitOf(6)},
      {"no ISR photon at 5.75 (omega_min)", kDefaultOmegaMin / 5.75, 0.7610, halfUnitOf(4)},
      {"no FSR photon at 10.6 (omega_min)", kDefaultOmegaMin / (10.6 - kNu), 0.7536, halfUnitOf(4)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(below(c.eps), c.probability, c.tolerance)
        << c.name;
}

// C: the weight's range at the reference radiator, (1/2 + 3beta/8 - O(beta^2),
// 1 + 3beta/8], with the notes' extremes 0.5257 and 1.0259 (sf_checks.out).
TEST(Radiative, SamplerWeightRange) {
  const double beta = radiator(kQ2);
  double lowest = 2.0, highest = 0.0;
  constexpr int kSteps = 100000;
  for (int i = 0; i < kSteps; ++i) {
    const double w = samplerWeight(drawOneMinusZ(static_cast<double>(i) / kSteps, beta), beta);
    lowest = std::min(lowest, w);
    highest = std::max(highest, w);
  }
  EXPECT_NEAR(highest, 1.0259, halfUnitOf(4));
  EXPECT_EQ(highest, largestSamplerWeight(beta));
  EXPECT_NEAR(lowest, 0.5257, halfUnitOf(4));
}

// F2 (fixed seed, 4 sigma): z1 and z3 drawn at the reference vertex; the
// weighted fraction with omega1 + omega3 < dE is P(E_miss < dE) of table 2,
// and not the product of the separate probabilities (0.18 % higher, seven
// sigma away: the test sees a cut on each photon). <w1> = <w3> = 1.
TEST(Radiative, TotalRadiatedEnergyCutAtAFixedVertex) {
  constexpr std::uint64_t kSeed = 20240611;
  constexpr int kDraws = 4000000;
  struct Cut {
    double dE, pTotal, pIsr, pFsr;
  };
  struct Case {
    double E;
    Cut cuts[2];
  };
  const Case cases[] = {
      {5.75, {{0.1, 0.812759, 0.891454, 0.913366}, {0.3, 0.873605, 0.924732, 0.946308}}},
      {10.6, {{0.1, 0.769448, 0.873101, 0.882901}, {0.3, 0.828711, 0.906194, 0.916130}}},
  };
  const double beta = radiator(kQ2);
  for (const Case& c : cases) {
    std::mt19937_64 engine(kSeed);
    // Uniform in [0, 1) from the top 53 bits: the same numbers on every platform.
    const auto uniform = [&engine] { return static_cast<double>(engine() >> 11) * 0x1.0p-53; };
    const double Ep = c.E - kNu;  // the vertex electron's energy, fixed as in table 2
    double s[2] = {0, 0}, s2[2] = {0, 0}, sw1 = 0, sw1sq = 0, sw3 = 0, sw3sq = 0;
    for (int i = 0; i < kDraws; ++i) {
      const double a = drawOneMinusZ(uniform(), beta), b = drawOneMinusZ(uniform(), beta);
      const double w1 = samplerWeight(a, beta), w3 = samplerWeight(b, beta);
      sw1 += w1, sw1sq += w1 * w1, sw3 += w3, sw3sq += w3 * w3;
      for (int k = 0; k < 2; ++k)
        if (a * c.E + b * Ep < c.cuts[k].dE) s[k] += w1 * w3, s2[k] += w1 * w1 * w3 * w3;
    }
    const auto mean = [](double sum) { return sum / kDraws; };
    const auto error = [](double sum, double sumSq) {
      const double m = sum / kDraws;
      return std::sqrt((sumSq / kDraws - m * m) / kDraws);
    };
    for (int k = 0; k < 2; ++k) {
      const Cut& cut = c.cuts[k];
      const double sigma = error(s[k], s2[k]);
      EXPECT_NEAR(mean(s[k]), cut.pTotal, 4.0 * sigma) << at(c.E, cut.dE);
      EXPECT_GT(std::abs(mean(s[k]) - cut.pIsr * cut.pFsr), 4.0 * sigma) << at(c.E, cut.dE) << " product";
    }
    EXPECT_NEAR(mean(sw1), 1.0, 4.0 * error(sw1, sw1sq)) << at(c.E) << " <w1>";
    EXPECT_NEAR(mean(sw3), 1.0, 4.0 * error(sw3, sw3sq)) << at(c.E) << " <w3>";
  }
}

// The draws u in [0, 1) that give a chosen 1 - z at the reference radiator.
double drawFor(double oneMinusZ) { return std::pow(oneMinusZ, 0.5 * radiator(kQ2)); }

// One trial's bookkeeping at the reference vertex: the photon threshold on
// each leg (FSR against the vertex electron's energy, not the beam's), the
// drawn values kept, the vertex energy, unphysical vertices and the K-factor
// at the vertex energy (table 2's delta_K at 5.75 GeV reached from a 10.6 GeV
// beam).
TEST(Radiative, CollinearTrial) {
  constexpr double kOmegaMin = kDefaultOmegaMin;
  const double ep575 = 5.75 - kNu;
  struct Case {
    const char* name;
    double E, oneMinusZ1, oneMinusZ3;
    bool physical, isr, fsr;
    double vertexE;      // expected E^ [GeV]
    double deltaK;       // expected delta_K (NaN: not checked)
    double tolerance;
  };
  const double kNoCheck = std::nan("");
  const Case cases[] = {
      {"no radiation", 5.75, 0.0, 0.0, true, false, false, 5.75, -0.002097, halfUnitOf(6)},
      {"ISR at twice the threshold", 5.75, 2.0 * kOmegaMin / 5.75, 0.0, true, true, false, 5.75 - 2.0 * kOmegaMin,
       kNoCheck, 0},
      {"ISR at half the threshold: none", 5.75, 0.5 * kOmegaMin / 5.75, 0.0, true, false, false, 5.75, -0.002097,
       halfUnitOf(6)},
      {"FSR above the threshold in E, below in E'", 5.75, 0.0, 1.5 * kOmegaMin / 5.75, true, false, false, 5.75,
       -0.002097, halfUnitOf(6)},
      {"FSR above the threshold in E'", 5.75, 0.0, 1.5 * kOmegaMin / ep575, true, false, true, 5.75, -0.002097,
       halfUnitOf(6)},
      {"vertex at 5.75 GeV from a 10.6 GeV beam", 10.6, 1.0 - 5.75 / 10.6, 0.0, true, true, false, 5.75, -0.002097,
       halfUnitOf(6)},
      {"E^ below nu^", 5.75, 0.5, 0.0, false, true, false, 2.875, kNoCheck, 0},
      {"E^ above nu^, no real angle", 5.75, 1.0 - 3.0 / 5.75, 0.0, false, true, false, 3.0, kNoCheck, 0},
      {"z1 = 0", 5.75, 1.0, 0.0, false, true, false, 0.0, kNoCheck, 0},
  };
  for (const Case& c : cases) {
    const double u1 = drawFor(c.oneMinusZ1), u3 = drawFor(c.oneMinusZ3);
    const CollinearTrial t = collinearTrial(u1, u3, kQ2, kNu, c.E, kOmegaMin);
    EXPECT_NEAR(t.beta, 0.06899440, halfUnitOf(8)) << c.name;
    EXPECT_NEAR(t.oneMinusZ1, c.oneMinusZ1, 1e-12 * c.oneMinusZ1) << c.name;
    EXPECT_NEAR(t.oneMinusZ3, c.oneMinusZ3, 1e-12 * c.oneMinusZ3) << c.name;
    EXPECT_EQ(t.physical, c.physical) << c.name;
    EXPECT_EQ(t.isrPhoton, c.isr) << c.name;
    EXPECT_EQ(t.fsrPhoton, c.fsr) << c.name;
    // The weights are those of the drawn values, photon or not (made from the
    // draw u, to rounding).
    EXPECT_NEAR(t.w1, samplerWeight(t.oneMinusZ1, t.beta), 1e-15) << c.name;
    EXPECT_NEAR(t.w3, samplerWeight(t.oneMinusZ3, t.beta), 1e-15) << c.name;
    if (c.isr) {
      EXPECT_NEAR(t.vertexBeamEnergy, c.vertexE, 1e-12 * c.E) << c.name;
      // The radiated energy and the vertex energy make up the beam.
      EXPECT_NEAR(t.vertexBeamEnergy + t.oneMinusZ1 * c.E, c.E, 1e-12 * c.E) << c.name;
    } else {
      EXPECT_EQ(t.z1, 1.0) << c.name;
      EXPECT_EQ(t.vertexBeamEnergy, c.E) << c.name;
    }
    if (!c.physical) {
      EXPECT_EQ(t.factor(), 0.0) << c.name;
      continue;
    }
    EXPECT_NEAR(t.vertexEprime, t.vertexBeamEnergy - kNu, 1e-12) << c.name;
    EXPECT_EQ(t.z3, c.fsr ? 1.0 - t.oneMinusZ3 : 1.0) << c.name;
    if (!std::isnan(c.deltaK)) {
      EXPECT_NEAR(t.kFactor, 1.0 + c.deltaK, c.tolerance) << c.name;
    }
    EXPECT_EQ(t.factor(), t.w1 * t.w3 * t.kFactor) << c.name;
  }
}

// Each piece switched off alone: its leg has no radiation and weight 1 (or the
// K-factor is 1), whatever its draw; the other pieces are as with all on.
TEST(Radiative, CollinearTrialPiecesSwitchedOff) {
  const double u1 = drawFor(0.2), u3 = drawFor(0.1);  // an ISR and an FSR photon, all pieces on
  const CollinearTrial all = collinearTrial(u1, u3, kQ2, kNu, 10.6, kDefaultOmegaMin);
  ASSERT_TRUE(all.physical && all.isrPhoton && all.fsrPhoton);
  struct Case {
    const char* name;
    Pieces pieces;
  };
  const Case cases[] = {{"ISR off", {false, true, true}}, {"FSR off", {true, false, true}},
                        {"K-factor off", {true, true, false}}};
  for (const Case& c : cases) {
    const CollinearTrial t = collinearTrial(u1, u3, kQ2, kNu, 10.6, kDefaultOmegaMin, c.pieces);
    EXPECT_TRUE(t.physical) << c.name;
    EXPECT_EQ(t.isrPhoton, c.pieces.isr) << c.name;
    EXPECT_EQ(t.fsrPhoton, c.pieces.fsr) << c.name;
    EXPECT_EQ(t.oneMinusZ1, c.pieces.isr ? all.oneMinusZ1 : 0.0) << c.name;
    EXPECT_EQ(t.oneMinusZ3, c.pieces.fsr ? all.oneMinusZ3 : 0.0) << c.name;
    EXPECT_EQ(t.w1, c.pieces.isr ? all.w1 : 1.0) << c.name;
    EXPECT_EQ(t.w3, c.pieces.fsr ? all.w3 : 1.0) << c.name;
    EXPECT_EQ(t.vertexBeamEnergy, c.pieces.isr ? all.vertexBeamEnergy : 10.6) << c.name;
    if (c.pieces.kFactor) {
      // delta_K at the vertex energy of this trial
      EXPECT_EQ(t.kFactor, 1.0 + kFactorDelta(kQ2, t.vertexBeamEnergy, t.vertexEprime)) << c.name;
    } else {
      EXPECT_EQ(t.kFactor, 1.0) << c.name;
    }
  }
}

// The widened box (refnumbers.out, generator-side numbers, four decimals; the
// largest xB about 0.79 at Q2^ = 5.2, section 3.4): both energies, the
// defaults; and omega_max = 0, which is the Born box.
TEST(Radiative, WidenedBox) {
  struct Case {
    double E, q2Min, betaMin;
  };
  const Case cases[] = {{5.75, 0.9478, 0.06553}, {10.6, 0.9717, 0.06564}};
  for (const Case& c : cases) {
    const VertexBox box = widenedBox(1.0, 4.0, 4.0, c.E, kM, kDefaultOmegaMax, kDefaultEprimeMin);
    EXPECT_NEAR(box.q2Min, c.q2Min, halfUnitOf(4)) << at(c.E);
    EXPECT_NEAR(box.q2Max, 5.2, halfUnitOf(4)) << at(c.E);
    EXPECT_NEAR(box.w2Min, 2.2370, halfUnitOf(4)) << at(c.E);
    EXPECT_NEAR(box.xBMax, 0.79, halfUnitOf(2)) << at(c.E);
    EXPECT_NEAR(box.betaMin, c.betaMin, halfUnitOf(5)) << at(c.E);
    EXPECT_NEAR(box.betaMax, 0.07343, halfUnitOf(5)) << at(c.E);
    EXPECT_NEAR(box.weightProductBound(), 1.05583, halfUnitOf(5)) << at(c.E);
    EXPECT_DOUBLE_EQ(box.q2Width(), box.q2Max - box.q2Min);
  }
  const VertexBox born = widenedBox(1.0, 4.0, 4.0, 5.75, kM, 0.0, kDefaultEprimeMin);
  EXPECT_EQ(born.q2Min, 1.0);
  EXPECT_EQ(born.q2Max, 4.0);
  EXPECT_EQ(born.w2Min, 4.0);
  EXPECT_NEAR(born.xBMax, 4.0 / (8.0 - kM * kM), 1e-15);  // where W^2 = 4 at Q^2 = 4
}

// Where the notes' W2 floor falls below the threshold M^2 of p' gamma (0.47
// GeV^2 at omega_max = 0.6 GeV, E'_min = 1 GeV; 0.53 at E'_min = 1.2 with
// q2Max 4.5), the floor is the threshold's, a hair above it: xB^ stays below
// 1. Just above the crossing the notes' floor holds as it is.
TEST(Radiative, WidenedBoxFloorStopsAtTheThreshold) {
  struct Case {
    const char* name;
    double omegaMax, eprimeMin;
    bool atThreshold;
  };
  // The omega_max at which the notes' floor reaches w2 with E'_min = 1 GeV.
  const auto reaching = [](double w2) { return (4.0 - w2) / (2.0 * kM + 4.0); };
  const Case cases[] = {
      {"omega_max 0.6", 0.6, 1.0, true},
      {"omega_max 0.6, E'_min 2", 0.6, 2.0, false},
      {"the notes' floor 2e-3 GeV^2 above M^2", reaching(kM * kM + 2e-3), 1.0, false},
      {"the notes' floor at M^2", reaching(kM * kM), 1.0, true},
      {"omega_max 3", 3.0, 1.0, true},
  };
  for (const Case& c : cases) {
    const VertexBox box = widenedBox(1.0, 4.0, 4.0, 5.75, kM, c.omegaMax, c.eprimeMin);
    const double notes = 4.0 - c.omegaMax * (2.0 * kM + 4.0 / c.eprimeMin);
    if (c.atThreshold) {
      EXPECT_GT(box.w2Min, kM * kM) << c.name;
      EXPECT_LT(box.w2Min, kM * kM + 2e-3) << c.name;
      EXPECT_GT(box.w2Min, notes) << c.name;
    } else {
      EXPECT_DOUBLE_EQ(box.w2Min, notes) << c.name;
    }
    EXPECT_LT(box.xBMax, 1.0) << c.name;
    EXPECT_GT(box.xBMax, 0.79) << c.name;
    // The largest xB^ is where the floor meets Q2^ = q2Max: W2 = M^2 + Q2 (1/xB - 1).
    EXPECT_NEAR(kM * kM + box.q2Max * (1.0 / box.xBMax - 1.0), box.w2Min, 1e-12) << c.name;
  }
}

TEST(Radiative, WidenedBoxRefusesSettingsOutsideItsDerivation) {
  struct Case {
    const char* name;
    double omegaMax, eprimeMin;
    const char* says;
  };
  const Case cases[] = {
      {"omega_max negative", -0.1, 1.0, "omega_max"},
      {"omega_max at the beam energy", 5.75, 1.0, "omega_max"},
      {"E'_min zero", 0.3, 0.0, "E'_min"},
      {"E'_min NaN", 0.3, std::nan(""), "E'_min"},
  };
  for (const Case& c : cases) {
    try {
      widenedBox(1.0, 4.0, 4.0, 5.75, kM, c.omegaMax, c.eprimeMin);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
