// The exact-kinematics harmonics (BMJ 2012, all three photon-helicity sets)
// against the explicit twist-two handbag amplitude in the frame of the two
// photons (HandbagOracle.h): with the oracle's CFFs mapped onto helicity CFFs
// by the leading-twist map of docs/physics.md section 4.6, every harmonic
// must agree to round-off. The map makes the 0+ and -+ sets non-zero, so this
// tests their coefficient functions too, which the model's prescription sets
// to zero.
#include "BetheHeitler.h"
#include "BmjHarmonics.h"
#include "BmkKinematics.h"
#include "DiracOracle.h"
#include "FormFactors.h"
#include "GeneratorRegion.h"
#include "HandbagOracle.h"
#include "PhysicsConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using oracle::HandbagCffs;
using tostrel::ComptonFormFactors;

constexpr double kPi = std::numbers::pi;
constexpr double kM = tostrel::kProtonMass;
constexpr double kE = region::kBeamEnergy;
// Harmonics that sample at 7 equally spaced azimuths are exact for the
// interference (n <= 3) and the DVCS square (n <= 2).
constexpr int kAzimuths = 7;
// Agreement of the two sides, relative to the largest harmonic of a group
// (the formula sheet finds 1e-10; both sides are sums of terms far larger
// than some harmonics).
constexpr double kOracleTolerance = 1e-10;

// The test CFFs of the formula sheet's confirmation points (Etilde deliberately complex).
const HandbagCffs kTestCffs{{2.0, 5.0}, {1.2, 2.0}, {1.5, 0.8}, {10.0, 3.0}};

ComptonFormFactors asModel(const HandbagCffs& f) { return {f.H, f.E, f.Ht, f.Et}; }

// The kinematic quantities of the map, from their definitions (not the library's).
struct MapKinematics {
  double rho;          // sqrt(1 + eps^2)
  double kTilde;       // K~ [GeV], K~^2 = [x(1-x) + eps^2/4](t_min - t)(t - t_max)/Q^2
};

MapKinematics mapKinematics(double xB, double Q2, double t) {
  const double eps2 = 4.0 * xB * xB * kM * kM / Q2;
  const double rho = std::sqrt(1.0 + eps2);
  const double denominator = 4.0 * xB * (1.0 - xB) + eps2;
  const double tMin = -Q2 * (2.0 * (1.0 - xB) * (1.0 - rho) + eps2) / denominator;
  const double tMax = -Q2 * (2.0 * (1.0 - xB) * (1.0 + rho) + eps2) / denominator;
  const double kTilde2 = (xB * (1.0 - xB) + eps2 / 4.0) * (tMin - t) * (t - tMax) / Q2;
  return {rho, std::sqrt(std::max(kTilde2, 0.0))};
}

// kappa and kappa_0 of the map (section 4.6).
struct MapFactors {
  double kappa, kappa0;
};
MapFactors mapFactors(double xB, double Q2, double t) {
  const MapKinematics m = mapKinematics(xB, Q2, t);
  return {(Q2 - t + 2.0 * xB * t) / (m.rho * (Q2 + t)) - 1.0,
          std::sqrt(2.0) * std::sqrt(Q2) * m.kTilde / (m.rho * (Q2 + t))};
}

// F' (Etilde' = (1 + t/Q^2) Etilde + (4M^2/Q^2) Htilde), then F_++ = (1 + kappa/2) F',
// F_-+ = (kappa/2) F', F_0+ = kappa_0 F'.
tostrel::HelicityCffs mapToHelicity(double xB, double Q2, double t, const HandbagCffs& f) {
  const MapFactors k = mapFactors(xB, Q2, t);
  ComptonFormFactors prime = asModel(f);
  prime.Et = (1.0 + t / Q2) * f.Et + (4.0 * kM * kM / Q2) * f.Ht;
  auto times = [](double s, const ComptonFormFactors& g) -> ComptonFormFactors {
    return {s * g.H, s * g.E, s * g.Ht, s * g.Et};
  };
  return {times(1.0 + 0.5 * k.kappa, prime), times(k.kappa0, prime), times(0.5 * k.kappa, prime)};
}

// Gamma (hbar c)^2 = alpha^3 (hbar c)^2 / (32 pi M^2 E^2 xB rho) [nb GeV^2].
double prefactor(double E, double xB, double Q2) {
  const double rho = std::sqrt(1.0 + 4.0 * xB * xB * kM * kM / Q2);
  return std::pow(tostrel::kAlpha, 3) * tostrel::kHbarC2 / (32.0 * kPi * kM * kM * E * E * xB * rho);
}

