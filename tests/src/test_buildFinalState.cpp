#include "Defaults.h"
#include "TRandom.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include <gtest/gtest.h>

#include <fstream>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

constexpr double E = kBeamEnergy;
constexpr double M = kProtonMass;
constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// Components reach E + M (6.7 GeV) after one boost (gamma < 2.5) and three
// rotations, each a handful of roundings: 256 eps of 7 GeV bounds them.
constexpr double kMomTol = 256 * kEps * 7.0;  // [GeV]
constexpr double kMassTol = kMomTol * 2 * 7.0;  // squares of such vectors [GeV^2]
// Boosting back to the centre-of-mass frame magnifies kMomTol by at most
// gamma^2 < 7, and an angle there is that over the smallest kStar, 0.78 GeV.
constexpr double kAngleTol = kMomTol * 7 / 0.78;  // [rad]
constexpr int kTrials = 20'000;

using P4 = std::array<double, 4>;  // x, y, z, E [GeV]

P4 p4(const TLorentzVector& v) { return {v.X(), v.Y(), v.Z(), v.E()}; }
P4 operator+(P4 a, const P4& b) { for (int i = 0; i < 4; ++i) a[i] += b[i]; return a; }
P4 operator-(P4 a, const P4& b) { for (int i = 0; i < 4; ++i) a[i] -= b[i]; return a; }
double square(const P4& a) { return a[3] * a[3] - (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
double dot3(const P4& a, const P4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double mag3(const P4& a) { return std::sqrt(dot3(a, a)); }
P4 cross3(const P4& a, const P4& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
}
// Angle between the three-vector parts, well conditioned also near 0.
double angle(const P4& a, const P4& b) { return std::atan2(mag3(cross3(a, b)), dot3(a, b)); }
// a - b reduced to (-pi, pi].
double angleDiff(double a, double b) { return std::remainder(a - b, 2 * kPi); }
// Into the frame in which the four-momentum `system` is at rest.
P4 toRestFrameOf(const P4& v, const P4& system) {
  TLorentzVector w(v[0], v[1], v[2], v[3]);
  w.Boost(-system[0] / system[3], -system[1] / system[3], -system[2] / system[3]);
  return p4(w);
}

const P4 kBeam{0, 0, E, E};
const P4 kTarget{0, 0, 0, M};

TEST(BuildFinalState, InvariantsOnSampledTrials) {
  TRandom random(kRandomSeed);
  for (int trial = 1; trial <= kTrials; ++trial) {
    const TrialKinematics k = sampleKinematics(kSettings, random);
    const FinalState f = buildFinalState(k);
    const P4 e = p4(f.electron), g = p4(f.photon), p = p4(f.proton);
    const P4 q = kBeam - e;
    SCOPED_TRACE(::testing::Message() << "trial " << trial);

    // Electron: energy, polar angle and azimuth.
    EXPECT_EQ(e[3], k.Eprime);
    EXPECT_NEAR(mag3(e), k.Eprime, kMomTol);
    EXPECT_NEAR(std::atan2(std::hypot(e[0], e[1]), e[2]), k.thetaE, kMomTol / k.Eprime);
    EXPECT_NEAR(angleDiff(std::atan2(e[1], e[0]), k.phiBeam), 0, kMomTol / k.Eprime);
    // Masses, balance and the invariants of q.
    EXPECT_NEAR(square(g), 0, kMassTol);
    EXPECT_NEAR(square(p), M * M, kMassTol);
    const P4 balance = e + g + p - kBeam - kTarget;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(balance[i], 0, kMomTol) << "component " << i;
    EXPECT_NEAR(-square(q), k.Q2, kMassTol);
    EXPECT_NEAR(square(q + kTarget), k.W2, kMassTol);
    EXPECT_NEAR(k.Q2 / (2 * M * (E - e[3])), k.xB, kMassTol);
    const P4 qDir{std::sin(k.thetaQ) * std::cos(k.phiBeam), std::sin(k.thetaQ) * std::sin(k.phiBeam),
                  std::cos(k.thetaQ), 0};
    EXPECT_NEAR(angle(q, qDir), 0, kMomTol / k.qLab);
    // The momentum transfer sits kEdgeMargin above the drawn t, as tHigh sits
    // kEdgeMargin below the kinematic limit.
    const double limitGap = k.Q2 * k.Q2 / (4 * k.W2) - std::pow(k.qStar - k.kStar, 2) - k.tHigh;
    EXPECT_NEAR(square(p - kTarget), k.t + limitGap, kMassTol);
    EXPECT_NEAR(square(q - g), k.t + limitGap, kMassTol);
    EXPECT_NEAR(square(p - kTarget), k.t + 1e-5, kMassTol);

    // Centre-of-mass frame: back to back with kStar, photon at thetaStar to q.
    const P4 cm = q + kTarget;
    const P4 gStar = toRestFrameOf(g, cm), pStar = toRestFrameOf(p, cm), qStar = toRestFrameOf(q, cm);
    EXPECT_NEAR(mag3(gStar), k.kStar, kMomTol * 7);
    EXPECT_NEAR(mag3(pStar), k.kStar, kMomTol * 7);
    EXPECT_NEAR(mag3(gStar + pStar), 0, kMomTol * 7);
    EXPECT_NEAR(angle(gStar, qStar), k.thetaStar, kAngleTol);

    // Azimuths about q, from the electron's side, right-handed about q.
    const P4 qHat{q[0] / mag3(q), q[1] / mag3(q), q[2] / mag3(q), 0};
    const P4 eSide = e - P4{qHat[0] * dot3(e, qHat), qHat[1] * dot3(e, qHat), qHat[2] * dot3(e, qHat), 0};
    const P4 xAxis{eSide[0] / mag3(eSide), eSide[1] / mag3(eSide), eSide[2] / mag3(eSide), 0};
    const P4 yAxis = cross3(qHat, xAxis);
    auto azimuth = [&](const P4& v) { return std::atan2(dot3(v, yAxis), dot3(v, xAxis)); };
    const double transverse = k.kStar * std::sin(k.thetaStar);  // the same in lab and CM
    if (transverse > 1e-3) {
      EXPECT_NEAR(angleDiff(azimuth(g), k.phiHadron), 0, kMomTol * 7 / transverse) << "photon";
      EXPECT_NEAR(angleDiff(azimuth(p), k.phiHadron + kPi), 0, kMomTol * 7 / transverse) << "proton";
    }
  }
}

// A sampled trial with its azimuths and thetaStar replaced.
TrialKinematics trialWith(double phiHadron, double phiBeam, int trial = 17) {
  TRandom random(kRandomSeed);
  TrialKinematics k;
  for (int i = 0; i < trial; ++i) k = sampleKinematics(kSettings, random);
  k.phiHadron = phiHadron;
  k.phiBeam = phiBeam;
  return k;
}

TEST(BuildFinalState, HadronsOnTheElectronSideOrOpposite) {
  const struct {
    const char* name;
    double phiHadron;
    double photonSide;  // +1: photon's transverse momentum on the electron's side
  } cases[] = {{"phiHadron = 0", 0.0, +1}, {"phiHadron = pi", kPi, -1}};
  for (const auto& c : cases) {
    for (int trial : {1, 17, 400}) {
      const TrialKinematics k = trialWith(c.phiHadron, 0.0, trial);
      ASSERT_GT(k.thetaStar, 0.0);
      const FinalState f = buildFinalState(k);
      const P4 e = p4(f.electron), g = p4(f.photon), p = p4(f.proton), q = kBeam - e;
      SCOPED_TRACE(::testing::Message() << c.name << ", trial " << trial);
      EXPECT_GT(e[0], 0);
      EXPECT_EQ(e[1], 0.0);
      if (c.phiHadron == 0.0) {
        EXPECT_EQ(g[1], 0.0) << "photon in the lepton plane";
        EXPECT_EQ(p[1], 0.0) << "proton in the lepton plane";
      }
      // The side of q a vector lies on: sign of its part along q x (q x e).
      const P4 side = cross3(cross3(q, e), q);
      EXPECT_GT(dot3(e, side), 0);
      EXPECT_GT(c.photonSide * dot3(g, side), 0) << "photon";
      EXPECT_LT(c.photonSide * dot3(p, side), 0) << "proton";
    }
  }
}

TEST(BuildFinalState, AlongQWhenThetaStarIsZero) {
  TrialKinematics k = trialWith(1.3, 0.4);
  k.thetaStar = 0.0;
  const FinalState f = buildFinalState(k);
  const P4 e = p4(f.electron), g = p4(f.photon), p = p4(f.proton), q = kBeam - e;
  EXPECT_NEAR(angle(g, q), 0, kMomTol / mag3(g));
  EXPECT_NEAR(angle(p, q), 0, kMomTol / mag3(p)) << "the proton moves forward along q";
}

TEST(BuildFinalState, AzimuthsTurnOnlyWhatTheyShould) {
  const double phiBeam = 2.1;
  const TrialKinematics k0 = trialWith(0.7, 0.0);
  const FinalState f0 = buildFinalState(k0);
  const FinalState fb = buildFinalState(trialWith(0.7, phiBeam));
  const FinalState fh = buildFinalState(trialWith(4.0, 0.0));
  const struct {
    const char* name;
    const TLorentzVector& before;
    const TLorentzVector& turned;
  } particles[] = {{"electron", f0.electron, fb.electron}, {"photon", f0.photon, fb.photon},
                   {"proton", f0.proton, fb.proton}};
  for (const auto& c : particles) {
    // phiBeam alone turns every momentum about z; z and E untouched.
    EXPECT_EQ(c.turned.Z(), c.before.Z()) << c.name;
    EXPECT_EQ(c.turned.E(), c.before.E()) << c.name;
    EXPECT_NEAR(c.turned.X(), c.before.X() * std::cos(phiBeam) - c.before.Y() * std::sin(phiBeam), kMomTol)
        << c.name;
    EXPECT_NEAR(c.turned.Y(), c.before.X() * std::sin(phiBeam) + c.before.Y() * std::cos(phiBeam), kMomTol)
        << c.name;
  }
  // phiHadron alone leaves the electron as it is; photon + proton still make q + target.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fh.electron(i), f0.electron(i)) << "electron component " << i;
  const P4 hadrons = p4(fh.photon) + p4(fh.proton), expected = kBeam - p4(fh.electron) + kTarget;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(hadrons[i], expected[i], kMomTol) << "component " << i;
  EXPECT_NEAR(fh.photon.E() + fh.proton.E(), E - k0.Eprime + M, kMomTol);
}

// Where the kinematic limit t_min lies above the cap of the t draw (at 10.6
// GeV and small Q2), the momenta must still carry the drawn t: the photon's
// angle is built from the limit, not from the capped bound. Before, they
// differed by up to 0.0025 GeV^2 there.
TEST(BuildFinalState, MomentaCarryTheDrawnTWhereTheCapApplies) {
  RunSettings s;
  s.beamEnergy = 10.6;
  s.q2Min = 1.0;
  s.q2Max = 10.0;
  s.xMaxCap = 0.6;
  const P4 target{0, 0, 0, M};
  TRandom random(kRandomSeed);
  int capped = 0;
  // Components up to E + M = 11.5 GeV: the tolerance of the default beam scaled.
  const double tolerance = kMassTol * (11.5 / 7.0) * (11.5 / 7.0);
  for (int trial = 1; trial <= kTrials; ++trial) {
    const TrialKinematics k = sampleKinematics(s, random);
    if (k.tHigh == s.tHighCap) ++capped;
    const FinalState f = buildFinalState(k);
    // The momenta's t sits the edge margin above the drawn one, as tAlongQ
    // sits it below the kinematic limit.
    ASSERT_NEAR(square(p4(f.proton) - target), k.t + s.edgeMargin, tolerance) << "trial " << trial;
  }
  // The case of the test occurs (50 of the 20000 trials).
  EXPECT_GE(capped, 20);
}

}  // namespace
