// Real runs of the generator merged by the one-machine command
// (scripts/dvcs-local): the merged cross-section against one long run, the
// outputs' weights against the cross-sections they carry, and the command's
// progress and failure.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/ReaderAscii.h>

#include "EventFixture.h"
#include "EventReader.h"
#include "TestSupport.h"
#include "Weights.h"

namespace {

namespace fs = std::filesystem;

// Runs of the statistical comparison: 8 jobs of 2000 events against one run
// of 16000, seeds apart.
constexpr int kJobs = 8;
constexpr int kEvents = 16000;
constexpr int kBaseSeed = 1;
constexpr int kSingleSeed = 1001;
// Two independent estimates of one cross-section differ by less than 3.29
// combined standard deviations with probability 0.999 (Gaussian errors: the
// fiducial weights are bounded, and each estimate sums 10^4 of them).
constexpr double kAllowedDeviations = 3.29;
// Relative rounding of the sums of printed weights: each weight and each
// printed cross-section %.10g (5e-10); HepMC3's cross-section %.8e (5e-9).
constexpr double kWeightsRounding = 2e-9;
constexpr double kHepMC3Rounding = 1e-8;
constexpr double kPbPerNb = 1000.0;
// dvcstool's default fiducial region: the photon at least 5 degrees from the beam [rad].
constexpr double kFiducialAngle = 5.0 * std::numbers::pi / 180.0;

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::ScratchDir;

// Runs `command` in `dir` with the test build's programs.
ProgramResult run(const fs::path& dir, const std::string& command, const std::string& dvcsgen = DVCSGEN_PATH) {
  return testsupport::runShell("export DVCSGEN=" + testsupport::shellQuote(dvcsgen) +
                                   " DVCSTOOL=" + testsupport::shellQuote(DVCSTOOL_PATH) + " && " + command,
                               dir);
}

// The fiducial cross-section and its error printed by dvcstool [nb]: the
// line after "fiducial cross-section", "  <value> +- <error> nb".
std::pair<double, double> printedFiducial(const std::string& summary) {
  const auto at = summary.find("fiducial cross-section");
  if (at == std::string::npos) throw std::runtime_error("no fiducial cross-section in: " + summary);
  std::istringstream line(summary.substr(summary.find('\n', at) + 1));
  double value = 0, error = 0;
  std::string plusMinus;
  if (!(line >> value >> plusMinus >> error) || plusMinus != "+-") throw std::runtime_error("unreadable: " + summary);
  return {value, error};
}

std::string scripts() { return std::string(SCRIPTS_DIR); }

class MergedRuns : public testing::Test {
protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir("merged-runs");
    dir_ = new fs::path(scratch_->path());
    merge_ = new ProgramResult(run(*dir_, scripts() + "/dvcs-local " + std::to_string(kEvents) + " " +
                                        std::to_string(kJobs) + " " + std::to_string(kBaseSeed) + " merged"));
    single_ = new ProgramResult(run(*dir_, "\"$DVCSGEN\" --seed " + std::to_string(kSingleSeed) + " --events " +
                                         std::to_string(kEvents) + " -o single.out && \"$DVCSTOOL\" weights single.out "
                                         "-o single.weights"));
  }
  static void TearDownTestSuite() {
    delete merge_;
    delete single_;
    delete dir_;
    delete scratch_;
  }
  static std::vector<std::string> eventFiles() {
    std::vector<std::string> files;
    for (int k = 0; k < kJobs; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "merged/job_%04d/events.out", k);
      files.push_back((*dir_ / name).string());
    }
    return files;
  }
  static ScratchDir* scratch_;
  static fs::path* dir_;
  static ProgramResult* merge_;
  static ProgramResult* single_;
};
ScratchDir* MergedRuns::scratch_ = nullptr;
fs::path* MergedRuns::dir_ = nullptr;
ProgramResult* MergedRuns::merge_ = nullptr;
ProgramResult* MergedRuns::single_ = nullptr;

TEST_F(MergedRuns, EightRunsGiveTheCrossSectionOfOneRunOfAllTheirEvents) {
  ASSERT_EQ(merge_->status, 0) << merge_->err;
  ASSERT_EQ(single_->status, 0) << single_->err;
  const auto [merged, mergedError] = printedFiducial(merge_->out);
  const auto [single, singleError] = printedFiducial(single_->out);
  const double combined = std::hypot(mergedError, singleError);
  EXPECT_LT(std::abs(merged - single), kAllowedDeviations * combined)
      << "merged " << merged << " +- " << mergedError << ", single run " << single << " +- " << singleError;
  // The errors of samples of one size: equal to the spread of the errors of
  // the fiducial weights, some per cent (not a statistical bound, a sanity
  // one: an error of one run's trials would be sqrt(8) times larger).
  EXPECT_NEAR(mergedError / singleError, 1.0, 0.25);
  EXPECT_NE(merge_->out.find("events:        16000 in 8 event files"), std::string::npos) << merge_->out;
}