// The oracle's harmonics: the numerators x y^3 t P1 P2 I/e^6 and y^2 Q^2 |T_DVCS|^2/e^6
// at 7 azimuths, Fourier-analysed; unpolarised and helicity-odd parts from lambda = +-1.
tostrel::ExactHarmonics oracleHarmonics(double E, double xB, double Q2, double t, const HandbagCffs& f) {
  const tostrel::DiracPauli ff = tostrel::protonFormFactors(-t);
  const double y = Q2 / (2.0 * kM * E * xB);
  tostrel::ExactHarmonics h{};
  for (int j = 0; j < kAzimuths; ++j) {
    const double phi = 2.0 * kPi * j / kAzimuths;
    const oracle::Event e = oracle::makeEvent(E, xB, Q2, t, phi, kM);
    const auto plus = oracle::handbagSpinSums(e, 1.0, ff.F1, ff.F2, f, kM);
    const auto minus = oracle::handbagSpinSums(e, -1.0, ff.F1, ff.F2, f, kM);
    const oracle::FourVector before = {e.k[0] - e.q2[0], e.k[1] - e.q2[1], e.k[2] - e.q2[2], e.k[3] - e.q2[3]};
    const oracle::FourVector after = {e.kPrime[0] + e.q2[0], e.kPrime[1] + e.q2[1], e.kPrime[2] + e.q2[2],
                                      e.kPrime[3] + e.q2[3]};
    const double p1p2 = oracle::dot(before, before) / Q2 * oracle::dot(after, after) / Q2;
    const double interferenceScale = xB * y * y * y * t * p1p2;
    const double even = 0.5 * (plus.interference + minus.interference) * interferenceScale;
    const double odd = 0.5 * (plus.interference - minus.interference) * interferenceScale;
    const double dvcsEven = 0.5 * (plus.dvcs + minus.dvcs) * y * y * Q2;
    const double dvcsOdd = 0.5 * (plus.dvcs - minus.dvcs) * y * y * Q2;
    for (int n = 0; n < 4; ++n) h.a[n] += (n == 0 ? 1.0 : 2.0) / kAzimuths * even * std::cos(n * phi);
    for (int n = 1; n <= 2; ++n) h.b[n - 1] += 2.0 / kAzimuths * odd * std::sin(n * phi);
    for (int n = 0; n < 3; ++n) h.d[n] += (n == 0 ? 1.0 : 2.0) / kAzimuths * dvcsEven * std::cos(n * phi);
    h.e1 += 2.0 / kAzimuths * dvcsOdd * std::sin(phi);
  }
  return h;
}

tostrel::ExactHarmonics bmjHarmonics(double E, double xB, double Q2, double t, const HandbagCffs& f) {
  const auto kin = tostrel::makeBmkKinematics(E, xB, Q2, t);
  return tostrel::exactHarmonics(kin, tostrel::protonFormFactors(-t), mapToHelicity(xB, Q2, t, f));
}

std::string where(double E, double xB, double Q2, double t) {
  return "E " + std::to_string(E) + " xB " + std::to_string(xB) + " Q2 " + std::to_string(Q2) + " t " +
         std::to_string(t);
}

// got against want, to kOracleTolerance of the largest harmonic of each group
// in scale (the harmonics of all CFFs together at the point: a single CFF can
// leave a group at zero, as Etilde does the interference).
void expectSameHarmonics(const tostrel::ExactHarmonics& got, const tostrel::ExactHarmonics& want,
                         const tostrel::ExactHarmonics& scale, const std::string& label) {
  double interferenceScale = 0.0, dvcsScale = 0.0;
  for (double v : scale.a) interferenceScale = std::max(interferenceScale, std::abs(v));
  for (double v : scale.b) interferenceScale = std::max(interferenceScale, std::abs(v));
  for (double v : scale.d) dvcsScale = std::max(dvcsScale, std::abs(v));
  for (int n = 0; n < 4; ++n)
    EXPECT_NEAR(got.a[n], want.a[n], kOracleTolerance * interferenceScale) << label << " a" << n;
  for (int n = 0; n < 2; ++n)
    EXPECT_NEAR(got.b[n], want.b[n], kOracleTolerance * interferenceScale) << label << " b" << n + 1;
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(got.d[n], want.d[n], kOracleTolerance * dvcsScale) << label << " d" << n;
  // No helicity-odd DVCS part on either side (the map's sets are real multiples of one F').
  EXPECT_NEAR(got.e1, 0.0, kOracleTolerance * dvcsScale) << label << " e1";
  EXPECT_NEAR(want.e1, 0.0, kOracleTolerance * dvcsScale) << label << " oracle e1";
}

