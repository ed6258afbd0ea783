// A polarised target in the exact model: the spin parts against the reference
// values of an independent Dirac-matrix computation (data/polarised-target-reference.csv),
// Bethe-Heitler's covariant closed form against the explicit-spinor
// amplitude, the amplitude's spin average against the unpolarised harmonic
// formulas, the symmetries and limits that catch the usual faults (spin
// normalisation, axis and azimuth orientation, the laboratory spin's
// transverse part, the electron azimuth), the leading-power limit, and the
// public API's contract (zero spin, sign flip, bmk2002's refusal).
#include "TOstrel.h"

#include "BetheHeitler.h"
#include "BmjHarmonics.h"
#include "BmkKinematics.h"
#include "DiracOracle.h"
#include "FormFactors.h"
#include "GeneratorRegion.h"
#include "HandbagOracle.h"
#include "PhysicsConstants.h"
#include "PolarisedAmplitude.h"
#include "PolarisedTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tostrel::AzimuthalEvent;
using tostrel::BmkKinematics;
using tostrel::ComptonFormFactors;
using tostrel::DiracPauli;
using tostrel::PolarisedAmplitude;
using tostrel::PolarisedPoint;
using tostrel::PolarisedResponse;
using tostrel::SpinResponse;

constexpr double kPi = std::numbers::pi;
constexpr double kM = tostrel::kProtonMass;
constexpr int kBh = 0, kDvcs = 1, kInt = 2, kTotal = 3;

// The reference file's constant test CFFs and kinematics.
const ComptonFormFactors kTestCffs{{2.0, 5.0}, {1.2, 2.0}, {1.5, 0.8}, {10.0, 3.0}};
constexpr double kRefXB = 0.25, kRefQ2 = 2.0, kRefT = -0.3;

BmkKinematics kinematics(double e, double xB, double Q2, double t) { return tostrel::makeBmkKinematics(e, xB, Q2, t); }
DiracPauli formFactors(double t) { return tostrel::protonFormFactors(-t); }

// Random complex CFFs of moderate size, fixed seed.
ComptonFormFactors randomCffs(std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  return {{u(g), u(g)}, {u(g), u(g)}, {u(g), u(g)}, {u(g), u(g)}};
}

// Random points of the generator's region, fixed seed.
std::vector<region::Point> regionPoints(int n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<region::Point> points;
  for (int i = 0; i < n; ++i) points.push_back(region::at(u(g), u(g), u(g)));
  return points;
}

// ---------------------------------------------------------------- reference values

struct ReferenceRow {
  double e, phiDeg;
  std::string piece;
  std::map<std::string, double> v;
};

std::vector<ReferenceRow> readReference() {
  std::ifstream in(POLARISED_REFERENCE_FILE);
  if (!in) throw std::runtime_error(std::string("cannot read ") + POLARISED_REFERENCE_FILE);
  std::vector<std::string> columns;
  std::vector<ReferenceRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the file has CRLF line ends
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    if (columns.empty()) {
      columns = fields;
      continue;
    }
    ReferenceRow r{std::stod(fields[0]), std::stod(fields[1]), fields[2], {}};
    for (std::size_t i = 3; i < fields.size(); ++i) r.v[columns[i]] = std::stod(fields[i]);
    rows.push_back(r);
  }
  return rows;
}

double dot(const std::array<double, 3>& a, const tostrel::PhotonFrameSpin& s) {
  return a[0] * s.x + a[1] * s.y + a[2] * s.parallel;
}

// Every value of the reference file, each piece apart: the six spin columns
// and the beam-direction ones from the model's spin parts, UU and LU from the
// same amplitude's spin average (its normalisation). Tolerance: 1e-8 of the
// point's unpolarised total; the file has 11 digits, and round-off of the
// near-cancelling entries (those that vanish by symmetry, 1e-16) is far below.
TEST(PolarisedTarget, ReferenceValuesOfAnIndependentDiracComputation) {
  const std::vector<ReferenceRow> rows = readReference();
  ASSERT_EQ(rows.size(), 32u);
  std::map<std::pair<double, double>, double> scale;
  for (const ReferenceRow& r : rows)
    if (r.piece == "total") scale[{r.e, r.phiDeg}] = r.v.at("UU");
  for (const ReferenceRow& r : rows) {
    const BmkKinematics k = kinematics(r.e, kRefXB, kRefQ2, kRefT);
    PolarisedPoint point(k, formFactors(kRefT), kTestCffs);
    const double phi = r.phiDeg * kPi / 180.0;
    const PolarisedResponse resp = point.at(phi);
    const std::array<tostrel::AmplitudeSums, 2> sums = point.amplitude().sums(tostrel::azimuthalEvent(k, phi));
    auto unpolarised = [&](int piece) {
      auto of = [&](const tostrel::AmplitudeSums& s) {
        return piece == kBh ? s.bh : piece == kDvcs ? s.dvcs : piece == kInt ? s.interference : s.bh + s.dvcs + s.interference;
      };
      return std::array<double, 2>{0.5 * (of(sums[0]) + of(sums[1])), 0.5 * (of(sums[0]) - of(sums[1]))};
    };
    auto spinOf = [&](int piece) {
      if (piece != kTotal) return *std::array<const SpinResponse*, 3>{&resp.bh, &resp.dvcs, &resp.interference}[piece];
      SpinResponse t;
      for (int i = 0; i < 3; ++i) {
        t.even[i] = resp.bh.even[i] + resp.dvcs.even[i] + resp.interference.even[i];
        t.odd[i] = resp.bh.odd[i] + resp.dvcs.odd[i] + resp.interference.odd[i];
      }
      return t;
    };
    const int piece = r.piece == "BH" ? kBh : r.piece == "DVCS" ? kDvcs : r.piece == "INT" ? kInt : kTotal;
    const SpinResponse s = spinOf(piece);
    const tostrel::PhotonFrameSpin beam = tostrel::photonFrameSpin(k, 0.0, 0.0, 1.0, 0.7);
    const double f = k.prefactor;
    const std::map<std::string, double> model{{"UU", f * unpolarised(piece)[0]},
                                              {"LU", f * unpolarised(piece)[1]},
                                              {"UL", f * s.even[2]},
                                              {"LL", f * s.odd[2]},
                                              {"UT0", f * s.even[0]},
                                              {"UT90", f * s.even[1]},
                                              {"LT0", f * s.odd[0]},
                                              {"LT90", f * s.odd[1]},
                                              {"UL_lab", f * dot(s.even, beam)},
                                              {"LL_lab", f * dot(s.odd, beam)}};
    const double tolerance = 1e-8 * scale.at({r.e, r.phiDeg});
    for (const auto& [column, reference] : r.v)
      EXPECT_NEAR(model.at(column), reference, tolerance)
          << "E = " << r.e << " GeV, phi = " << r.phiDeg << " deg, " << r.piece << " " << column;
  }
}

