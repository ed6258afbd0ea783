#include "Weights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "Constants.h"
#include "Defaults.h"
#include "EventFixture.h"
#include "TOstrel.h"

namespace {

// The acceptance ceiling of the default run [nb/GeV^4].
constexpr double kCeiling = dvcsgen::kSigmaCeiling;

using dvcsio::EventRecord;
using dvcsio::ModelSigma;

// Products and quotients of a few doubles: a few ulps.
constexpr double kRel = 1e-14;

EventRecord eventWith(double volume, std::array<double, 3> photon) {
  return EventRecord{0.25, 2.0, -0.3, 0.7, 0.0, {0.5, 0.2, 3.0}, photon, {-0.8, -0.1, 1.25}, volume};
}

TEST(Weights, HandComputedWeightsBelowAndAboveTheCeiling) {
  // Photon 30 degrees from the beam; 1000 trials.
  const EventRecord e = eventWith(2.0, {0.5, 0.0, std::sqrt(3.0) / 2});
  const double minAngle = 5.0 * std::numbers::pi / 180.0;
  // Below: w = 2 * 20 / 1000 = 0.04 nb; w_phi = 0.04 * 7.5 / 5 = 0.06 nb.
  const auto below = dvcsio::weighEvent(e, ModelSigma{5.0, 7.5}, 1000, kCeiling, {minAngle, 0.0});
  EXPECT_NEAR(below.w, 0.04, 0.04 * kRel);
  EXPECT_NEAR(below.wPhi, 0.06, 0.06 * kRel);
  EXPECT_FALSE(below.aboveCeiling);
  EXPECT_TRUE(below.fiducial);
  // Above: w = 2 * 50 / 1000 = 0.1 nb; w_phi = 0.1 * 25 / 50 = 0.05 nb.
  const auto above = dvcsio::weighEvent(e, ModelSigma{50.0, 25.0}, 1000, kCeiling, {minAngle, 0.0});
  EXPECT_NEAR(above.w, 0.1, 0.1 * kRel);
  EXPECT_NEAR(above.wPhi, 0.05, 0.05 * kRel);
  EXPECT_TRUE(above.aboveCeiling);
  // Exactly at the ceiling: both branches agree, 2 * 20 / 1000.
  const auto at = dvcsio::weighEvent(e, ModelSigma{20.0, 20.0}, 1000, kCeiling, {minAngle, 0.0});
  EXPECT_NEAR(at.w, 0.04, 0.04 * kRel);
  EXPECT_FALSE(at.aboveCeiling);
}

TEST(Weights, PhotonAngleAndFiducialCut) {
  const double deg = std::numbers::pi / 180.0;
  const struct {
    const char* name;
    std::array<double, 3> photon;
    double angleDeg;
  } cases[] = {
      {"along the beam", {0, 0, 2}, 0},
      {"3 deg, off the x axis", {std::sin(3 * deg) * 0.6, std::sin(3 * deg) * 0.8, std::cos(3 * deg)}, 3},
      {"90 deg", {0, -1.5, 0}, 90},
      {"backwards", {0, 0, -1}, 180},
  };
  for (const auto& c : cases) {
    const EventRecord e = eventWith(1.0, c.photon);
    // atan2 of O(1) components: a few ulps of the angle.
    EXPECT_NEAR(dvcsio::photonAngleToBeam(e), c.angleDeg * deg, 1e-15 * 4) << c.name;
    EXPECT_EQ(dvcsio::weighEvent(e, {1, 1}, 10, kCeiling, {5 * deg, 0.0}).fiducial, c.angleDeg >= 5) << c.name;
  }
}

TEST(Weights, PhotonElectronAngleAndItsCut) {
  const double deg = std::numbers::pi / 180.0;
  // The electron 20 deg from the beam in the x-z plane; the photon turned
  // from it by `angleDeg` in the plane through it and the y axis, and by 30
  // deg further in x-z for the last case (its angle then from the dot product).
  const std::array<double, 3> electron = {3.0 * std::sin(20 * deg), 0.0, 3.0 * std::cos(20 * deg)};
  const struct {
    const char* name;
    double angleDeg;
    bool fiducial;  // with the cuts 5 deg from the beam and 5 deg from the electron
  } cases[] = {
      {"collinear", 0.0, false}, {"0.19 deg", 0.19, false}, {"4.9 deg", 4.9, false},
      {"5.1 deg", 5.1, true},    {"40 deg", 40.0, true},
  };
  for (const auto& c : cases) {
    const double a = c.angleDeg * deg;
    const std::array<double, 3> photon = {0.7 * std::cos(a) * std::sin(20 * deg), 0.7 * std::sin(a),
                                          0.7 * std::cos(a) * std::cos(20 * deg)};
    EventRecord e{0.25, 2.0, -0.3, 0.7, 0.0, electron, photon, {-0.8, -0.1, 1.25}, 1.0};
    // atan2 of O(1) components: a few ulps of the angle.
    EXPECT_NEAR(dvcsio::photonElectronAngle(e), a, 1e-15 * 8) << c.name;
    EXPECT_EQ(dvcsio::isFiducial(e, {5 * deg, 5 * deg}), c.fiducial) << c.name;
    // Without the electron cut only the beam cut counts.
    EXPECT_TRUE(dvcsio::isFiducial(e, {5 * deg, 0.0})) << c.name;
  }
}

TEST(Weights, ErrorEqualsTheSpreadOfTheTrialContributions) {
  // Independent form: every trial j contributes X_j = N w_j if accepted and 0
  // otherwise; the estimate is mean(X) and its error sqrt(sample variance / N).
  const std::vector<double> accepted = {0.3, 1.7, 0.05, 4.0};
  const long long trials = 11;
  std::vector<double> x(trials, 0.0);
  for (std::size_t i = 0; i < accepted.size(); ++i) x[2 * i + 1] = trials * accepted[i];
  double mean = 0;
  for (double v : x) mean += v / trials;
  double var = 0;
  for (double v : x) var += (v - mean) * (v - mean) / (trials - 1);

  dvcsio::WeightSum sum;
  for (double w : accepted) sum.add(w);
  const auto estimate = sum.estimate(trials);
  EXPECT_NEAR(estimate.value, mean, mean * kRel);
  EXPECT_NEAR(estimate.error, std::sqrt(var / trials), std::sqrt(var / trials) * 1e-13);
}

TEST(Weights, WeightedAcceptRejectIsUnbiasedAboveTheCeiling) {
  // The generator's scheme on a one-dimensional integrand that rises far above
  // the ceiling: f(x) = 100 x^2 on [0, 1] (volume 1), exact integral 100/3.
  // Without the max() in the weight the sum falls to about 14.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const long long trials = 200000;
  dvcsio::WeightSum sum;
  const EventRecord e = eventWith(1.0, {0, 0, 1});
  for (long long j = 0; j < trials; ++j) {
    const double x = uniform(random);
    const double f = 100.0 * x * x;
    if (!(f > uniform(random) * kCeiling)) continue;
    sum.add(dvcsio::weighEvent(e, ModelSigma{f, f}, trials, kCeiling, {0.0, 0.0}).w);
  }
  const auto estimate = sum.estimate(trials);
  // A correct estimator lies within 4 standard errors (fails with 6e-5 probability).
  EXPECT_NEAR(estimate.value, 100.0 / 3.0, 4 * estimate.error);
  // The error itself: sqrt(Var(X)/N), where a trial gives X = max(20, f) with
  // probability min(f/20, 1): E[X^2] = int_{f<20} 20 f dx + int_{f>20} f^2 dx
  // = 2000 a^3 / 3 + 2000 (1 - a^5), a = sqrt(0.2) where f = 20.
  const double a = std::sqrt(0.2);
  const double varX = 2000.0 * a * a * a / 3.0 + 2000.0 * (1.0 - std::pow(a, 5)) -
                      100.0 * 100.0 / 9.0;
  // The sample variance of 2e5 trials: a few per cent of it.
  EXPECT_NEAR(estimate.error, std::sqrt(varX / trials), 0.05 * std::sqrt(varX / trials));
}

TEST(Weights, SampleWithTheModelMatchesAHandComputation) {
  const auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  const long long trials = 40;
  const double polarization = 0.5;
  const auto sample = dvcsio::weighSample(events, trials, {5.0, polarization, {}, {}}, "fixture");

  TOstrel model(dvcsgen::kBeamEnergy);
  double s[4];
  double whole = 0;
  double fiducial = 0;
  int above = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    model.Kin(e.xB, e.Q2, e.t);
    model.GetSigma(0.0, 0, s);
    const double average = s[3];
    model.SigmaAtPhi(e.phiHadron, polarization, s);
    const double w = e.volume * (average > 20.0 ? average : 20.0) / trials;
    const double wPhi = w * s[3] / average;
    EXPECT_NEAR(sample.weights[i].w, w, w * kRel) << "event " << i + 1;
    EXPECT_NEAR(sample.weights[i].wPhi, wPhi, std::abs(wPhi) * kRel) << "event " << i + 1;
    whole += w;
    // Fixture events 1 and 2 have the photon beyond 5 degrees, 3 and 4 inside.
    if (i < 2) fiducial += wPhi;
    if (average > 20.0) ++above;
  }
  // The fixture's photon 0.02 degrees from the beam lies above the ceiling.
  model.Kin(events[3].xB, events[3].Q2, events[3].t);
  model.GetSigma(0.0, 0, s);
  ASSERT_GT(s[3], 20.0) << "fixture event 4 no longer above the ceiling";
  EXPECT_EQ(sample.aboveCeiling, above);
  EXPECT_NEAR(sample.whole.value, whole, whole * kRel);
  EXPECT_NEAR(sample.fiducial.value, fiducial, std::abs(fiducial) * kRel);
  EXPECT_EQ(sample.run.counts.trialCount, trials);
  EXPECT_EQ(sample.weights[0].fiducial && sample.weights[1].fiducial, true);
  EXPECT_EQ(sample.weights[2].fiducial || sample.weights[3].fiducial, false);