// The formula sheet's two confirmation points, E = 5.75, phi_T = 1.0, test CFFs.
struct ConfirmationPoint {
  double xB, Q2, t;
  double kappa, kappa0;
  double bh, dvcs, interferencePlus, interferenceMinus;  // nb/GeV^4 at phi_T = 1
  std::array<double, 4> a;
  std::array<double, 2> b;
  std::array<double, 3> d;
};
const ConfirmationPoint kConfirmation[] = {
    {0.36, 2.5, -0.25, 5.0366345296e-02, 2.2723276539e-01, 5.621646648920e-02, 6.133149400295e-03,
     2.502398400628e-02, -1.125054636911e-02,
     {-1.0968830160e-01, 1.0242095997e+00, -2.2013777455e-01, 1.5284089153e-02},
     {1.8966101822e+00, -2.4852637331e-01},
     {6.2705107718e+01, -2.5764665442e+01, 1.6880640318e+00}},
    {0.12, 1.2, -0.8, 3.4274230598, 3.0497602324, 8.904938415579e-02, 1.774533899210e-01, 2.518805795415e-02,
     -1.684499018745e-01,
     {-9.9435900369e+00, 8.5142490067e+00, -1.8869399578e+00, 2.1574714991e-01},
     {1.0198227990e+01, -2.3446176182e+00},
     {8.2101798913e+02, -6.5920031279e+02, 7.5776530429e+01}},
};
// The sheet prints 13 digits of the pieces and 11 of kappa and the harmonics.
constexpr double kPieceDigits = 1e-11;
constexpr double kElevenDigits = 1e-10;

TEST(ExactOracle, ConfirmationPointsOfTheFormulaSheet) {
  for (const auto& c : kConfirmation) {
    const std::string w = where(kE, c.xB, c.Q2, c.t);
    const MapFactors k = mapFactors(c.xB, c.Q2, c.t);
    EXPECT_NEAR(k.kappa / c.kappa, 1.0, kElevenDigits) << w;
    EXPECT_NEAR(k.kappa0 / c.kappa0, 1.0, kElevenDigits) << w;
    // The oracle's pieces at phi_T = 1.
    const tostrel::DiracPauli ff = tostrel::protonFormFactors(-c.t);
    const oracle::Event e = oracle::makeEvent(kE, c.xB, c.Q2, c.t, 1.0, kM);
    const auto plus = oracle::handbagSpinSums(e, 1.0, ff.F1, ff.F2, kTestCffs, kM);
    const auto minus = oracle::handbagSpinSums(e, -1.0, ff.F1, ff.F2, kTestCffs, kM);
    const double g = prefactor(kE, c.xB, c.Q2);
    EXPECT_NEAR(g * plus.bh / c.bh, 1.0, kPieceDigits) << w;
    EXPECT_NEAR(g * minus.bh / c.bh, 1.0, kPieceDigits) << w;
    EXPECT_NEAR(g * plus.dvcs / c.dvcs, 1.0, kPieceDigits) << w;
    EXPECT_NEAR(g * minus.dvcs / c.dvcs, 1.0, kPieceDigits) << w;
    EXPECT_NEAR(g * plus.interference / c.interferencePlus, 1.0, kPieceDigits) << w;
    EXPECT_NEAR(g * minus.interference / c.interferenceMinus, 1.0, kPieceDigits) << w;
    // Both sides' harmonics against the printed ones.
    for (const auto& h : {oracleHarmonics(kE, c.xB, c.Q2, c.t, kTestCffs), bmjHarmonics(kE, c.xB, c.Q2, c.t, kTestCffs)}) {
      for (int n = 0; n < 4; ++n) EXPECT_NEAR(h.a[n] / c.a[n], 1.0, kElevenDigits) << w << " a" << n;
      for (int n = 0; n < 2; ++n) EXPECT_NEAR(h.b[n] / c.b[n], 1.0, kElevenDigits) << w << " b" << n + 1;
      for (int n = 0; n < 3; ++n) EXPECT_NEAR(h.d[n] / c.d[n], 1.0, kElevenDigits) << w << " d" << n;
    }
  }
}

