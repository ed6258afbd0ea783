/*
 * Checks the accept-reject gate against a scripted cross-section model, so that the value behind
 * each verdict is known beforehand. Kinematics are sampled from the run's generator, the gate asks
 * the model for a value at that point, and the trial passes when the value exceeds one further
 * uniform draw. The script and the call record are globals shared by all tests, hence the reset
 * around each one. A script must be in place before acceptTrial runs, because the gate reads it
 * during that call.
 */
#include "CrossSectionGate.h"
#include "Defaults.h"
#include "ScriptedModel.h"
#include "TRandom.h"
#include "sampleKinematics.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <limits>

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

using scriptedModel::Call;
constexpr int kTrialsPerCase = 300;

class CrossSectionGateTest : public ::testing::Test {
protected:
  void SetUp() override { scriptedModel::reset(); }
  void TearDown() override { scriptedModel::reset(); }
};

// A second generator with the same seed predicts the acceptance draw, so values can be placed
// exactly on it or one representable double to either side. Equality must reject, and so must NaN,
// for which v > r is false.
TEST_F(CrossSectionGateTest, VerdictAgainstTheSixthDraw) {
  // value(r): the model's value on a trial whose acceptance draw is r.
  const struct {
    const char* name;
    double (*value)(double r);
  } cases[] = {
      {"above the ceiling", [](double) { return 25.0; }},
      {"just above the ceiling", [](double) { return std::nextafter(kSigmaCeiling, 30.0); }},
      {"exactly zero", [](double) { return 0.0; }},
      {"negative", [](double) { return -3.0; }},
      {"not a number", [](double) { return std::numeric_limits<double>::quiet_NaN(); }},
      {"equal to the draw", [](double r) { return r; }},
      {"just above the draw", [](double r) { return std::nextafter(r, 30.0); }},
      {"just below the draw", [](double r) { return std::nextafter(r, 0.0); }},
      {"inside the range", [](double) { return 7.5; }},
  };
  for (const auto& c : cases) {
    scriptedModel::reset();
    // A new gate for each case starts both counters at zero.
    CrossSectionGate gate(kSettings);
    TRandom random(kRandomSeed);
    TRandom replay(kRandomSeed);
    int above = 0, nan = 0;
    for (int trial = 1; trial <= kTrialsPerCase; ++trial) {
      const TrialKinematics k = sampleKinematics(kSettings, random);
      // Sampling the kinematics takes five draws, so the sixth is the one the gate compares with.
      for (int draw = 0; draw < 5; ++draw) replay.Rndm();
      const double r = 0.0 + (kSigmaCeiling - 0.0) * replay.Rndm();
      const double v = c.value(r);
      scriptedModel::sigma = [v](double, double, double) { return v; };
      // Skips the Construct record and the calls of earlier trials.
      const std::size_t before = scriptedModel::calls.size();

      const bool accepted = gate.acceptTrial(k, random);

      SCOPED_TRACE(::testing::Message() << c.name << ", trial " << trial << ", value " << v << ", draw " << r);
      EXPECT_EQ(accepted, v > r);
      // Copies are compared so that peeking at the next number advances neither stream; a gate
      // taking no draw or two would leave them out of step.
      TRandom nextOfRun = random;
      TRandom nextOfReplay = replay;
      ASSERT_EQ(nextOfRun.Uniform(0.0, 1.0), nextOfReplay.Rndm()) << "exactly one draw";
      // Kin with the drawn (xB, Q2, t), then GetSigma unpolarised, once each.
      ASSERT_EQ(scriptedModel::calls.size(), before + 2);
      const auto& kin = scriptedModel::calls[before];
      const auto& get = scriptedModel::calls[before + 1];
      EXPECT_EQ(kin.call, Call::Kin);
      EXPECT_EQ(kin.a, k.xB);
      EXPECT_EQ(kin.b, k.Q2);
      EXPECT_EQ(kin.c, k.t);
      EXPECT_EQ(get.call, Call::GetSigma);
      EXPECT_EQ(get.a, 0.0);
      EXPECT_EQ(get.b, 0.0);
      above += v > kSigmaCeiling;
      nan += std::isnan(v);
    }
    // Both cases above the ceiling must count all 300 trials, although each is also accepted.
    EXPECT_EQ(gate.aboveCeilingCount(), above) << c.name;
    EXPECT_EQ(gate.notANumberCount(), nan) << c.name;
  }
}

TEST_F(CrossSectionGateTest, AcceptsWithProbabilityValueOverCeiling) {
  constexpr int kTrials = 100'000;
  scriptedModel::sigma = [](double, double, double) { return 5.0; };
  CrossSectionGate gate(kSettings);
  TRandom random(kRandomSeed);
  int accepted = 0;
  // The kinematics argument is evaluated before the gate's body runs, which keeps the acceptance
  // draw after the kinematics draws.
  for (int i = 0; i < kTrials; ++i) accepted += gate.acceptTrial(sampleKinematics(kSettings, random), random);
  const double p = 5.0 / kSigmaCeiling;
  // Four binomial standard deviations.
  EXPECT_NEAR(static_cast<double>(accepted) / kTrials, p, 4 * std::sqrt(p * (1 - p) / kTrials));
}

TEST_F(CrossSectionGateTest, ModelBuiltOnceForTheBeamAndReleasedWithTheGate) {
  {
    // The inner scope ends the gate's life, so its Destroy record exists before the second check.
    CrossSectionGate gate(kSettings);
    ASSERT_EQ(scriptedModel::calls.size(), 1u);
    EXPECT_EQ(scriptedModel::calls[0].call, Call::Construct);
    EXPECT_EQ(scriptedModel::calls[0].a, 5.75);
  }
  ASSERT_EQ(scriptedModel::calls.size(), 2u);
  EXPECT_EQ(scriptedModel::calls[1].call, Call::Destroy);
}

TEST_F(CrossSectionGateTest, TakesBeamModelSwitchesAndCeilingFromTheSettings) {
  RunSettings settings;
  settings.beamEnergy = 10.6;
  settings.dTerm = false;
  settings.sigmaCeiling = 40.0;
  // Bethe-Heitler never above the draw, the total always.
  scriptedModel::betheHeitler = [](double, double, double) { return 0.0; };
  scriptedModel::sigma = [](double, double, double) { return 39.0; };
  for (const ModelComponents components : {ModelComponents::kFull, ModelComponents::kBetheHeitler}) {
    settings.components = components;
    // Drops the previous gate's records so that index 0 is this gate's construction; a full reset
    // would also discard the two scripts.
    scriptedModel::calls.clear();
    CrossSectionGate gate(settings);
    ASSERT_FALSE(scriptedModel::calls.empty());
    EXPECT_EQ(scriptedModel::calls[0].a, 10.6);
    EXPECT_EQ(scriptedModel::calls[0].b, 0.0) << "the D-term off";
    TRandom random(kRandomSeed);
    int accepted = 0;
    constexpr int kTrials = 2000;
    for (int i = 0; i < kTrials; ++i) accepted += gate.acceptTrial(sampleKinematics(settings, random), random);
    if (components == ModelComponents::kFull) {
      // 39 against draws up to 40: rejected with probability 1/40, so that
      // the count lies within four binomial deviations (sd 7) of 1950.
      EXPECT_NEAR(accepted, 1950, 28);
    } else {
      EXPECT_EQ(accepted, 0) << "the total is not sampled";
    }
    EXPECT_EQ(gate.aboveCeilingCount(), 0) << "39 is below the ceiling of 40";
  }
}

}  // namespace