TEST_F(MergedRuns, ProgressShowsEachJobAsItFinishes) {
  ASSERT_EQ(merge_->status, 0) << merge_->err;
  for (int done = 1; done <= kJobs; ++done) {
    const std::string text = ": " + std::to_string(done) + " of 8 jobs done\n";
    EXPECT_NE(merge_->out.find(text), std::string::npos) << text << " in " << merge_->out;
  }
  for (int k = 0; k < kJobs; ++k) {
    const std::string text = "finished job " + std::to_string(k) + " (seed " + std::to_string(kBaseSeed + k) +
                             ", 2000 events)";
    EXPECT_NE(merge_->out.find(text), std::string::npos) << text;
  }
}

TEST_F(MergedRuns, WeightsFileSumsToItsCrossSectionsAndNamesEachSource) {
  ASSERT_EQ(merge_->status, 0) << merge_->err;
  std::ifstream in(*dir_ / "merged" / "sample.weights");
  std::map<long long, std::vector<dvcsio::EventRecord>> runs;  // event files by run number
  std::map<std::string, std::vector<double>> header;
  double whole = 0, fiducial = 0;
  long long expected = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    if (line.rfind("# run ", 0) == 0) {
      std::string hash, key, generator, seed, file;
      long long k = 0, trials = 0, events = 0;
      fields >> hash >> key >> k >> trials >> events >> generator >> seed >> file;
      EXPECT_EQ(seed, std::to_string(kBaseSeed + k - 1)) << line;
      runs[k] = dvcsio::readEventFile((*dir_ / file).string(), fixture::kBounds);
      EXPECT_EQ(static_cast<long long>(runs[k].size()), events) << line;
    } else if (line.rfind("# ", 0) == 0) {
      std::string hash, key;
      fields >> hash >> key;
      for (double v; fields >> v;) header[key].push_back(v);
    } else {
      long long number = 0, k = 0, at = 0;
      double w = 0, wPhi = 0;
      ASSERT_TRUE(fields >> number >> w >> wPhi >> k >> at) << line;
      ASSERT_EQ(number, ++expected);
      ASSERT_TRUE(runs.count(k) && at >= 1 && at <= static_cast<long long>(runs[k].size())) << line;
      whole += w;
      // The source line says where the photon went: inside the fiducial region or not.
      if (dvcsio::photonAngleToBeam(runs[k][at - 1]) >= kFiducialAngle) fiducial += wPhi;
    }
  }
  EXPECT_EQ(expected, kEvents);
  EXPECT_EQ(runs.size(), static_cast<std::size_t>(kJobs));
  ASSERT_EQ(header["sigma_whole_nb"].size(), 2u);
  ASSERT_EQ(header["sigma_fiducial_nb"].size(), 2u);
  EXPECT_NEAR(whole, header["sigma_whole_nb"][0], whole * kWeightsRounding);
  EXPECT_NEAR(fiducial, header["sigma_fiducial_nb"][0], fiducial * kWeightsRounding);
  EXPECT_NEAR(fiducial, printedFiducial(merge_->out).first, fiducial * kWeightsRounding);
  long long trials = 0;
  for (const auto& file : eventFiles()) {
    const std::string record = readFile(file + ".json");
    trials += std::stoll(record.substr(record.find("\"trials\": ") + 10));
  }
  EXPECT_EQ(header["trials"].at(0), static_cast<double>(trials));
}