// DVCS squared's three spin numbers (and C^VCS) are the sheet's at every beam
// energy (they do not depend on y) and from whichever azimuth they are taken.
TEST(PolarisedTarget, DvcsSpinNumbersIndependentOfTheLeptons) {
  // The notes' values at xB = 0.25, Q^2 = 2, t = -0.3 with the test CFFs (10 decimals).
  constexpr double kCVcs = 31.0536626009, kCUT = 0.7793498251, kCLL = -12.3782436043, kCLT = -1.2615107994;
  for (double e : {5.0, 5.75, 10.6, 22.0}) {
    for (double phi : {0.0, 1.1, 4.0}) {
      PolarisedPoint point(kinematics(e, kRefXB, kRefQ2, kRefT), formFactors(kRefT), kTestCffs);
      (void)point.at(phi);  // the first call takes them at its phi
      const tostrel::DvcsSpinNumbers& d = point.dvcsNumbers();
      const std::string where = "E = " + std::to_string(e) + " GeV, phi = " + std::to_string(phi);
      EXPECT_NEAR(d.cVcs, kCVcs, 1e-9) << where;
      EXPECT_NEAR(d.cUT, kCUT, 1e-9) << where;
      EXPECT_NEAR(d.cLL, kCLL, 1e-9) << where;
      EXPECT_NEAR(d.cLT, kCLT, 1e-9) << where;
    }
  }
}

// ------------------------------------------------------- independent computations

// The amplitude's spin average is the library's unpolarised exact model
// (harmonic formulas of BmjHarmonics.h, Bethe-Heitler of BetheHeitler.h), for
// random CFFs over the generator's region and at both helicities: the spin
// code's normalisation, phases and helicity sign. Tolerance 1e-10 of each
// piece's size (the sheet's agreement is 4e-13 of the harmonics).
TEST(PolarisedTarget, SpinAverageIsTheUnpolarisedModel) {
  std::mt19937_64 g(25);
  for (const region::Point& p : regionPoints(40, 2501)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    const DiracPauli ff = formFactors(p.t);
    const ComptonFormFactors cff = randomCffs(g);
    const PolarisedAmplitude amplitude(k, ff, cff);
    const std::array<double, 4> a = tostrel::conservingInterferenceCosines(k, ff, cff);
    const std::array<double, 2> b = tostrel::conservingInterferenceSines(k, ff, cff);
    const tostrel::BhCoefficients bh = tostrel::bhCoefficients(k, ff);
    for (double phi : {0.3, 2.0, 4.4}) {
      const std::array<tostrel::AmplitudeSums, 2> s = amplitude.sums(tostrel::azimuthalEvent(k, phi));
      const double p1P2 = tostrel::p1AtPhi(k, phi) * tostrel::p2AtPhi(k, phi);
      const double norm = 1.0 / (k.xB * k.y * k.y * k.y * k.t * p1P2);
      const double even = norm * (a[0] + a[1] * std::cos(phi) + a[2] * std::cos(2 * phi) + a[3] * std::cos(3 * phi));
      const double odd = norm * (b[0] * std::sin(phi) + b[1] * std::sin(2 * phi));
      const double dvcs = tostrel::conservingDvcs(k, cff) / (k.y * k.y * k.Q2);
      const double bhValue = tostrel::bhAmplitudeSquared(k, bh, phi);
      const std::string where = "xB " + std::to_string(p.xB) + " Q2 " + std::to_string(p.Q2) + " t " +
                                std::to_string(p.t) + " phi " + std::to_string(phi);
      const double intScale = std::abs(even) + std::abs(odd);
      for (int l = 0; l < 2; ++l) {
        const double lambda = l == 0 ? 1.0 : -1.0;
        EXPECT_NEAR(s[l].bh, bhValue, 1e-10 * bhValue) << where;
        EXPECT_NEAR(s[l].dvcs, dvcs, 1e-10 * dvcs) << where;
        EXPECT_NEAR(s[l].interference, even + lambda * odd, 1e-10 * intScale) << where << " lambda " << lambda;
      }
    }
  }
}