  // Moving the cut to 4 degrees takes in the 4.5-degree photon.
  const auto wider = dvcsio::weighSample(events, trials, {4.0, polarization, {}, {}}, "fixture");
  EXPECT_NEAR(wider.fiducial.value, fiducial + sample.weights[2].wPhi, std::abs(fiducial) * 1e-13);
}

TEST(Weights, RejectsInconsistentInputs) {
  auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "ev.out", fixture::kBounds);
  EXPECT_THROW(dvcsio::weighSample(events, 3, {}, "ev.out"), dvcsio::InputError)
      << "more events than trials";
  EXPECT_THROW(dvcsio::weighSample(events, 100, {5.0, 1.5, {}, {}}, "ev.out"), dvcsio::InputError)
      << "polarisation beyond 1";
  // A generation volume so large that the squared weights overflow: the error
  // of the sums would be NaN.
  auto huge = events;
  huge[1].volume = 1e300;
  try {
    dvcsio::weighSample(huge, 100, {}, "ev.out");
    ADD_FAILURE() << "overflowing weights were summed";
  } catch (const dvcsio::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("ev.out:2: the weights w "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("overflow the cross-section sums"), std::string::npos) << e.what();
  }
  // xB beyond 1 is outside the physical region, where the model gives 0: the
  // line cannot come from the generator.
  events[2].xB = 1.5;
  try {
    dvcsio::weighSample(events, 100, {}, "ev.out");
    ADD_FAILURE() << "an unphysical event was weighted";
  } catch (const dvcsio::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("ev.out:3: the model gives no positive cross-section"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
