#include "CrossSectionGate.h"
#include "Defaults.h"
#include "TestSupport.h"
#include "ScriptedModel.h"
#include "TRandom.h"
#include "runGenerator.h"
#include "ModelOptions.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <fstream>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::splitLines;

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

using scriptedModel::Call;

// The run worked out from the generator's sequence through the whole-record
// sampler: trial n takes draws 6n-5 .. 6n, the verdict is the default script
// against the sixth, and each event line is what a default-formatted stream
// writes for the trial's record and final state.
struct Replay {
  std::string out;     // expected standard output
  std::string events;  // expected event file
  std::vector<double> q2;  // Q2 of every trial
  // Trials drawn, and those among them whose cross section exceeds 20 or is not a number.
  std::int64_t trials = 0, above = 0, nan = 0;
};
Replay replayRun() {
  Replay r;
  TRandom random(kRandomSeed);
  std::int64_t accepted = 0;
  while (accepted < 20000) {
    const TrialKinematics k = sampleKinematics(kSettings, random);
    // Must follow sampleKinematics(), which takes the first five numbers of the trial. It is drawn
    // whatever sigma turns out to be, so each trial consumes six numbers and the sequences stay in
    // step.
    const double draw = random.Uniform(0.0, 20.0);
    const double sigma = scriptedModel::defaultSigma(k.xB, k.Q2, k.t);
    r.q2.push_back(k.Q2);
    r.above += sigma > 20.0;
    r.nan += std::isnan(sigma);
    // Strict, so equality rejects. A NaN compares false here and in the count above 20, so such a
    // trial is rejected and enters the NaN count alone.
    if (sigma > draw) {
      ++accepted;
      const FinalState f = buildFinalState(k);
      std::ostringstream line;
      line << k.xB << ' ' << k.Q2 << ' ' << k.t << ' ' << k.phiHadron << ' ' << k.phiBeam;
      for (const TLorentzVector* p : {&f.electron, &f.photon, &f.proton})
        line << ' ' << p->X() << ' ' << p->Y() << ' ' << p->Z();
      line << ' ' << k.volume << '\n';
      r.events += line.str();
      // The current trial is not yet counted: if the 1000th acceptance falls on trial 4500, the
      // line reads N: 4499.
      if (accepted % 1000 == 0) r.out += " i: " + std::to_string(accepted) + " N: " + std::to_string(r.trials) + "\n";
    }
    ++r.trials;
  }
  return r;
}

// runGenerator with the default settings but the event file at `path`.
RunSummary runAt(std::ostream& out, const std::filesystem::path& path, const RunControl& control = {},
                 RunEnd* end = nullptr, RunSettings settings = {}) {
  settings.eventFile = path.string();
  RunSummary summary;
  EventFile file(path, EventFile::Truncation::kAtStart);
  const RunEnd e = runGenerator(settings, file, out, summary, control);
  if (end) *end = e;
  return summary;
}

class RunGeneratorTest : public ::testing::Test {
protected:
  // Reset on both sides of a test, because the hooks set below refer to that test's local
  // variables.
  void SetUp() override { scriptedModel::reset(); }
  void TearDown() override { scriptedModel::reset(); }
  ScratchDir dir;
};

TEST_F(RunGeneratorTest, CompleteRunFollowsTheDrawSequence) {
  const auto path = dir / kEventFileName;
  { std::ofstream(path) << "an older run\n"; }
  bool fileEmptyAtConstruction = false;
  std::size_t linesAtDestruction = 0;
  scriptedModel::onConstruct = [&] { fileEmptyAtConstruction = readFile(path).empty(); };
  scriptedModel::onDestroy = [&] {
    linesAtDestruction = splitLines(readFile(path)).size();
  };

  std::ostringstream out;
  const RunSummary run = runAt(out, path);
  const Replay expected = replayRun();

  EXPECT_EQ(out.str(), expected.out) << "20 progress lines; the summary line is the caller's";
  EXPECT_EQ(run.trialCount, expected.trials);
  EXPECT_EQ(run.acceptedCount, 20000);
  EXPECT_EQ(run.aboveCeilingCount, expected.above);
  EXPECT_EQ(run.notANumberCount, expected.nan);
  EXPECT_GT(expected.above, 0);
  EXPECT_GT(expected.nan, 0);

  // The model: built once first, Kin then GetSigma on every trial, released last.
  const auto& calls = scriptedModel::calls;
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(2 + 2 * run.trialCount));
  EXPECT_EQ(calls.front().call, Call::Construct);
  EXPECT_EQ(calls.back().call, Call::Destroy);
  for (std::int64_t n = 0; n < run.trialCount; ++n) {
    const auto& kin = calls[1 + 2 * n];
    ASSERT_EQ(kin.call, Call::Kin) << "trial " << n + 1;
    ASSERT_EQ(kin.b, expected.q2[n]) << "Q2 of trial " << n + 1;
    ASSERT_EQ(calls[2 + 2 * n].call, Call::GetSigma) << "trial " << n + 1;
  }
  EXPECT_TRUE(fileEmptyAtConstruction) << "the file is opened and truncated before the model exists";
  EXPECT_EQ(linesAtDestruction, 20000u);

  // The event file: one line per accepted trial, in order.
  const std::string events = readFile(path);
  EXPECT_EQ(splitLines(events).size(), 20000u);
  EXPECT_TRUE(events == expected.events) << "the event file differs from the replay";
}