// Every spin part against the tests' own oracle: 4x4 Dirac matrices in the
// laboratory, the handbag's helicity-conserving projection built there, the
// target as a polarised rest-frame spinor (HandbagOracle.h), at random points
// of the generator's region, spins, azimuths and CFFs, both helicities:
// [sigma(S) - sigma(-S)]/2 against the model's spin parts for the spin's
// photon-frame components. 1e-10 of each piece's unpolarised size.
TEST(PolarisedTarget, SpinPartsAgainstTheDiracOracle) {
  std::mt19937_64 g(255);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (const region::Point& p : regionPoints(12, 2509)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    const DiracPauli ff = formFactors(p.t);
    const ComptonFormFactors cff = randomCffs(g);
    const oracle::HandbagCffs oracleCffs{cff.H, cff.E, cff.Ht, cff.Et};
    PolarisedPoint point(k, ff, cff);
    const double phi = 2 * kPi * u(g);
    const double cosS = 2 * u(g) - 1, azS = 2 * kPi * u(g), sinS = std::sqrt(1 - cosS * cosS);
    const std::array<double, 3> spin{sinS * std::cos(azS), sinS * std::sin(azS), cosS};
    const std::array<double, 3> flipped{-spin[0], -spin[1], -spin[2]};
    const oracle::Event event = oracle::makeEvent(region::kBeamEnergy, p.xB, p.Q2, p.t, phi, kM);
    const PolarisedResponse r = point.at(phi);
    const tostrel::PhotonFrameSpin s = tostrel::photonFrameSpin(k, spin[0], spin[1], spin[2], 0.0);
    for (double lambda : {1.0, -1.0}) {
      const oracle::SpinSums plus = oracle::conservingSpinSums(event, lambda, ff.F1, ff.F2, oracleCffs, kM, spin);
      const oracle::SpinSums minus = oracle::conservingSpinSums(event, lambda, ff.F1, ff.F2, oracleCffs, kM, flipped);
      const double bhScale = 0.5 * (plus.bh + minus.bh), dvcsScale = 0.5 * (plus.dvcs + minus.dvcs);
      const double intScale = 2 * std::sqrt(bhScale * dvcsScale);
      auto model = [&](const SpinResponse& x) { return dot(x.even, s) + lambda * dot(x.odd, s); };
      const std::string where = "xB " + std::to_string(p.xB) + " Q2 " + std::to_string(p.Q2) + " t " +
                                std::to_string(p.t) + " phi " + std::to_string(phi) + " lambda " + std::to_string(lambda);
      EXPECT_NEAR(model(r.bh), 0.5 * (plus.bh - minus.bh), 1e-10 * bhScale) << where;
      EXPECT_NEAR(model(r.dvcs), 0.5 * (plus.dvcs - minus.dvcs), 1e-10 * dvcsScale) << where;
      EXPECT_NEAR(model(r.interference), 0.5 * (plus.interference - minus.interference), 1e-10 * intScale) << where;
      // The spin average is the unpolarised oracle's.
      const oracle::SpinSums average = oracle::handbagSpinSums(event, lambda, ff.F1, ff.F2,
                                                               oracle::HandbagCffs{}, kM);
      EXPECT_NEAR(bhScale, average.bh, 1e-10 * bhScale) << where;
    }
  }
}

// Bethe-Heitler's spin term from the covariant closed form against the
// explicit-spinor amplitude (spin sums with rest-frame spinors, nothing in
// common with the closed form) at random points, azimuths and two form-factor
// sets; beam-independent part zero in both. 1e-11 of the unpolarised BH.
TEST(PolarisedTarget, BetheHeitlerClosedFormAgainstTheAmplitude) {
  std::mt19937_64 g(251);
  std::uniform_real_distribution<double> u(0.0, 2.0 * kPi);
  for (const region::Point& p : regionPoints(30, 2502)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    for (const DiracPauli& ff : {formFactors(p.t), DiracPauli{0.8, -1.7}}) {
      const PolarisedAmplitude amplitude(k, ff, kTestCffs);
      const double phi = u(g);
      const AzimuthalEvent ev = tostrel::azimuthalEvent(k, phi);
      const std::array<tostrel::AmplitudeSums, 2> s = amplitude.sums(ev);
      const SpinResponse closed = tostrel::bhSpinResponse(k, ff, ev);
      const double scale = s[0].bh;
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(0.5 * (s[0].bhSpin[i] - s[1].bhSpin[i]), closed.odd[i], 1e-11 * scale) << "component " << i;
        EXPECT_NEAR(0.5 * (s[0].bhSpin[i] + s[1].bhSpin[i]), 0.0, 1e-11 * scale) << "component " << i;
        EXPECT_EQ(closed.even[i], 0.0);
      }
    }
  }
}

