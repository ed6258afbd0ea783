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

#include "EventReader.h"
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

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `command` in `dir` with the test build's programs.
Outcome run(const fs::path& dir, const std::string& command, const std::string& dvcsgen = DVCSGEN_PATH) {
  const std::string out = dir.string() + ".stdout";
  const std::string err = dir.string() + ".stderr";
  const std::string line = "cd '" + dir.string() + "' && export DVCSGEN='" + dvcsgen + "' DVCSTOOL='" DVCSTOOL_PATH
                           "' && { " + command + "; } >'" + out + "' 2>'" + err + "'";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

fs::path freshDirectory(const std::string& name) {
  const auto dir = fs::temp_directory_path() / ("dvcs_merged_runs_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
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
    dir_ = new fs::path(freshDirectory("sample"));
    merge_ = new Outcome(run(*dir_, scripts() + "/dvcs-local " + std::to_string(kEvents) + " " +
                                        std::to_string(kJobs) + " " + std::to_string(kBaseSeed) + " merged"));
    single_ = new Outcome(run(*dir_, "\"$DVCSGEN\" --seed " + std::to_string(kSingleSeed) + " --events " +
                                         std::to_string(kEvents) + " -o single.out && \"$DVCSTOOL\" weights single.out "
                                         "-o single.weights"));
  }
  static void TearDownTestSuite() {
    delete merge_;
    delete single_;
    delete dir_;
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
  static fs::path* dir_;
  static Outcome* merge_;
  static Outcome* single_;
};
fs::path* MergedRuns::dir_ = nullptr;
Outcome* MergedRuns::merge_ = nullptr;
Outcome* MergedRuns::single_ = nullptr;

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
      runs[k] = dvcsio::readEventFile((*dir_ / file).string());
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
    const std::string record = slurp(file + ".json");
    trials += std::stoll(record.substr(record.find("\"trials\": ") + 10));
  }
  EXPECT_EQ(header["trials"].at(0), static_cast<double>(trials));
}

TEST_F(MergedRuns, HepMC3WeightsSumToItsCrossSection) {
  ASSERT_EQ(merge_->status, 0) << merge_->err;
  std::string files;
  for (const auto& file : eventFiles()) files += " '" + file + "'";
  const Outcome r = run(*dir_, "\"$DVCSTOOL\" hepmc3" + files + " -o merged.hepmc3");
  ASSERT_EQ(r.status, 0) << r.err;
  HepMC3::ReaderAscii reader((*dir_ / "merged.hepmc3").string());
  double wPhiFiducial = 0, w = 0, crossSection = 0;
  long attempted = 0, accepted = 0;
  int events = 0;
  for (;;) {
    HepMC3::GenEvent event;
    reader.read_event(event);
    if (reader.failed()) break;
    ASSERT_EQ(event.event_number(), ++events);
    const auto cs = event.cross_section();
    ASSERT_TRUE(cs);
    crossSection = cs->xsec(0);
    attempted = cs->get_attempted_events();
    accepted = cs->get_accepted_events();
    w += event.weight("w");
    for (const auto& p : event.particles()) {
      if (p->pid() != 22) continue;
      const auto& m = p->momentum();
      if (std::atan2(std::hypot(m.px(), m.py()), m.pz()) >= kFiducialAngle) wPhiFiducial += event.weight("w_phi");
    }
  }
  EXPECT_EQ(events, kEvents);
  EXPECT_EQ(accepted, kEvents);
  const std::string weights = slurp(*dir_ / "merged" / "sample.weights");
  EXPECT_EQ(attempted, std::stol(weights.substr(weights.find("# trials ") + 9)));
  EXPECT_NEAR(wPhiFiducial, crossSection, crossSection * kHepMC3Rounding);
  EXPECT_NEAR(wPhiFiducial, printedFiducial(r.out).first * kPbPerNb, wPhiFiducial * kHepMC3Rounding);
  const double whole = std::stod(weights.substr(weights.find("# sigma_whole_nb ") + 17));
  EXPECT_NEAR(w, whole * kPbPerNb, w * kHepMC3Rounding);
}

TEST(MergedRunsCommand, MergeOfOneJobIsThatRunsOwnExport) {
  const auto dir = freshDirectory("one_job");
  const Outcome merge = run(dir, scripts() + "/dvcs-local 500 1 5 " + dir.string() + "/one");
  ASSERT_EQ(merge.status, 0) << merge.err;
  const std::string file = (dir / "one" / "job_0000" / "events.out").string();
  const Outcome own = run(dir, "\"$DVCSTOOL\" weights '" + file + "' -o own.weights");
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(slurp(dir / "one" / "sample.weights"), slurp(dir / "own.weights"));
}

TEST(MergedRunsCommand, AFailedJobStopsTheCommandWithOneMessageNamingItAndItsLog) {
  const auto dir = freshDirectory("failure");
  // A generator that fails in the job of seed 12, and takes its time in the others.
  const fs::path failing = dir / "failing-dvcsgen";
  std::ofstream(failing) << "#!/bin/sh\ncase \" $* \" in *\" --seed 12 \"*) echo 'dvcsgen: injected failure' >&2; "
                            "exit 1;; esac\nsleep 2\nexec '" DVCSGEN_PATH "' \"$@\"\n";
  fs::permissions(failing, fs::perms::owner_all);
  const Outcome r = run(dir, scripts() + "/dvcs-local 400 4 10 out", failing.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dvcs-local: job 2 (seed 12) failed with exit status 1, the other jobs were stopped; its log "
                   "out/job_0002/dvcsgen.log ends: dvcsgen: injected failure\n");
  EXPECT_FALSE(fs::exists(dir / "out" / "sample.weights"));

  const Outcome usage = run(dir, scripts() + "/dvcs-local 3 4 1 out");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "dvcs-local: 3 events cannot be shared by 4 jobs (one event per job at least)\n");
}

}  // namespace