// A radiative run, replayed from the sequence: trial n takes eight draws, the
// five Born draws in the vertex box, u1, u3 and the acceptance draw against
// the radiative ceiling, also when its vertex is unphysical or has no t
// range (then no model call and weight 0); a physical trial calls Kin with
// its vertex energy E^ = z1 E. The events are the observed final states with
// the drawn 1 - z1 and 1 - z3 as columns 16 and 17; the record holds the
// largest sigma_RC / ceiling of the trials.
TEST_F(RunGeneratorTest, RadiativeRunFollowsItsDrawSequence) {
  RunSettings settings;
  settings.radiative = true;
  settings.eventsWanted = 2000;
  const RunSettings box = vertexBoxSettings(settings);
  // The scripted model has no vacuum polarisation: V = 1.
  const double ceiling = radiativeCeiling(settings, 1.0);
  EXPECT_GT(ceiling, settings.sigmaCeiling);

  TRandom random(kRandomSeed);
  std::string events;
  std::vector<double> vertexEnergies;  // of the physical trials, in order
  std::int64_t trials = 0, accepted = 0, unphysical = 0;
  double largest = 0.0;  // sigma_RC
  while (accepted < settings.eventsWanted) {
    TrialKinematics k = drawKinematics(box, random);
    const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
    const double draw = random.Uniform(0.0, ceiling);
    const radiative::CollinearTrial c =
        radiative::collinearTrial(u1, u3, k.Q2, k.nu, settings.beamEnergy, settings.omegaMin);
    const bool physical = c.physical && k.tLow < k.tHigh;
    double sigma = 0.0;
    if (physical) {
      vertexEnergies.push_back(c.vertexBeamEnergy);
      sigma = scriptedModel::defaultSigma(k.xB, k.Q2, k.t) * c.factor();
      largest = std::max(largest, sigma);
    } else {
      ++unphysical;
    }
    ++trials;
    if (sigma > draw) {
      ++accepted;
      completeKinematics(box, k, c.vertexBeamEnergy);
      const RadiativeFinalState f = buildRadiativeFinalState(k, c, settings.beamEnergy);
      std::ostringstream line;
      line << k.xB << ' ' << k.Q2 << ' ' << k.t << ' ' << k.phiHadron << ' ' << k.phiBeam;
      for (const TLorentzVector* p : {&f.observed.electron, &f.observed.photon, &f.observed.proton})
        line << ' ' << p->X() << ' ' << p->Y() << ' ' << p->Z();
      line << ' ' << k.volume << ' ' << c.oneMinusZ1 << ' ' << c.oneMinusZ3 << '\n';
      events += line.str();
    }
  }
  EXPECT_GT(unphysical, 0);

  std::ostringstream out;
  const auto path = dir / kEventFileName;
  const RunSummary run = runAt(out, path, {}, nullptr, settings);
  EXPECT_EQ(run.trialCount, trials);
  EXPECT_EQ(run.acceptedCount, accepted);
  ASSERT_TRUE(run.radiative);
  EXPECT_EQ(run.radiative->unphysicalTrials, unphysical);
  EXPECT_EQ(run.radiative->ceiling, ceiling);
  EXPECT_DOUBLE_EQ(run.radiative->largestCeilingRatio, largest / ceiling);
  EXPECT_TRUE(readFile(path) == events) << "the event file differs from the replay";
  std::vector<double> called;
  for (const auto& call : scriptedModel::calls)
    if (call.call == Call::Kin) called.push_back(call.d);
  EXPECT_EQ(called, vertexEnergies);
}

TEST_F(RunGeneratorTest, TwoRunsAreIdentical) {
  ScratchDir other;
  std::ostringstream out1, out2;
  runAt(out1, dir / kEventFileName);
  // Both runs share the process with no reset between them, so state carried over from the first
  // would show.
  runAt(out2, other / kEventFileName);
  EXPECT_EQ(out1.str(), out2.str());
  EXPECT_TRUE(readFile(dir / kEventFileName) == readFile(other / kEventFileName));
}