// The spin term is proportional to G_M = F1 + F2 and survives F2 = 0; its
// longitudinal part is BMK 2002's c0,LP + c1,LP cos(phi_BMK) with
// Lambda_BMK = -S_par, and negative for S_par = +1 at the reference point.
TEST(PolarisedTarget, BetheHeitlerSpinTermStructure) {
  const BmkKinematics k = kinematics(5.75, kRefXB, kRefQ2, kRefT);
  for (double phiDeg : {0.0, 60.0, 120.0, 180.0}) {
    const AzimuthalEvent ev = tostrel::azimuthalEvent(k, phiDeg * kPi / 180.0);
    const SpinResponse none = tostrel::bhSpinResponse(k, {1.3, -1.3}, ev);
    const SpinResponse dirac = tostrel::bhSpinResponse(k, {1.0, 0.0}, ev);
    const SpinResponse kelly = tostrel::bhSpinResponse(k, formFactors(kRefT), ev);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(none.odd[i], 0.0) << phiDeg;
    EXPECT_GT(std::abs(dirac.odd[2]), 1e-3 * std::abs(kelly.odd[2])) << phiDeg;
    EXPECT_LT(kelly.odd[2], 0.0) << phiDeg;

    // BMK 2002 (hep-ph/0112108) eqs. for c0,LP, c1,LP, written out independently.
    const DiracPauli ff = formFactors(kRefT);
    const double x = k.xB, y = k.y, t = k.t, eps2 = k.eps2, tq = t / k.Q2, m2 = kM * kM;
    const double gm = ff.F1 + ff.F2, ge = ff.F1 + t / (4 * m2) * ff.F2;
    const double pre = 8 * x * y * std::sqrt(1 + eps2) / (1 - t / (4 * m2)) * gm;
    const double c0 = pre * (2 - y) *
                      (0.5 * (x / 2 * (1 - tq) - t / (4 * m2)) *
                           (2 - x - 2 * (1 - x) * (1 - x) * tq + eps2 * (1 - tq) - x * (1 - 2 * x) * tq * tq) * gm +
                       (1 - (1 - x) * tq) * (x * x * m2 / t * (1 + tq) * (1 + tq) + (1 - x) * (1 + x * tq)) * ge);
    const double c1 = -pre * k.K *
                      ((t / (2 * m2) - x * (1 - tq)) * (1 - x + x * tq) * gm +
                       (1 + x - (3 - 2 * x) * (1 + x * tq) - 4 * x * x * m2 / t * (1 + tq * tq)) * ge);
    const double cosBmk = -std::cos(phiDeg * kPi / 180.0);
    const double denominator = x * x * y * y * (1 + eps2) * (1 + eps2) * t * ev.p1 * ev.p2;
    EXPECT_NEAR(kelly.odd[2], -(c0 + c1 * cosBmk) / denominator, 1e-11 * std::abs(kelly.odd[2])) << phiDeg;
  }
}

// The fast spin parts (no Bethe-Heitler square, helicity -1's lepton current
// from +1's) are the direct spin sums.
TEST(PolarisedTarget, FastSpinPartsAreTheDirectSums) {
  std::mt19937_64 g(252);
  for (const region::Point& p : regionPoints(30, 2503)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    const PolarisedAmplitude amplitude(k, formFactors(p.t), randomCffs(g));
    for (double phi : {0.0, 0.9, 3.0, 5.5}) {
      const AzimuthalEvent ev = amplitude.eventAt(phi);
      const std::array<tostrel::AmplitudeSums, 2> direct = amplitude.sums(ev);
      const PolarisedAmplitude::SpinParts fast = amplitude.spinParts(ev, true);
      const double scale = std::abs(direct[0].interference) + std::abs(direct[1].interference) + direct[0].dvcs;
      for (int l = 0; l < 2; ++l) {
        EXPECT_NEAR(fast.dvcs[l][0], direct[l].dvcs, 1e-12 * scale);
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(fast.interference[l][i], direct[l].interferenceSpin[i], 1e-12 * scale) << l << " " << i;
          EXPECT_NEAR(fast.dvcs[l][i + 1], direct[l].dvcsSpin[i], 1e-12 * scale) << l << " " << i;
        }
      }
    }
  }
}

// Leading power (BMK 2002 forms, checked in the notes as the large-Q^2 limit):
// at x = 0.36, t = -0.25, y = 0.55, Q^2 = 1e5 GeV^2 DVCS squared's numbers
// and the sin(phi) of UL, cos(phi) of LL of the interference. Tolerance 1e-3
// (the notes find 1e-4 at this Q^2 for the forms themselves; corrections are O(M^2/Q^2, t/Q^2)).
TEST(PolarisedTarget, LeadingPowerLimit) {
  constexpr double x = 0.36, t = -0.25, y = 0.55, Q2 = 1e5;
  const double e = Q2 / (2 * kM * x * y);
  const BmkKinematics k = kinematics(e, x, Q2, t);
  const DiracPauli ff = formFactors(t);
  const ComptonFormFactors f{{1.3, 2.1}, {-0.7, 1.6}, {0.9, -0.4}, {3.5, 1.2}};
  PolarisedPoint point(k, ff, f);
  const tostrel::DvcsSpinNumbers& d = point.dvcsNumbers();
  using C = std::complex<double>;
  const double xp = x / (2 - x), tau = t / (4 * kM * kM);
  const C H = f.H, E = f.E, Ht = f.Ht, Et = f.Et;
  const double rootFactor = std::sqrt(k.tMin - t) / kM * 2 * std::sqrt(1 - x) / (2 - x);
  const double cDvcsLP =
      (4 * (1 - x) * (H * std::conj(Ht) + Ht * std::conj(H)) -
       x * x * (H * std::conj(Et) + Et * std::conj(H) + Ht * std::conj(E) + E * std::conj(Ht)) -
       x * (x * x / 2 + (2 - x) * tau) * (E * std::conj(Et) + Et * std::conj(E)))
          .real() /
      ((2 - x) * (2 - x));
  EXPECT_NEAR(d.cLL, -cDvcsLP, 1e-3 * std::abs(cDvcsLP));
  const double cUT = rootFactor * (H * std::conj(E) - xp * Ht * std::conj(Et)).imag();
  EXPECT_NEAR(d.cUT, cUT, 1e-3 * std::abs(cUT));
  const double cLT = rootFactor * (Ht * std::conj(E) - xp * (H + x / 2 * E) * std::conj(Et)).real();
  EXPECT_NEAR(d.cLT, cLT, 1e-3 * std::abs(cLT));

  // The interference numerator N = x y^3 t P1 P2 I: its sin(phi) harmonic of
  // UL and cos(phi) harmonic of LL, from 9 equal azimuths (UL, LL reach n = 3).
  const C cLP = xp * (ff.F1 + ff.F2) * (H + x / 2 * E) + ff.F1 * Ht - xp * (x / 2 * ff.F1 + tau * ff.F2) * Et;
  double sinUL = 0.0, cosLL = 0.0;
  constexpr int kAzimuths = 9;
  for (int i = 0; i < kAzimuths; ++i) {
    const double phi = 2 * kPi * i / kAzimuths;
    const AzimuthalEvent ev = tostrel::azimuthalEvent(k, phi);
    const PolarisedResponse r = point.at(phi);
    const double n = x * y * y * y * t * ev.p1 * ev.p2;
    sinUL += 2.0 / kAzimuths * n * r.interference.even[2] * std::sin(phi);
    cosLL += 2.0 / kAzimuths * n * r.interference.odd[2] * std::cos(phi);
  }
  const double ul = -8 * k.K * (2 - 2 * y + y * y) * cLP.imag();
  const double ll = -8 * k.K * y * (2 - y) * cLP.real();
  EXPECT_NEAR(sinUL, ul, 1e-3 * std::abs(ul));
  EXPECT_NEAR(cosLL, ll, 1e-3 * std::abs(ll));
}