// A positron beam from the antiparticle's own Feynman rules, with no charge
// flipped by hand (HandbagOracle.h): at the sheet's points, Bethe-Heitler and
// DVCS squared are the electron's printed values and the interference is
// minus the electron's at each helicity, its helicity-odd part included. With
// the harmonics above (the electron's, oracle against model) and the model's
// charge factor (test_TOstrel.cpp) this fixes the sign of the model's positron.
TEST(ExactOracle, PositronBeamReversesTheInterferenceAtEachHelicity) {
  for (const auto& c : kConfirmation) {
    const std::string w = where(kE, c.xB, c.Q2, c.t);
    const tostrel::DiracPauli ff = tostrel::protonFormFactors(-c.t);
    const double g = prefactor(kE, c.xB, c.Q2);
    for (double phi : {1.0, 2.2, 4.0}) {
      const oracle::Event e = oracle::makeEvent(kE, c.xB, c.Q2, c.t, phi, kM);
      for (double lambda : {1.0, -1.0}) {
        const auto electron = oracle::handbagSpinSums(e, lambda, ff.F1, ff.F2, kTestCffs, kM);
        const auto positron = oracle::handbagPositronSpinSums(e, lambda, ff.F1, ff.F2, kTestCffs, kM);
        const std::string label = w + " phi " + std::to_string(phi) + " lambda " + std::to_string(lambda);
        EXPECT_NEAR(positron.bh / electron.bh, 1.0, kPieceDigits) << label;
        EXPECT_NEAR(positron.dvcs / electron.dvcs, 1.0, kPieceDigits) << label;
        EXPECT_NEAR(positron.interference / -electron.interference, 1.0, kPieceDigits) << label;
        if (phi == 1.0) {
          EXPECT_NEAR(g * positron.bh / c.bh, 1.0, kPieceDigits) << label;
          EXPECT_NEAR(g * positron.dvcs / c.dvcs, 1.0, kPieceDigits) << label;
          const double printed = lambda > 0 ? c.interferencePlus : c.interferenceMinus;
          EXPECT_NEAR(g * positron.interference / -printed, 1.0, kPieceDigits) << label;
        }
      }
    }
  }
}

// The oracle's Bethe-Heitler spin sum is the model's (an independent check of the oracle).
TEST(ExactOracle, BetheHeitlerOfTheOracleIsTheModels) {
  for (const auto& p : {region::at(0.5, 0.5, 0.5), region::at(0.1, 0.2, 0.9), region::at(0.9, 0.8, 0.1)}) {
    const auto kin = tostrel::makeBmkKinematics(kE, p.xB, p.Q2, p.t);
    const tostrel::DiracPauli ff = tostrel::protonFormFactors(-p.t);
    const auto c = tostrel::bhCoefficients(kin, ff);
    for (double phi : {0.3, 2.0, 4.5}) {
      const auto sums = oracle::handbagSpinSums(oracle::makeEvent(kE, p.xB, p.Q2, p.t, phi, kM), 1.0, ff.F1, ff.F2,
                                                kTestCffs, kM);
      EXPECT_NEAR(sums.bh / tostrel::bhAmplitudeSquared(kin, c, phi), 1.0, 1e-11) << where(kE, p.xB, p.Q2, p.t);
    }
  }
}

// Random points of the generator's region and points at larger Q^2 (other
// beam energies), for each CFF alone and all together.
TEST(ExactOracle, EveryHarmonicOfEveryHelicitySetAgrees) {
  struct Kinematics {
    double E, xB, Q2, t;
  };
  std::vector<Kinematics> points;
  std::mt19937_64 engine(20241212);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 6; ++i) {
    const auto p = region::at(unit(engine), unit(engine), unit(engine));
    points.push_back({kE, p.xB, p.Q2, p.t});
  }
  // Q^2 + t small (large kappa), and larger Q^2 at a larger beam energy.
  points.push_back({kE, 0.15, 1.05, -0.95});
  points.push_back({11.0, 0.4, 6.0, -1.5});
  points.push_back({1100.0, 0.4, 400.0, -0.6});
  const HandbagCffs single[] = {
      {{2.0, 5.0}, 0.0, 0.0, 0.0}, {0.0, {1.2, 2.0}, 0.0, 0.0}, {0.0, 0.0, {1.5, 0.8}, 0.0}, {0.0, 0.0, 0.0, {10.0, 3.0}}};
  for (const auto& p : points) {
    ASSERT_EQ(tostrel::findDefect(p.E, p.xB, p.Q2, p.t), tostrel::KinematicsDefect::kNone) << where(p.E, p.xB, p.Q2, p.t);
    const auto all = oracleHarmonics(p.E, p.xB, p.Q2, p.t, kTestCffs);
    expectSameHarmonics(bmjHarmonics(p.E, p.xB, p.Q2, p.t, kTestCffs), all, all, where(p.E, p.xB, p.Q2, p.t));
    for (int c = 0; c < 4; ++c)
      expectSameHarmonics(bmjHarmonics(p.E, p.xB, p.Q2, p.t, single[c]),
                          oracleHarmonics(p.E, p.xB, p.Q2, p.t, single[c]), all,
                          where(p.E, p.xB, p.Q2, p.t) + " CFF " + std::to_string(c) + " alone");
  }
}

}  // namespace