TEST_F(RunGeneratorTest, EventFileFailuresStopTheRun) {
  const struct {
    const char* name;
    void (*prepare)(const std::filesystem::path&);
    int error;
    bool modelBuilt;
  } cases[] = {
      {"cannot be created", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, EISDIR,
       false},
      {"device full", nullptr, ENOSPC, true},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    scriptedModel::reset();
    const auto path = c.prepare ? scratch / kEventFileName : std::filesystem::path("/dev/full");
    if (c.prepare) c.prepare(path);
    std::ostringstream out;
    try {
      runAt(out, path);
      ADD_FAILURE() << c.name << ": the run went on";
    } catch (const EventFileError& e) {
      EXPECT_NE(std::string(e.what()).find(std::strerror(c.error)), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(out.str(), "") << c.name << ": stopped at the first line, before any progress line";
    if (c.modelBuilt) {
      ASSERT_FALSE(scriptedModel::calls.empty()) << c.name;
      EXPECT_EQ(scriptedModel::calls.back().call, Call::Destroy) << c.name << ": the model is released";
    } else {
      EXPECT_TRUE(scriptedModel::calls.empty()) << c.name << ": no model before the file is open";
    }
  }
}

// A stream that raises a flag at its first progress line, as a signal would.
class FlagAtFirstLine : public std::stringbuf {
public:
  explicit FlagAtFirstLine(volatile std::sig_atomic_t& flag) : fFlag(flag) {}

protected:
  int sync() override {
    fFlag = 2;
    return 0;
  }

private:
  volatile std::sig_atomic_t& fFlag;
};

TEST_F(RunGeneratorTest, AStopEndsTheRunAtTheTrialOfItsLastEvent) {
  volatile std::sig_atomic_t stop = 0;
  FlagAtFirstLine buffer(stop);
  std::ostream out(&buffer);
  RunControl control;
  control.stop = &stop;
  RunEnd end = RunEnd::kCompleted;
  const RunSummary run = runAt(out, dir / kEventFileName, control, &end);
  const Replay expected = replayRun();
  EXPECT_EQ(end, RunEnd::kInterrupted);
  // The flag rose with the line of event 1000, which gives the trials before it.
  const std::string firstLine = splitLines(expected.out).front();
  const long long trialsBefore = std::stoll(firstLine.substr(firstLine.rfind(' ') + 1));
  EXPECT_EQ(run.acceptedCount, 1000);
  EXPECT_EQ(run.trialCount, trialsBefore + 1) << "up to and including the last event's trial";
  EXPECT_EQ(run.eventLines, 1000);
  const std::string events = readFile(dir / kEventFileName);
  EXPECT_TRUE(events == expected.events.substr(0, events.size()));
  EXPECT_EQ(splitLines(events).size(), 1000u);
  EXPECT_LE(run.aboveCeilingCount, expected.above);
}

TEST_F(RunGeneratorTest, ARunThatCannotFinishStopsWithItsReasonUnlessTheLimitIsLifted) {
  const struct {
    const char* name;
    double ceiling;                  // [nb/GeV^4]
    std::int64_t trialsWithoutEvent;
    double finishTime;               // [s]
    const char* message;             // part of what()
  } cases[] = {
      {"no event under an absurd ceiling", 1e308, 1000, kFinishTimeLimit,
       "no event accepted in 1000 trials: the ceiling 1e+308 nb/GeV^4 lies far above the largest cross-section seen, "},
      {"more time to go than allowed", 20, kTrialsWithoutEventLimit, 0, "beyond the limit of 0 h; the ceiling 20 "},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    RunSettings settings;
    settings.sigmaCeiling = c.ceiling;
    settings.eventsWanted = 1'000'000;
    RunControl control;
    control.trialsWithoutEventLimit = c.trialsWithoutEvent;
    control.finishTimeLimit = c.finishTime;
    control.finishEstimateAfter = 0;
    std::ostringstream out;
    try {
      runAt(out, scratch / kEventFileName, control, nullptr, settings);
      ADD_FAILURE() << c.name << ": the run went on";
    } catch (const RunCannotFinishError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("--no-time-limit"), std::string::npos) << c.name << ": " << e.what();
    }
    // Lifted, the same run goes on to its events.
    settings.eventsWanted = 2000;
    settings.sigmaCeiling = 20;
    control.timeLimit = false;
    control.trialsWithoutEventLimit = 1;
    const RunSummary run = runAt(out, scratch / "lifted.out", control, nullptr, settings);
    EXPECT_EQ(run.acceptedCount, 2000) << c.name;
  }
}

TEST_F(RunGeneratorTest, ARootLcgRunStopsBeforeItsGeneratorRepeatsItself) {
  RunControl control;
  control.randomCycle = 60'000;  // 10^4 trials of six draws
  std::ostringstream out;
  RunSummary run;
  try {
    run = runAt(out, dir / kEventFileName, control);
    ADD_FAILURE() << "the run went on";
  } catch (const RandomCycleError& e) {
    EXPECT_NE(std::string(e.what()).find("would repeat the run's own events"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("philox"), std::string::npos) << e.what();
  }
  // Every trial drew six numbers, and the last one that fitted was made.
  const std::string events = readFile(dir / kEventFileName);
  const Replay expected = replayRun();
  EXPECT_TRUE(events == expected.events.substr(0, events.size()));
  EXPECT_FALSE(events.empty());
}

}  // namespace