// ------------------------------------------------------------- symmetries, limits

// Mirror symmetry in the lepton plane: sigma(phi; lambda, S_par, S_x, S_y) =
// sigma(2 pi - phi; -lambda, -S_par, -S_x, S_y), piece by piece: S_par and
// S_x parts odd in phi without the beam and even with it, S_y the reverse.
TEST(PolarisedTarget, MirrorSymmetry) {
  std::mt19937_64 g(253);
  for (const region::Point& p : regionPoints(20, 2504)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    PolarisedPoint point(k, formFactors(p.t), randomCffs(g));
    for (double phi : {0.4, 1.9, 3.0}) {
      const PolarisedResponse a = point.at(phi), b = point.at(2 * kPi - phi);
      for (const auto& [name, x, y] : {std::tuple{"BH", a.bh, b.bh}, std::tuple{"DVCS", a.dvcs, b.dvcs},
                                       std::tuple{"INT", a.interference, b.interference}}) {
        double scale = 0.0;
        for (int i = 0; i < 3; ++i) scale = std::max({scale, std::abs(x.even[i]), std::abs(x.odd[i])});
        const std::array<double, 3> evenSign{-1.0, 1.0, -1.0}, oddSign{1.0, -1.0, 1.0};  // (x, y, par)
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(x.even[i], evenSign[i] * y.even[i], 1e-12 * scale) << name << " even " << i << " phi " << phi;
          EXPECT_NEAR(x.odd[i], oddSign[i] * y.odd[i], 1e-12 * scale) << name << " odd " << i << " phi " << phi;
        }
      }
    }
  }
}

// The harmonic content of the notes' table: with the propagators taken out
// (the interference times x y^3 t P1 P2, Bethe-Heitler times
// x^2 y^2 (1 + eps^2)^2 t P1 P2) each spin part is a trigonometric polynomial
// in phi of bounded degree: interference UL 3, LL 2, UT 4, LT 3; Bethe-Heitler
// LL 1, LT 2; DVCS squared 1 (sin and cos of phi - phi_S only). Checked by
// the discrete Fourier transform at 16 azimuths: every harmonic above the
// bound below 1e-12 of the largest (a phi_BMK left in, a wrong propagator or
// a missing factor breaks it).
TEST(PolarisedTarget, HarmonicContent) {
  constexpr int kAzimuths = 16;
  std::mt19937_64 g(254);
  for (const region::Point& p : regionPoints(10, 2508)) {
    const BmkKinematics k = kinematics(region::kBeamEnergy, p.xB, p.Q2, p.t);
    PolarisedPoint point(k, formFactors(p.t), randomCffs(g));
    // [piece][even/odd][x, y, par] samples.
    std::array<std::array<std::array<std::array<double, kAzimuths>, 3>, 2>, 3> samples{};
    for (int i = 0; i < kAzimuths; ++i) {
      const double phi = 2 * kPi * i / kAzimuths;
      const AzimuthalEvent ev = tostrel::azimuthalEvent(k, phi);
      const PolarisedResponse r = point.at(phi);
      const double pp = k.t * ev.p1 * ev.p2;
      const std::array<double, 3> factor{k.xB * k.xB * k.y * k.y * (1 + k.eps2) * (1 + k.eps2) * pp, 1.0,
                                         k.xB * k.y * k.y * k.y * pp};
      const std::array<const SpinResponse*, 3> pieces{&r.bh, &r.dvcs, &r.interference};
      for (int piece = 0; piece < 3; ++piece)
        for (int c = 0; c < 3; ++c) {
          samples[piece][0][c][i] = factor[piece] * pieces[piece]->even[c];
          samples[piece][1][c][i] = factor[piece] * pieces[piece]->odd[c];
        }
    }
    // Highest harmonic per [piece][even (U), odd (L)][x (T), y (T), par (L)].
    const std::array<std::array<std::array<int, 3>, 2>, 3> bound{{{{{0, 0, 0}, {2, 2, 1}}},
                                                                  {{{1, 1, 0}, {1, 1, 0}}},
                                                                  {{{4, 4, 3}, {3, 3, 2}}}}};
    for (int piece = 0; piece < 3; ++piece)
      for (int parity = 0; parity < 2; ++parity)
        for (int c = 0; c < 3; ++c) {
          const std::array<double, kAzimuths>& v = samples[piece][parity][c];
          std::array<double, kAzimuths / 2 + 1> amplitude{};
          for (int n = 0; n <= kAzimuths / 2; ++n) {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < kAzimuths; ++i) {
              re += v[i] * std::cos(2 * kPi * n * i / kAzimuths);
              im += v[i] * std::sin(2 * kPi * n * i / kAzimuths);
            }
            amplitude[n] = std::hypot(re, im) / kAzimuths;
          }
          const double largest = *std::max_element(amplitude.begin(), amplitude.end());
          for (int n = bound[piece][parity][c] + 1; n <= kAzimuths / 2; ++n)
            EXPECT_LE(amplitude[n], 1e-12 * largest + 1e-300)
                << "piece " << piece << " parity " << parity << " component " << c << " harmonic " << n;
        }
  }
}

