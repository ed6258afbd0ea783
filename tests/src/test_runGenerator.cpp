#include "CrossSectionGate.h"
#include "Defaults.h"
#include "TestSupport.h"
#include "ScriptedModel.h"
#include "TRandom.h"
#include "runGenerator.h"

#include <gtest/gtest.h>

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

// Whether this process holds a file descriptor open on `path`.
bool isOpenHere(const std::filesystem::path& path) {
  const auto target = std::filesystem::weakly_canonical(path);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == target) return true;
  }
  return false;
}

// The run worked out from the generator's sequence through the whole-record
// sampler: trial n takes draws 6n-5 .. 6n, the verdict is the default script
// against the sixth, and each event line is what a default-formatted stream
// writes for the trial's record and final state.
struct Replay {
  std::string out;     // expected standard output
  std::string events;  // expected event file
  std::vector<double> q2;  // Q2 of every trial
  std::int64_t trials = 0, above = 0, nan = 0;
};
Replay replayRun() {
  Replay r;
  TRandom random(kRandomSeed);
  std::int64_t accepted = 0;
  while (accepted < 20000) {
    const TrialKinematics k = sampleKinematics(kSettings, random);
    const double draw = random.Uniform(0.0, 20.0);
    const double sigma = scriptedModel::defaultSigma(k.xB, k.Q2, k.t);
    r.q2.push_back(k.Q2);
    r.above += sigma > 20.0;
    r.nan += std::isnan(sigma);
    if (sigma > draw) {
      ++accepted;
      const FinalState f = buildFinalState(k);
      std::ostringstream line;
      line << k.xB << ' ' << k.Q2 << ' ' << k.t << ' ' << k.phiHadron << ' ' << k.phiBeam;
      for (const TLorentzVector* p : {&f.electron, &f.photon, &f.proton})
        line << ' ' << p->X() << ' ' << p->Y() << ' ' << p->Z();
      line << ' ' << k.volume << '\n';
      r.events += line.str();
      if (accepted % 1000 == 0) r.out += " i: " + std::to_string(accepted) + " N: " + std::to_string(r.trials) + "\n";
    }
    ++r.trials;
  }
  return r;
}

// runGenerator with the default settings but the event file at `path`.
RunSummary runAt(std::ostream& out, const std::filesystem::path& path) {
  RunSettings settings;
  settings.eventFile = path.string();
  RunSummary summary;
  runGenerator(settings, out, summary);
  return summary;
}

class RunGeneratorTest : public ::testing::Test {
protected:
  void SetUp() override { scriptedModel::reset(); }
  void TearDown() override { scriptedModel::reset(); }
  ScratchDir dir;
};

TEST_F(RunGeneratorTest, CompleteRunFollowsTheDrawSequence) {
  const auto path = dir / kEventFileName;
  { std::ofstream(path) << "an older run\n"; }
  bool fileEmptyAtConstruction = false, fileClosedAtDestruction = false;
  std::size_t linesAtDestruction = 0;
  scriptedModel::onConstruct = [&] { fileEmptyAtConstruction = readFile(path).empty(); };
  scriptedModel::onDestroy = [&] {
    fileClosedAtDestruction = !isOpenHere(path);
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
  EXPECT_TRUE(fileClosedAtDestruction) << "the file is closed before the model goes";
  EXPECT_EQ(linesAtDestruction, 20000u);

  // The event file: one line per accepted trial, in order.
  const std::string events = readFile(path);
  EXPECT_EQ(splitLines(events).size(), 20000u);
  EXPECT_TRUE(events == expected.events) << "the event file differs from the replay";
}

TEST_F(RunGeneratorTest, TwoRunsAreIdentical) {
  ScratchDir other;
  std::ostringstream out1, out2;
  runAt(out1, dir / kEventFileName);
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
      {"device full", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); }, ENOSPC,
       true},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    scriptedModel::reset();
    const auto path = scratch / kEventFileName;
    c.prepare(path);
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

}  // namespace