// Read back with HepMC3's own reader: per named weight, the cross-section
// the file gives is what that weight sums to over its events, by default
// those inside the fiducial region and with --all-events all of them.
TEST_F(MergedRuns, HepMC3WeightsSumToItsCrossSection) {
  ASSERT_EQ(merge_->status, 0) << merge_->err;
  std::string files;
  for (const auto& file : eventFiles()) files += " '" + file + "'";
  const std::string weights = readFile(*dir_ / "merged" / "sample.weights");
  const auto headerValue = [&](const std::string& key) {
    return std::stod(weights.substr(weights.find("# " + key + " ") + key.size() + 3));
  };
  const struct {
    const char* options;
    bool all;
  } exports[] = {{"", false}, {" --all-events", true}};
  for (const auto& x : exports) {
    const ProgramResult r = run(*dir_, std::string("\"$DVCSTOOL\" hepmc3") + x.options + files + " -o merged.hepmc3");
    ASSERT_EQ(r.status, 0) << x.options << ": " << r.err;
    HepMC3::ReaderAscii reader((*dir_ / "merged.hepmc3").string());
    double wPhi = 0, wPhiFiducial = 0, w = 0;
    std::shared_ptr<HepMC3::GenCrossSection> cs;
    long long events = 0, outside = 0;
    int lastNumber = 0;
    for (;;) {
      HepMC3::GenEvent event;
      reader.read_event(event);
      if (reader.failed()) break;
      // Numbered in the merged sample: consecutive when all events are written.
      ASSERT_GT(event.event_number(), lastNumber) << x.options;
      if (x.all) {
        ASSERT_EQ(event.event_number(), lastNumber + 1);
      }
      lastNumber = event.event_number();
      ++events;
      cs = event.cross_section();
      ASSERT_TRUE(cs);
      wPhi += event.weight("w_phi");
      w += event.weight("w");
      for (const auto& p : event.particles()) {
        if (p->pid() != 22) continue;
        const auto& m = p->momentum();
        if (std::atan2(std::hypot(m.px(), m.py()), m.pz()) >= kFiducialAngle) wPhiFiducial += event.weight("w_phi");
        else ++outside;
      }
    }
    ASSERT_TRUE(cs) << x.options << ": no events read";
    EXPECT_EQ(events, x.all ? kEvents : static_cast<long long>(headerValue("fiducial_events"))) << x.options;
    EXPECT_EQ(outside, x.all ? kEvents - static_cast<long long>(headerValue("fiducial_events")) : 0) << x.options;
    EXPECT_EQ(cs->get_accepted_events(), events) << x.options;
    EXPECT_EQ(cs->get_attempted_events(), static_cast<long>(headerValue("trials"))) << x.options;
    // By index, in the order of the weight names (w_phi, w): the reader's
    // cross-section does not know the names.
    EXPECT_NEAR(wPhi, cs->xsec(0), wPhi * kHepMC3Rounding) << x.options;
    EXPECT_NEAR(w, cs->xsec(1), w * kHepMC3Rounding) << x.options;
    // The fiducial w_phi is the printed cross-section, in either file.
    EXPECT_NEAR(wPhiFiducial, printedFiducial(r.out).first * kPbPerNb, wPhiFiducial * kHepMC3Rounding) << x.options;
    if (x.all) {
      EXPECT_NEAR(w, headerValue("sigma_whole_nb") * kPbPerNb, w * kHepMC3Rounding);
    }
  }
}

TEST(MergedRunsCommand, MergeOfOneJobIsThatRunsOwnExport) {
  const ScratchDir scratch("merged-one-job");
  const fs::path& dir = scratch.path();
  const ProgramResult merge = run(dir, scripts() + "/dvcs-local 500 1 5 " + dir.string() + "/one");
  ASSERT_EQ(merge.status, 0) << merge.err;
  const std::string file = (dir / "one" / "job_0000" / "events.out").string();
  const ProgramResult own = run(dir, "\"$DVCSTOOL\" weights '" + file + "' -o own.weights");
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(readFile(dir / "one" / "sample.weights"), readFile(dir / "own.weights"));
}

TEST(MergedRunsCommand, AFailedJobStopsTheCommandWithOneMessageNamingItAndItsLog) {
  const ScratchDir scratch("merged-failure");
  const fs::path& dir = scratch.path();
  // A generator that fails in the job of seed 12, and takes its time in the others.
  const fs::path failing = dir / "failing-dvcsgen";
  std::ofstream(failing) << "#!/bin/sh\ncase \" $* \" in *\" --seed 12 \"*) echo 'dvcsgen: injected failure' >&2; "
                            "exit 1;; esac\nsleep 2\nexec '" DVCSGEN_PATH "' \"$@\"\n";
  fs::permissions(failing, fs::perms::owner_all);
  const ProgramResult r = run(dir, scripts() + "/dvcs-local 400 4 10 out", failing.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dvcs-local: job 2 (seed 12) failed with exit status 1, the other jobs were stopped; its log "
                   "out/job_0002/dvcsgen.log ends: dvcsgen: injected failure\n");
  EXPECT_FALSE(fs::exists(dir / "out" / "sample.weights"));

  const ProgramResult usage = run(dir, scripts() + "/dvcs-local 3 4 1 out");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "dvcs-local: 3 events cannot be shared by 4 jobs (one event per job at least)\n");
}

}  // namespace