// The beam's angle to q1 and the conversion of a laboratory spin: against the
// momenta built from the electron's laboratory angles (cos theta_e = 1 - Q^2/(2 E E')).
TEST(PolarisedTarget, LaboratorySpinInThePhotonFrame) {
  // The notes' sin(theta_gamma) at xB = 0.25, Q^2 = 2 (6 digits).
  for (const auto& [e, sinTheta] : {std::pair{5.75, 0.155355}, std::pair{10.6, 0.242535}}) {
    const BmkKinematics k = kinematics(e, kRefXB, kRefQ2, kRefT);
    const tostrel::BeamPhotonAngle a = tostrel::beamPhotonAngle(k);
    EXPECT_NEAR(a.sin, sinTheta, 5e-7) << e;
    // q1 = k - k' in the laboratory, electron at azimuth phiE.
    const double nu = kRefQ2 / (2 * kM * kRefXB), ep = e - nu;
    const double cosE = 1 - kRefQ2 / (2 * e * ep), sinE = std::sqrt(1 - cosE * cosE);
    for (double phiE : {0.0, 1.0, -2.5}) {
      const std::array<double, 3> q{-ep * sinE * std::cos(phiE), -ep * sinE * std::sin(phiE), e - ep * cosE};
      const double qn = std::hypot(q[0], q[1], q[2]);
      const std::array<double, 3> z{q[0] / qn, q[1] / qn, q[2] / qn};
      // x: the beam's part transverse to q1; y = z cross x.
      std::array<double, 3> xv{-z[2] * z[0], -z[2] * z[1], 1 - z[2] * z[2]};
      const double xn = std::hypot(xv[0], xv[1], xv[2]);
      for (double& c : xv) c /= xn;
      const std::array<double, 3> yv{z[1] * xv[2] - z[2] * xv[1], z[2] * xv[0] - z[0] * xv[2], z[0] * xv[1] - z[1] * xv[0]};
      EXPECT_NEAR(z[2], a.cos, 1e-13);
      for (const std::array<double, 3>& s : {std::array<double, 3>{0, 0, 1}, {0.6, 0, 0}, {0.2, -0.5, 0.3}}) {
        const tostrel::PhotonFrameSpin c = tostrel::photonFrameSpin(k, s[0], s[1], s[2], phiE);
        auto proj = [&](const std::array<double, 3>& v) { return s[0] * v[0] + s[1] * v[1] + s[2] * v[2]; };
        EXPECT_NEAR(c.parallel, proj(z), 1e-13) << phiE;
        EXPECT_NEAR(c.x, proj(xv), 1e-13) << phiE;
        EXPECT_NEAR(c.y, proj(yv), 1e-13) << phiE;
      }
    }
  }
}

// ------------------------------------------------------------------ public API

struct ModelCase {
  const char* name;
  double e;
  TOstrelFormulas formulas;
};

TOstrelOptions optionsOf(TOstrelFormulas f) {
  TOstrelOptions o;
  o.formulas = f;
  return o;
}

// A zero spin gives the unpolarised SigmaAtPhi to the bit, for either
// formulas; the spin parts change sign with the spin, so sigma(S) + sigma(-S)
// is twice the unpolarised value (beam polarised or not).
TEST(PolarisedTarget, ZeroSpinIsUnpolarisedAndTheSpinPartsFlipSign) {
  for (const ModelCase& c : {ModelCase{"exact 5.75", 5.75, TOstrelFormulas::kExact},
                             ModelCase{"exact 10.6", 10.6, TOstrelFormulas::kExact},
                             ModelCase{"bmk2002 10.6", 10.6, TOstrelFormulas::kBmk2002}}) {
    TOstrel model(c.e, optionsOf(c.formulas));
    for (const region::Point& p : regionPoints(15, 2505)) {
      model.Kin(p.xB, p.Q2, p.t);
      for (double phi : {0.2, 2.5}) {
        for (double pb : {0.0, -0.85, 1.0}) {
          std::array<double, 4> unpolarised{}, zero{};
          model.SigmaAtPhi(phi, pb, unpolarised.data());
          model.SigmaAtPhi(phi, pb, TOstrelTargetSpin{}, 1.3, zero.data());
          EXPECT_EQ(zero, unpolarised) << c.name;
          if (c.formulas == TOstrelFormulas::kBmk2002) continue;
          for (const TOstrelTargetSpin& s : {TOstrelTargetSpin{0, 0, 0.8}, TOstrelTargetSpin{0.6, -0.8, 0}}) {
            std::array<double, 4> plus{}, minus{};
            model.SigmaAtPhi(phi, pb, s, 0.4, plus.data());
            model.SigmaAtPhi(phi, pb, TOstrelTargetSpin{-s.x, -s.y, -s.z}, 0.4, minus.data());
            for (int i = 0; i < 4; ++i)
              EXPECT_NEAR(plus[i] + minus[i], 2 * unpolarised[i], 1e-12 * unpolarised[kTotal]) << c.name << " " << i;
            EXPECT_NE(plus[kTotal], unpolarised[kTotal]) << c.name;
          }
        }
      }
    }
  }
}

// Every pure state is a square: positive pieces, the interference bounded by
// 2 sqrt(BH DVCS), over the generator's region, both beam helicities, spins
// along and across the beam (a lost spin-helicity interference breaks it).
TEST(PolarisedTarget, PureStatesArePositiveAndBounded) {
  TOstrel model(region::kBeamEnergy);
  for (const region::Point& p : regionPoints(60, 2506)) {
    model.Kin(p.xB, p.Q2, p.t);
    for (double phi : {0.0, 0.7, 2.0, 3.1, 4.5}) {
      for (double lambda : {1.0, -1.0}) {
        for (const TOstrelTargetSpin& s : {TOstrelTargetSpin{0, 0, 1}, TOstrelTargetSpin{0, 0, -1},
                                          TOstrelTargetSpin{1, 0, 0}, TOstrelTargetSpin{0, -1, 0},
                                          TOstrelTargetSpin{0.6, 0, 0.8}}) {
          std::array<double, 4> sigma{};
          model.SigmaAtPhi(phi, lambda, s, 0.9, sigma.data());
          EXPECT_GE(sigma[kBh], 0.0);
          EXPECT_GE(sigma[kDvcs], 0.0);
          // Round-off of the sums, 1e-12 of Bethe-Heitler.
          EXPECT_LE(std::abs(sigma[kInt]), 2 * std::sqrt(sigma[kBh] * sigma[kDvcs]) + 1e-12 * sigma[kBh])
              << "xB " << p.xB << " Q2 " << p.Q2 << " t " << p.t << " phi " << phi;
        }
      }
    }
  }
}

// The structure functions of SpinStructureAtPhi recombine into SigmaAtPhi
// with the spin's photon-frame components.
TEST(PolarisedTarget, SpinStructureRecombinesIntoSigma) {
  TOstrel model(10.6);
  TOstrelSpinStructure st;
  for (const region::Point& p : regionPoints(10, 2507)) {
    model.Kin(p.xB, p.Q2, p.t);
    const double phi = 1.2, phiE = -0.6, pb = 0.85;
    const TOstrelTargetSpin spin{0.3, -0.4, 0.7};
    model.SpinStructureAtPhi(phi, st);
    const TOstrelPhotonFrameSpin s = model.PhotonFrameSpin(spin, phiE);
    std::array<double, 4> sigma{};
    model.SigmaAtPhi(phi, pb, spin, phiE, sigma.data());
    for (int i = 0; i < 4; ++i) {
      const double expected = st.UU[i] + pb * st.LU[i] + s.parallel * (st.UL[i] + pb * st.LL[i]) +
                              s.x * (st.UT0[i] + pb * st.LT0[i]) + s.y * (st.UT90[i] + pb * st.LT90[i]);
      EXPECT_NEAR(sigma[i], expected, 1e-12 * sigma[kTotal]) << i;
    }
  }
}

// The target-spin parts take the lepton charge and the vacuum polarisation as
// their unpolarised pieces do: a positron flips the interference's spin parts
// and leaves those of Bethe-Heitler and DVCS squared (both even in the
// charge, two and zero lepton-photon vertices to the lepton's one of the
// interference); vacuum polarisation scales each piece's spin parts by the
// factor of its unpolarised part.
TEST(PolarisedTarget, SpinPartsFollowTheLeptonChargeAndTheCouplings) {
  TOstrelOptions positron;
  positron.leptonCharge = +1;
  TOstrelOptions vacuum;
  vacuum.vacuumPolarisation = true;
  TOstrel electronModel(10.6), positronModel(10.6, positron), vacuumModel(10.6, vacuum);
  TOstrelSpinStructure e, p, v;
  for (const region::Point& point : regionPoints(8, 4107)) {
    for (TOstrel* m : {&electronModel, &positronModel, &vacuumModel}) m->Kin(point.xB, point.Q2, point.t);
    const double phi = 2.1;
    electronModel.SpinStructureAtPhi(phi, e);
    positronModel.SpinStructureAtPhi(phi, p);
    vacuumModel.SpinStructureAtPhi(phi, v);
    for (auto part : {&TOstrelSpinStructure::UL, &TOstrelSpinStructure::LL, &TOstrelSpinStructure::UT0,
                      &TOstrelSpinStructure::UT90, &TOstrelSpinStructure::LT0, &TOstrelSpinStructure::LT90}) {
      const auto& a = e.*part;
      const auto& b = p.*part;
      const auto& c = v.*part;
      EXPECT_EQ(b[kBh], a[kBh]);
      EXPECT_EQ(b[kDvcs], a[kDvcs]);
      EXPECT_EQ(b[kInt], -a[kInt]);
      // The couplings' ratios, from the unpolarised parts of the same models.
      for (int piece : {kBh, kDvcs, kInt}) {
        const double ratio = v.UU[piece] / e.UU[piece];
        EXPECT_NEAR(c[piece], ratio * a[piece], 1e-13 * std::abs(ratio * a[piece]) + 1e-300) << piece;
      }
    }
    // A positron's polarised total with a spin along the beam: the
    // interference's sum over both charges is the unpolarised target's.
    const TOstrelTargetSpin spin{0.0, 0.0, 0.9};
    std::array<double, 4> se{}, sp{};
    electronModel.SigmaAtPhi(phi, 0.7, spin, 0.3, se.data());
    positronModel.SigmaAtPhi(phi, 0.7, spin, 0.3, sp.data());
    EXPECT_NEAR(se[kInt] + sp[kInt], 0.0, 1e-14 * std::abs(se[kTotal]));
  }
}

// The electron azimuth: turning the event and a laboratory spin together
// about the beam leaves sigma unchanged; turning the event alone changes it
// for a transverse spin (its angle to the lepton plane changes) and not for
// one along the beam.
TEST(PolarisedTarget, ElectronAzimuth) {
  // GK12, whose transverse-spin response at this point is large enough for
  // the 1e-3 test below (KM15's is 7.5e-4 of the total at a turn of 0.5).
  TOstrelOptions gk12;
  gk12.cffModel = TOstrelCffModel::kGk2012;
  TOstrel model(5.75, gk12);
  model.Kin(0.3, 2.2, -0.4);
  const double phi = 0.8, pb = -0.85;
  auto sigma = [&](const TOstrelTargetSpin& s, double phiE) {
    std::array<double, 4> v{};
    model.SigmaAtPhi(phi, pb, s, phiE, v.data());
    return v[kTotal];
  };
  const TOstrelTargetSpin transverse{0.9, 0.0, 0.0}, longitudinal{0.0, 0.0, -0.9};
  const double base = sigma(transverse, 0.3);
  for (double turn : {0.5, 2.0, -1.2}) {
    const TOstrelTargetSpin turned{0.9 * std::cos(turn), 0.9 * std::sin(turn), 0.0};
    EXPECT_NEAR(sigma(turned, 0.3 + turn), base, 1e-12 * base) << turn;
    EXPECT_GT(std::abs(sigma(transverse, 0.3 + turn) - base), 1e-3 * base) << turn;
    EXPECT_NEAR(sigma(longitudinal, 0.3 + turn), sigma(longitudinal, 0.3), 1e-12 * base) << turn;
  }
}

// Arguments the polarised calls refuse, each with its reason.
TEST(PolarisedTarget, RefusedArguments) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    TOstrelFormulas formulas;
    TOstrelTargetSpin spin;
    double phiE, beam;
    const char* reason;
  };
  for (const Case& c : {Case{"bmk2002 with a spin", TOstrelFormulas::kBmk2002, {0, 0, 0.5}, 0.0, 0.0, "exact formulas"},
                        Case{"longer than 1", TOstrelFormulas::kExact, {0.8, 0, 0.7}, 0.0, 0.0, "longer than 1"},
                        Case{"not a number", TOstrelFormulas::kExact, {kNan, 0, 0}, 0.0, 0.0, "not a number"},
                        Case{"electron azimuth", TOstrelFormulas::kExact, {0, 0, 1}, kNan, 0.0, "not finite"},
                        Case{"beam", TOstrelFormulas::kExact, {0, 0, 1}, 0.0, 1.2, "outside [-1, 1]"}}) {
    TOstrel model(10.6, optionsOf(c.formulas));
    model.Kin(0.3, 2.0, -0.3);
    std::array<double, 4> sigma{};
    try {
      model.SigmaAtPhi(0.5, c.beam, c.spin, c.phiE, sigma.data());
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
  }
  TOstrel bmk(10.6, optionsOf(TOstrelFormulas::kBmk2002));
  bmk.Kin(0.3, 2.0, -0.3);
  TOstrelSpinStructure st;
  EXPECT_THROW(bmk.SpinStructureAtPhi(0.5, st), std::invalid_argument);
  // A unit spin from rounded components is accepted.
  TOstrel model(10.6);
  model.Kin(0.3, 2.0, -0.3);
  std::array<double, 4> sigma{};
  const double c = std::cos(0.3), s = std::sin(0.3);
  EXPECT_NO_THROW(model.SigmaAtPhi(0.5, 1.0, TOstrelTargetSpin{c * 0.6, s * 0.6, 0.8}, 0.0, sigma.data()));
}

// Outside the physical region and before the first Kin everything is zero.
TEST(PolarisedTarget, OutsideThePhysicalRegion) {
  TOstrel model(10.6);
  std::array<double, 4> sigma{1, 1, 1, 1};
  model.SigmaAtPhi(0.5, 1.0, TOstrelTargetSpin{0, 0, 1}, 0.0, sigma.data());
  EXPECT_EQ(sigma, (std::array<double, 4>{}));
  model.Kin(0.3, 2.0, 0.1);  // t above t_min
  sigma = {1, 1, 1, 1};
  model.SigmaAtPhi(0.5, 1.0, TOstrelTargetSpin{0, 0, 1}, 0.0, sigma.data());
  EXPECT_EQ(sigma, (std::array<double, 4>{}));
  TOstrelSpinStructure st;
  model.SpinStructureAtPhi(0.5, st);
  EXPECT_EQ(st.LL, (std::array<double, 4>{}));
  const TOstrelPhotonFrameSpin s = model.PhotonFrameSpin(TOstrelTargetSpin{0, 0, 1}, 0.0);
  EXPECT_EQ(s.parallel, 0.0);
}

}  // namespace
