// The tool as a user meets it: exit status, messages, and what it leaves on disk.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <filesystem>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "Checksum.h"
#include "EventFixture.h"
#include "RunInfo.h"
#include "TOstrel.h"
#include "TestSupport.h"
#include "Weights.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::ScratchDir;

// Runs dvcstool with `args` (shell words) in `dir`.
ProgramResult run(const fs::path& dir, const std::string& args) {
  // Only the program path is quoted. `args` reaches the shell as written, so tests can pass
  // redirections such as `>&-` or a `$(printf ...)`, and must do their own quoting of anything the
  // shell would split or expand.
  return testsupport::runShell(testsupport::shellQuote(DVCSTOOL_PATH) + " " + args, dir);
}

// A directory with the fixture events, a finished run's record and its log.
struct SampleDirectory {
  // The default initializer creates the directory before the constructor body runs, so the files
  // written there have a place to go.
  ScratchDir dir{"cli"};
  SampleDirectory() {
    const std::string events = fixture::text(fixture::standardSpecs());
    testsupport::writeFile(dir / "eventravu_Vindle.out", events);
    // The record is made from the same text that is written as the event file. If the two drift
    // apart, the tool refuses the record because its line and byte counts no longer match.
    testsupport::writeFile(dir / "eventravu_Vindle.out.json", fixture::runRecord(events, 40));
    // The log holds two trial counts, 3 and then 40. The tests expect the results of 40, so a
    // reader that stopped at the first `N:` would be caught: 3 trials are fewer than the 4 events.
    testsupport::writeFile(dir / "dvcsgen.log", " i: 1 N: 3\n N: 40\n");
  }
  const fs::path& path() const { return dir.path(); }
};

TEST(DvcstoolCli, WeightsFileAndSummary) {
  const SampleDirectory sample;
  const fs::path& dir = sample.path();
  const ProgramResult r = run(dir, "weights");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("fiducial cross-section"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NOT a physical total"), std::string::npos) << r.out;
  // The record's own above-ceiling count, not a recount.
  EXPECT_NE(r.out.find("above ceiling: 1 events where the model exceeds 20 nb/GeV^4\n"), std::string::npos) << r.out;

  const auto events = dvcsio::readEventFile((dir / "eventravu_Vindle.out").string(), fixture::kBounds);
  const auto weighted = dvcsio::weighSample(events, 40, {}, "x");
  std::istringstream in(readFile(dir / "eventravu_Vindle.weights"));
  std::string line;
  // The layout's own lines, then every setting but the event file under its
  // record key, then the table of runs.
  const char* keys[] = {"# dvcstool weights", "# format_version 3", "# trials 40", "# events 4",
                        "# fiducial_events 2", "# sample_events 4", "# above_ceiling 1", "# sigma_whole_nb ",
                        "# sigma_fiducial_nb ", "# weighting_min_photon_angle_deg 5",
                        "# weighting_min_photon_electron_angle_deg 5", "# weighting_beam_polarization 0",
                        "# weighting_max_missing_energy_gev null", "# weighting_max_missing_mass2_gev2 null",
                        "# beam_energy_gev 5.75", "# beam electron", "# target_mass_gev 0.938272",
                        "# events_wanted 20000", "# progress_interval 1000", "# q2_min_gev2 1", "# q2_max_gev2 4",
                        "# w2_min_gev2 4", "# edge_margin 1e-05", "# xb_min_floor 0.01", "# xb_max_cap 0.5",
                        "# t_low_floor_gev2 -1", "# t_high_cap_gev2 -0.005", "# phi_span_rad 6.2831853",
                        "# sigma_ceiling_nb_per_gev4 20", "# model full", "# d_term true", "# formulas exact",
                        "# cff_model km15", "# mode weighted", "# min_photon_angle_deg 5",
                        "# min_photon_electron_angle_deg 5", "# beam_polarization null", "# target_length_cm 0",
                        "# target_center_cm 0", "# lund_file", "# target_polarization null",
                        "# target_direction longitudinal", "# target_azimuth_deg 0", "# majorant_cells 4096",
                        "# scan_points_per_cell 36", "# majorant_margin 2", "# majorant_seed null",
                        "# majorant_file", "# radiative false",
                        "# radiative_isr true", "# radiative_fsr true", "# radiative_k_factor true",
                        "# vacuum_polarisation true", "# omega_min_gev 0.001", "# omega_max_gev 0.3",
                        "# eprime_min_gev 1", "# runs 1", "# run 1 40 4 root-lcg 65539 eventravu_Vindle.out"};
  for (const char* key : keys) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind(key, 0), 0u) << "expected '" << key << "', found '" << line << "'";
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    long long n = 0, run = 0, sourceLine = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> n >> w >> wPhi >> run >> sourceLine) << "event " << i + 1;
    EXPECT_EQ(n, static_cast<long long>(i + 1));
    EXPECT_EQ(run, 1);
    EXPECT_EQ(sourceLine, n);
    // %.10g: half a unit in the tenth digit.
    EXPECT_NEAR(w, weighted.weights[i].w, std::abs(weighted.weights[i].w) * 5e-10);
    EXPECT_NEAR(wPhi, weighted.weights[i].wPhi, std::abs(weighted.weights[i].wPhi) * 5e-10);
  }
  EXPECT_FALSE(in >> line) << "extra content";

  // The trial count from the command line or a log gives the same weights as
  // from the record; only the record knows the run's own above-ceiling count.
  const auto withoutCount = [](std::string text) {
    for (const char* key : {"# above_ceiling ", "# run 1 "}) {
      const auto at = text.find(key);
      text.erase(at, text.find('\n', at) - at);
    }
    return text;
  };
  // Those are for an event file without a record, and they say what they assume.
  fs::copy_file(dir / "eventravu_Vindle.out", dir / "bare.out");
  for (const char* args : {"weights bare.out --trials 40 -o again.weights", "weights bare.out --log dvcsgen.log -o again.weights"}) {
    const ProgramResult r = run(dir, args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(withoutCount(readFile(dir / "again.weights")), withoutCount(readFile(dir / "eventravu_Vindle.weights")))
        << args;
    EXPECT_TRUE(r.err.starts_with("dvcstool: note: no run record: the settings of the generator's run with no "
                                  "arguments are assumed: beam_energy_gev 5.75, "))
        << args << ": " << r.err;
    for (const char* setting : {"model full", "cff_model km15", "mode weighted", "sigma_ceiling_nb_per_gev4 20"})
      EXPECT_NE(r.err.find(setting), std::string::npos) << args << ": " << setting;
    // Without a record the count above the ceiling is the file's own, and says so.
    EXPECT_NE(r.out.find("nb/GeV^4 (recounted from the file's rounded kinematics)\n"), std::string::npos)
        << args << ": " << r.out;
  }
  // A note that standard error cannot take fails the run.
  EXPECT_EQ(run(dir, "weights bare.out --trials 40 -o lost.weights 2> /dev/full").status, 1);
  // With the record beside the file, they would override the run's own settings.
  for (const char* args : {"weights --trials 40 -o other.weights", "weights --log dvcsgen.log -o other.weights"}) {
    const ProgramResult r = run(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "dvcstool: eventravu_Vindle.out has its run record eventravu_Vindle.out.json beside it, which "
                     "holds the run's settings and trials: --trials and --log are for an event file without one; "
                     "leave them out\n")
        << args;
    EXPECT_FALSE(fs::exists(dir / "other.weights")) << args;
  }
}

// Each export says which events it holds and what their weights sum to; the
// fixture has two of its four events inside the fiducial region.
TEST(DvcstoolCli, ExportsWriteTheirFilesAndSayWhatTheyHold) {
  const SampleDirectory sample;
  const fs::path& dir = sample.path();
  const struct {
    const char* args;
    const char* file;
    std::size_t lines;   // lines of the written file; 0: not counted
    const char* note;
  } cases[] = {
      {"hepmc3", "eventravu_Vindle.hepmc3", 0,
       "exported:      the 2 events inside the fiducial region (of 4; --all-events for all);\n"
       "  per weight the file's cross-section is the sum of that weight over them:\n  w_phi "},
      {"hepmc3 --all-events -o all.hepmc3", "all.hepmc3", 0,
       "exported:      all 4 events;\n  per weight the file's cross-section is the sum of that weight over "
       "them:\n  w_phi "},
      {"lund", "eventravu_Vindle.lund", 2 * 4,
       "exported:      the 2 events inside the fiducial region (of 4; --all-events for all);\n"
       "  their weights w_phi sum to the fiducial cross-section, "},
      {"lund --all-events -o all.lund", "all.lund", 4 * 4,
       "exported:      all 4 events;\n  their weights w_phi sum to "},
  };
  for (const auto& c : cases) {
    const ProgramResult r = run(dir, c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_NE(r.out.find(c.note), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(std::string("written:       ") + c.file + "\n"), std::string::npos) << c.args;
    // The whole-region caveat once for the sample, once more for an export of every event.
    const bool all = std::string(c.args).find("--all-events") != std::string::npos;
    std::size_t caveats = 0;
    for (std::size_t at = r.out.find("NOT a physical total"); at != std::string::npos;
         at = r.out.find("NOT a physical total", at + 1)) {
      ++caveats;
    }
    EXPECT_EQ(caveats, all ? 2u : 1u) << c.args << ": " << r.out;
    const std::string text = readFile(dir / c.file);
    if (c.lines) {
      EXPECT_EQ(testsupport::splitLines(text).size(), c.lines) << c.args;
    }
  }
  EXPECT_EQ(readFile(dir / "eventravu_Vindle.hepmc3").rfind("HepMC::Version 3", 0), 0u);
}

// A command line the tool cannot take: status 2 and one line naming the fault,
// before any file is read.
TEST(DvcstoolCli, UsageErrorsEndInStatusTwo) {
  const struct {
    const char* args;
    std::string message; // expected part of the line after "dvcstool: "
  } cases[] = {
      {"", "a subcommand is required: weights, hepmc3 or lund"},
      {"weight", "unknown subcommand 'weight': the subcommands are weights, hepmc3 or lund"},
      {"\"$(printf 'lund\\033[31m')\"", "unknown subcommand 'lund\\x1b[31m'"},
      {"weights --trials abc", "'abc' is not a whole number"},
      {"weights --trials 1", "'1' is not in [2, "},
      {"hepmc3 --min-photon-angle 5deg", "'5deg' is not a number"},
      // No cut at all: the fiducial sum would take in the collinear peak, as dvcsgen refuses to.
      {"weights --min-photon-angle 0", "the minimum photon angle 0 deg does not lie strictly between 0 and 180 "
                                       "(with no cut, the collinear Bethe-Heitler peak along the beam is not integrable)"},
      {"lund --min-photon-angle 180", "the minimum photon angle 180 deg does not lie strictly between 0 and 180"},
      {"lund --beam-polarization 2", "'2' is not in [-1, 1]"},
      {"weights --all-events", "--all-events"},
      {"weights --bogus", "--bogus"},
      {"weights --trials 40 --log dvcsgen.log", "--trials excludes --log"},
  };
  const ScratchDir dir("cli-usage");
  for (const auto& c : cases) {
    const ProgramResult r = run(dir.path(), c.args);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.rfind("dvcstool: ", 0), 0u) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // Asking for the usage is no error.
  const ProgramResult help = run(dir.path(), "lund --help");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("--all-events"), std::string::npos) << help.out;
}

// The summary is part of the result: an output that cannot take it is a
// failure, status 1, and the file already written stays.
TEST(DvcstoolCli, FailedStandardOutputIsAnError) {
  // The two ways to fail differ in kind. `/dev/full` opens normally and refuses the data with
  // ENOSPC, possibly only when a buffer is flushed, while `>&-` starts the tool with no standard
  // output at all, so its use gives EBADF.
  const struct {
    const char* redirect;
    const char* message;
  } cases[] = {
      {">/dev/full", "dvcstool: standard output: write failed: No space left on device\n"},
      {">&-", "dvcstool: standard output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    // The help text goes through the same check as a real summary, although it involves no event
    // file.
    for (const char* args : {"weights", "lund --help"}) {
      const SampleDirectory sample;
      const ProgramResult r = run(sample.path(), std::string(args) + " " + c.redirect);
      EXPECT_EQ(r.status, 1) << args << " " << c.redirect;
      // Compares the whole of standard error, so a second message or a different wording fails.
      EXPECT_EQ(r.err, c.message) << args << " " << c.redirect;
    }
  }
}

// No case writes a run record, so the trial count has to come from `--log`; two cases leave that
// out to see what is reported then. The files are built so that the reported position is known:
// `good` has four lines, which puts an appended bad line at 5.
TEST(DvcstoolCli, BadInputsEndInOneMessageAndLeaveNoOutput) {
  const std::string good = fixture::text(fixture::standardSpecs());
  const struct {
    const char* name;
    std::string events;  // content of eventravu_Vindle.out; "-" for none
    std::string log;     // content of dvcsgen.log; "-" for none
    std::string args;
    std::string message; // expected part of the message
  } cases[] = {
      {"missing event file", "-", " N: 40\n", "weights", "eventravu_Vindle.out: cannot open: No such file"},
      {"line of 14 numbers", good + "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", " N: 40\n", "lund --log dvcsgen.log",
       "eventravu_Vindle.out:5: expected 15 numbers, found 14"},
      {"number that does not parse", "0.2 1.5 -0.3 1 2 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1,25 0.5\n",
       " N: 40\n", "hepmc3 --log dvcsgen.log", "eventravu_Vindle.out:1: column 14: '1,25' is not a number"},
      {"value beyond its range",
       good.substr(0, good.find('\n') + 1) + "0.25 -2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.31\n",
       " N: 40\n", "lund --log dvcsgen.log", "eventravu_Vindle.out:2: column 2: '-2' is not a positive Q2"},
      {"no run record, and a log beside that is not asked for", good, " N: 40\n", "weights",
       "no run record for eventravu_Vindle.out (eventravu_Vindle.out.json does not exist)"},
      {"log of an unfinished run", good, " i: 1000 N: 2000\n", "weights --log dvcsgen.log", "the run did not finish"},
      {"trial count below the events", good, " N: 3\n", "weights --log dvcsgen.log", "more than the run's 3 trials"},
      {"unwritable output", good, " N: 40\n", "lund --log dvcsgen.log -o nodir/out.lund",
       "nodir/out.lund: cannot create: No such file or directory"},
      {"missing log", good, "-", "weights --log other.log", "other.log: cannot open: No such file"},
      {"output onto the event file", good, " N: 40\n", "lund --log dvcsgen.log -o ./eventravu_Vindle.out",
       "./eventravu_Vindle.out: is the input eventravu_Vindle.out, which writing would replace"},
      {"output onto the log", good, " N: 40\n", "weights --log dvcsgen.log -o dvcsgen.log",
       "dvcsgen.log: is the input dvcsgen.log, which writing would replace"},
  };
  for (const auto& c : cases) {
    const ScratchDir scratch("cli-bad");
    const fs::path& dir = scratch.path();
    if (c.events != "-") testsupport::writeFile(dir / "eventravu_Vindle.out", c.events);
    if (c.log != "-") testsupport::writeFile(dir / "dvcsgen.log", c.log);
    // Taken after the inputs are in place, so an equal count after the run means that neither an
    // output nor a temporary file was added.
    const auto before = testsupport::entryCount(dir);
    const ProgramResult r = run(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err.rfind("dvcstool: ", 0), 0u) << c.name << ": stderr was: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": stderr was: " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": stderr was: " << r.err;
    EXPECT_EQ(testsupport::entryCount(dir), before) << c.name << ": left a file behind";
    if (c.events != "-") {
      // The entry count cannot reveal an input that was overwritten under its own name, which is
      // what the two "output onto" cases attempt. Comparing the content can.
      EXPECT_EQ(readFile(dir / "eventravu_Vindle.out"), c.events) << c.name << ": event file changed";
    }
    if (c.log != "-") {
      EXPECT_EQ(readFile(dir / "dvcsgen.log"), c.log) << c.name << ": log changed";
    }
  }
}

// A user who stops an export: the signal ends the tool as it would have, and
// the temporary files of its outputs go with it, also those of one output
// per event file written at once. The export of 40000 events (per file)
// takes long enough to be caught while it writes; the tool is signalled as
// soon as a temporary file appears.
TEST(DvcstoolCli, SignalDuringAnExportLeavesNoTemporaryFile) {
  constexpr int kCopies = 10000;                      // of the four fixture events
  constexpr auto kPoll = std::chrono::microseconds(200);
  constexpr auto kPatience = std::chrono::seconds(60);  // for the tool under the sanitizers
  const ScratchDir dir("cli-signal");
  const std::string events = fixture::text(fixture::standardSpecs());
  std::string text;
  for (int i = 0; i < kCopies; ++i) text += events;
  const long long trials = 10LL * 4 * kCopies;
  testsupport::writeFile(dir / "eventravu_Vindle.out", text);
  testsupport::writeFile(dir / "dvcsgen.log", " N: " + std::to_string(trials) + "\n");
  // Two runs of their own seeds, each with its record.
  for (const auto& [run, seed] : {std::pair{"a", "1"}, std::pair{"b", "2"}}) {
    fs::create_directories(dir / run);
    testsupport::writeFile(dir / run / "events.out", text);
    testsupport::writeFile(dir / run / "events.out.json", fixture::runRecordOfSeed(text, trials, std::stoull(seed)));
  }
  const fs::path places[] = {dir.path(), dir / "a", dir / "b"};
  const auto hasTemporary = [&] {
    for (const fs::path& place : places) {
      for (const auto& entry : fs::directory_iterator(place)) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
      }
    }
    return false;
  };
  const struct {
    std::vector<const char*> args;          // after the program's name
    std::vector<fs::path> outputs;          // none of which may exist afterwards
  } exports[] = {
      {{"lund", "--all-events", "--log", "dvcsgen.log"}, {dir / "eventravu_Vindle.lund"}},
      {{"hepmc3", "--all-events", "--per-file", "a/events.out", "b/events.out"},
       {dir / "a" / "events.hepmc3", dir / "b" / "events.hepmc3"}},
  };
  for (const auto& e : exports) {
    std::vector<char*> argv = {const_cast<char*>("dvcstool")};
    for (const char* arg : e.args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    for (int signal : {SIGTERM, SIGINT}) {
      const std::string label = std::string(e.args.front()) + " " + e.args[2] + ", " + strsignal(signal);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // As from a terminal: the signal at its default, output to nowhere.
        std::signal(signal, SIG_DFL);
        if (chdir(dir.path().c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(127);
        execv(DVCSTOOL_PATH, argv.data());
        _exit(127);
      }
      bool signalled = false;
      bool reaped = false;
      int status = 0;
      for (const auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
        if (hasTemporary()) {
          kill(pid, signal);
          signalled = true;
          break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
          reaped = true;
          break;
        }
        std::this_thread::sleep_for(kPoll);
      }
      if (!reaped) {
        if (!signalled) kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
      }
      ASSERT_TRUE(signalled) << label << ": the export ended before its temporary file was seen";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << label << ": status " << status;
      EXPECT_FALSE(hasTemporary()) << label << ": a temporary file was left";
      for (const fs::path& output : e.outputs) EXPECT_FALSE(fs::exists(output)) << label << ": " << output;
    }
  }
}

TEST(DvcstoolCli, RefusesARecordThatDoesNotVouchForTheEventFile) {
  const std::string events = fixture::text(fixture::standardSpecs());
  // The first three lines of the file: a run cut short, or a file cut after the run.
  const std::string firstLines = events.substr(0, events.find('\n', events.find('\n', events.find('\n') + 1) + 1) + 1);
  const struct {
    const char* name;
    std::string events;
    std::string record;
    std::string message;
  } cases[] = {
      {"a killed run's record", events, fixture::runRecord(events, 40, dvcsgen::RunState::kRunning),
       "the run is 'running', not completed (still running, or killed: a killed run's record holds no trial count, "
       "so its events are no sample; a run stopped by SIGINT, SIGTERM or SIGHUP records one)"},
      {"a failed run's record", events, fixture::runRecord(events, 40, dvcsgen::RunState::kFailed),
       "the run is 'failed', not completed (the fixture says so)"},
      {"a partial sample beside a stale record", firstLines, fixture::runRecord(events, 40),
       "eventravu_Vindle.out: changed after the run, or not the file of its record eventravu_Vindle.out.json: "
       "it has 3 lines where the record has 4"},
      {"an event file changed in place", events, [&] {
         auto c = fixture::recordContent(events, 40);
         c.summary->eventBytes = 7;
         return dvcsgen::recordText(c);
       }(),
       "it has " + std::to_string(events.size()) + " bytes where the record has 7"},
      {"not JSON", events, "N: 40\n", "eventravu_Vindle.out.json: not a run record (not JSON"},
      {"another program's JSON", events, "{\"format\": \"something else\"}", "not a dvcsgen run record"},
      {"a record of an earlier layout, without a checksum of its events", events,
       "{\"format\": \"dvcsgen run record\", \"format_version\": 2}",
       "run record layout 2, this program reads 5 (older records lack what it needs"},
      {"a record without its counts", events,
       dvcsgen::sealRecord("{\"format\": \"dvcsgen run record\", \"format_version\": 5, \"version\": \"test\", "
                           "\"state\": \"completed\"}"),
       "incomplete run record: no generator"},
  };
  for (const auto& c : cases) {
    const ScratchDir dir("cli-record");
    testsupport::writeFile(dir / "eventravu_Vindle.out", c.events);
    testsupport::writeFile(dir / "eventravu_Vindle.out.json", c.record);
    const ProgramResult r = run(dir.path(), "weights");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": stderr was: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message: " << r.err;
    EXPECT_FALSE(fs::exists(dir / "eventravu_Vindle.weights")) << c.name;
  }
}

TEST(DvcstoolCli, ABetheHeitlerRunIsWeighedWithBetheHeitlerAlone) {
  const ScratchDir dir("cli-bh");
  const ProgramResult generated = testsupport::runShell(
      testsupport::shellQuote(DVCSGEN_PATH) + " --model bh --events 300 --seed 3 -o bh.out", dir.path());
  ASSERT_EQ(generated.status, 0) << generated.err;
  const ProgramResult r = run(dir.path(), "weights bh.out");
  ASSERT_EQ(r.status, 0) << r.err;
  // The export goes beside its event file, named after it.
  ASSERT_TRUE(fs::exists(dir / "bh.weights"));

  const std::string text = readFile(dir / "bh.out");
  const auto record = dvcsio::readRunRecord((dir / "bh.out.json").string());
  const auto events = dvcsio::parseEvents(text, "bh.out", dvcsio::eventBounds(record.settings));
  ASSERT_EQ(record.settings.components, dvcsgen::ModelComponents::kBetheHeitler);
  std::istringstream in(readFile(dir / "bh.weights"));
  std::string line;
  while (in.peek() == '#') std::getline(in, line);
  TOstrel model(record.settings.beamEnergy);
  double sigma[4];
  int withDvcs = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    long long n = 0, run = 0, source = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> n >> w >> wPhi >> run >> source) << "event " << i + 1;
    model.Kin(e.xB, e.Q2, e.t);
    model.GetSigma(0.0, 0, sigma);
    const double bh = sigma[0];
    withDvcs += std::abs(sigma[3] - bh) > 1e-3 * bh;
    model.SigmaAtPhi(e.phiHadron, 0.0, sigma);
    const double expected =
        e.volume * std::max(record.settings.sigmaCeiling, bh) / static_cast<double>(record.counts.trialCount);
    // %.10g: half a unit in the tenth digit.
    EXPECT_NEAR(w, expected, expected * 5e-10) << "event " << i + 1;
    EXPECT_NEAR(wPhi, expected * sigma[0] / bh, expected * sigma[0] / bh * 5e-10) << "event " << i + 1;
  }
  // The full model differs from Bethe-Heitler alone at most of these events,
  // so that weights of the full model could not pass.
  EXPECT_GT(withDvcs, 200) << "of 300";
}

TEST(DvcstoolCli, MergesRunsThatDifferOnlyInTheirSeedAndRefusesOthers) {
  const std::string events = fixture::text(fixture::standardSpecs());
  // Run a: philox, seed 65539.
  const std::string record = fixture::runRecordOfSeed(events, 40, 65539);
  // Run b's record: another seed, and what `change` makes of its content.
  const auto recordB = [&](auto change) {
    dvcsgen::RunRecordContent c = fixture::recordContent(events, 40);
    c.settings.generator = dvcsgen::RandomGenerator::kPhilox;
    c.settings.seed = 65540;
    change(c);
    return dvcsgen::recordText(c);
  };
  const std::string otherSeed = recordB([](dvcsgen::RunRecordContent&) {});
  const struct {
    const char* name;
    std::string recordB;  // record of run b; run a has `record`
    std::string args;
    int status;
    std::string message;  // on standard error, or on standard output for a merge
  } cases[] = {
      {"another seed, another length and file name", recordB([](dvcsgen::RunRecordContent& c) {
         c.settings.eventsWanted = 4;
         c.settings.eventFile = "b.out";
       }),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 0,
       "events:        8 in 2 event files, from 80 trials summed over the runs\n"},
      {"another beam energy", recordB([](dvcsgen::RunRecordContent& c) { c.settings.beamEnergy = 10.6; }),
       "lund a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.lund", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: the runs differ in "
       "beam_energy_gev (5.75 and 10.6): runs merged into one sample may differ only in their seed\n"},
      {"another beam lepton", recordB([](dvcsgen::RunRecordContent& c) {
         c.settings.beam = dvcsgen::BeamLepton::kPositron;
       }),
       "hepmc3 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.hepmc3", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: the runs differ in "
       "beam (\"electron\" and \"positron\"): runs merged into one sample may differ only in their seed\n"},
      {"another model", recordB([](dvcsgen::RunRecordContent& c) {
         c.settings.components = dvcsgen::ModelComponents::kBetheHeitler;
       }),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 1,
       "the runs differ in model (\"full\" and \"bh\")"},
      {"other formulas", recordB([](dvcsgen::RunRecordContent& c) { c.settings.formulas = TOstrelFormulas::kBmk2002; }),
       "hepmc3 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.hepmc3", 1,
       "the runs differ in formulas (\"exact\" and \"bmk2002\")"},
      {"another version of the program", recordB([](dvcsgen::RunRecordContent& c) { c.version = "0.1 (abc)"; }),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: the runs were made by different "
       "versions of the program, test and 0.1 (abc), whose events need not follow the same model: give "
       "--allow-versions to merge them all the same\n"},
      {"another version, allowed", recordB([](dvcsgen::RunRecordContent& c) { c.version = "0.1 (abc)"; }),
       "weights --allow-versions a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 0,
       "events:        8 in 2 event files, from 80 trials summed over the runs\n"},
      {"the same generator and seed", record,
       "hepmc3 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.hepmc3", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: both runs are philox with seed "
       "65539, the same random stream, so their events are not independent: give each run its own seed\n"},
      {"root-lcg runs of two seeds", recordB([](dvcsgen::RunRecordContent& c) {
         c.settings.generator = dvcsgen::RandomGenerator::kRootLcg;
       }),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out c/eventravu_Vindle.out -o merged.weights", 1,
       "dvcstool: b/eventravu_Vindle.out.json and c/eventravu_Vindle.out.json: runs of the root-lcg generator "
       "(root-lcg with seed 65540, root-lcg with seed 65541) share its one cycle of 2^31 numbers, so their events "
       "may repeat each other's and the sample's error would be too small: make the runs with the default philox "
       "generator (--seed N without --rng), whose seeds give independent streams\n"},
      {"a run not completed", fixture::runRecord(events, 40, dvcsgen::RunState::kRunning),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 1,
       "dvcstool: b/eventravu_Vindle.out.json: the run is 'running', not completed (still running, or killed: a "
       "killed run's record holds no trial count"},
      {"an interrupted run, a sample of its trials", recordB([](dvcsgen::RunRecordContent& c) {
         c.state = dvcsgen::RunState::kInterrupted;
         c.reason = "stopped by signal 15 (Terminated)";
       }),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 0,
       "events:        8 in 2 event files, from 80 trials summed over the runs\n"},
      {"a trial count for two files", otherSeed,
       "weights --trials 40 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 2,
       "dvcstool: --trials and --log describe one event file"},
      {"two files and no output named", otherSeed, "weights a/eventravu_Vindle.out b/eventravu_Vindle.out", 2,
       "dvcstool: several event files make one sample: name its output with -o FILE, or give --per-file"},
  };
  for (const auto& c : cases) {
    const ScratchDir scratch("cli-merge");
    const fs::path& dir = scratch.path();
    for (const char* run : {"a", "b", "c"}) {
      fs::create_directories(dir / run);
      testsupport::writeFile(dir / run / "eventravu_Vindle.out", events);
    }
    testsupport::writeFile(dir / "a" / "eventravu_Vindle.out.json", record);
    testsupport::writeFile(dir / "b" / "eventravu_Vindle.out.json", c.recordB);
    // Run c: root-lcg of the next seed, for the sample of two root-lcg runs.
    dvcsgen::RunRecordContent third = fixture::recordContent(events, 40);
    third.settings.seed = 65541;
    testsupport::writeFile(dir / "c" / "eventravu_Vindle.out.json", dvcsgen::recordText(third));
    const ProgramResult r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": printed " << text;
    if (c.status != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message: " << r.err;
      EXPECT_EQ(testsupport::entryCount(dir), 3u) << c.name << ": wrote";
    } else if (std::string(c.name).starts_with("an interrupted")) {
      EXPECT_EQ(r.err, "dvcstool: note: b/eventravu_Vindle.out.json: the run was interrupted (stopped by signal 15 "
                       "(Terminated)); its 4 events are taken as a sample of its 40 trials\n");
    }
  }
}

// An export shows a progress bar on standard error when that is a terminal
// (a pseudo-terminal of script(1)), and changes nothing else; in a pipe it
// shows nothing.
TEST(DvcstoolCli, AProgressBarOnlyOnATerminal) {
  const ScratchDir scratch("cli-progress");
  const fs::path& dir = scratch.path();
  // Enough events for some redraws of the bar (a second or so here).
  std::vector<fixture::EventSpec> specs;
  for (int k = 0; k < 50000; ++k)
    for (const auto& spec : fixture::standardSpecs()) specs.push_back(spec);
  const std::string events = fixture::text(specs);
  testsupport::writeFile(dir / "eventravu_Vindle.out", events);
  testsupport::writeFile(dir / "eventravu_Vindle.out.json", fixture::runRecord(events, 400000));
  const ProgramResult piped = run(dir, "lund -o x.lund");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "a progress bar in a pipe";
  const std::string lund = readFile(dir / "x.lund");
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
  // On one processor: on all of an idle machine the export can end before
  // the bar's first redraw (0.2 s), and the test would see no bar.
  const std::string oneProcessor = std::system("command -v taskset > /dev/null 2>&1") == 0 ? "taskset -c 0 " : "";
  const ProgramResult t = testsupport::runShell("script -qec \"" + oneProcessor + testsupport::shellQuote(DVCSTOOL_PATH) +
                                                    " lund -o x.lund > tty.out\" /dev/null > terminal.txt",
                                                dir);
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string terminal = readFile(dir / "terminal.txt");
  // The first pass (sums) and the second (writing) each have their bar.
  EXPECT_TRUE(terminal.find("/200000 events summed\033[K") != std::string::npos ||
              terminal.find("/200000 events written\033[K") != std::string::npos)
      << terminal;
  EXPECT_NE(terminal.find("% ETA "), std::string::npos) << terminal;
  EXPECT_TRUE(terminal.ends_with("\r\033[K")) << "the line was not cleared at the end";
  EXPECT_EQ(readFile(dir / "tty.out"), piped.out);
  EXPECT_TRUE(readFile(dir / "x.lund") == lund) << "the bar changed the export";
}

TEST(DvcstoolCli, OneOutputPerEventFileBesideIt) {
  const std::string events = fixture::text(fixture::standardSpecs());
  const ScratchDir scratch("cli-per-file");
  const fs::path& dir = scratch.path();
  for (const auto& [run, seed] : {std::pair{"a", "1"}, std::pair{"b", "2"}}) {
    fs::create_directories(dir / run);
    testsupport::writeFile(dir / run / "events.out", events);
    testsupport::writeFile(dir / run / "events.out.json", fixture::runRecordOfSeed(events, 40, std::stoull(seed)));
  }
  // The second file's events follow the first's: 5 to 8, of which 5 and 6
  // lie inside the fiducial region (the fixture's first two of each file).
  // Accepted and attempted are those of the whole sample's export; the run
  // attributes give the file's own.
  const struct {
    const char* options;
    const char* last;      // the last event of the second file's output
    const char* absent;    // an event it does not hold
    const char* counts;    // accepted and attempted
    const char* own;       // the file's own counts
  } cases[] = {
      {"", "\nE 6 ", "\nE 7 ", " 4 80 ", "\nA file_event_numbers 5-8\nA file_events 2\n"},
      {" --all-events", "\nE 8 ", "\nE 1 ", " 8 80 ", "\nA file_event_numbers 5-8\nA file_events 4\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = run(dir, std::string("hepmc3 --per-file") + c.options + " a/events.out b/events.out");
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    EXPECT_NE(r.out.find("written:       a/events.hepmc3\nwritten:       b/events.hepmc3\n"), std::string::npos)
        << r.out;
    const std::string second = readFile(dir / "b" / "events.hepmc3");
    EXPECT_NE(second.find("\nE 5 "), std::string::npos) << c.options;
    EXPECT_NE(second.find(c.last), std::string::npos) << c.options;
    EXPECT_EQ(second.find(c.absent), std::string::npos) << c.options;
    EXPECT_NE(second.find(c.counts), std::string::npos) << c.options << ": accepted and attempted of the sample";
    EXPECT_NE(second.find(c.own), std::string::npos) << c.options << ": the file's own counts";
    EXPECT_NE(second.find("\nA file_event_file b/events.out\n"), std::string::npos) << c.options;
    EXPECT_NE(second.find("\nA file_trials 40\n"), std::string::npos) << c.options;
    // A weighted export's w is flat in phi, which means nothing inside the cut.
    EXPECT_EQ(r.out.find("(flat in phi: no physical meaning inside the cut)") != std::string::npos,
              std::string(c.options).empty())
        << c.options << ": " << r.out;
  }
  // An output of the whole sample has no counts of a file.
  const ProgramResult merged = run(dir, "hepmc3 -o merged.hepmc3 a/events.out b/events.out");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(readFile(dir / "merged.hepmc3").find("\nA file_"), std::string::npos);

  const ProgramResult both = run(dir, "lund --per-file -o x.lund a/events.out b/events.out");
  EXPECT_EQ(both.status, 2) << "--per-file with one output";
  EXPECT_FALSE(fs::exists(dir / "x.lund"));
}

}  // namespace

namespace {

// The fields of a line, and the line made of them again.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string line;
  for (const auto& f : fields) line += (line.empty() ? "" : " ") + f;
  return line;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The record at `path` with its event file's checksum set to that of
// `events` and sealed again: a record that vouches for an edited file.
std::string recordVouchingFor(const fs::path& path, const std::string& events) {
  auto j = nlohmann::json::parse(readFile(path));
  j["event_file_xxh3_128"] = dvcsgen::checksumOf(events);
  return dvcsgen::sealRecord(j.dump());
}

// The first steps of a new user: the version, no event file yet, and the
// record given for its event file; each one message that says what to do.
TEST(DvcstoolCli, TheFirstStepsSayWhatToDo) {
  const ScratchDir dir{"first"};
  const ProgramResult version = run(dir.path(), "--version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_TRUE(version.out.starts_with("0.")) << version.out;
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"weights", "eventravu_Vindle.out: cannot open: No such file or directory: run dvcsgen first to make it"},
      {"lund run.out.json", "run.out.json: a run record; give its event file, run.out, which the record lies beside"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = run(dir.path(), c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(run(dir.path(), "").status, 2) << "no subcommand";
}

}  // namespace

// Edits of a real sample that keep its line count and size, and edits of its
// record: each one is refused by every subcommand, in one message that names
// the file, and nothing is written.
TEST(DvcstoolCli, RefusesASampleChangedAfterItsRun) {
  const ScratchDir source("cli-proof");
  for (const char* args : {"--seed 3 -n 300 -o w.out", "--seed 4 -n 300 --unweighted -o u.out"}) {
    const ProgramResult made = testsupport::runShell(testsupport::shellQuote(DVCSGEN_PATH) + " " + args, source.path());
    ASSERT_EQ(made.status, 0) << args << ": " << made.err;
  }
  const auto weighted = testsupport::splitLines(readFile(source / "w.out"));
  const auto unweighted = testsupport::splitLines(readFile(source / "u.out"));
  // Two weighted lines of the same length, the second copied over the first.
  std::size_t a = 0, b = 0;
  for (std::size_t i = 1; i < weighted.size() && b == 0; ++i)
    if (weighted[i].size() == weighted[0].size() && weighted[i] != weighted[0]) b = i;
  ASSERT_NE(b, 0u) << "no two lines of one length";
  // A volume with its decimal point one place to the right: "0.312345" as "03.12345", ten times more.
  std::vector<std::string> shifted = weighted;
  {
    auto f = fieldsOf(shifted[7]);
    const auto point = f[14].find('.');
    ASSERT_NE(point, std::string::npos);
    std::swap(f[14][point], f[14][point + 1]);
    shifted[7] = joined(f);
  }
  // One digit of the photon's pz changed.
  std::vector<std::string> flipped = weighted;
  {
    auto f = fieldsOf(flipped[150]);
    char& digit = f[10][f[10].find_last_of("0123456789")];
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    flipped[150] = joined(f);
  }
  // An unweighted event's weight factor set to 9.
  std::vector<std::string> heavier = unweighted;
  {
    auto f = fieldsOf(heavier[20]);
    ASSERT_EQ(f[14], "1");
    f[14] = "9";
    heavier[20] = joined(f);
  }
  std::vector<std::string> duplicated = weighted;
  duplicated[a] = duplicated[b];
  const std::string record = readFile(source / "w.out.json");
  const auto trials = nlohmann::json::parse(record)["counts"]["trials"].get<long long>();
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' in the record");
    return text.replace(at, from.size(), to);
  };

  const struct {
    const char* name;
    const char* file;      // w.out or u.out
    std::string events;    // the event file as edited
    std::string record;    // its record as edited
    std::string message;
  } cases[] = {
      {"a duplicated line", "w.out", joinedLines(duplicated), record, "w.out: changed after the run"},
      {"a shifted decimal point", "w.out", joinedLines(shifted), record, "w.out: changed after the run"},
      {"one flipped digit", "w.out", joinedLines(flipped), record, "w.out: changed after the run"},
      {"a changed weight factor", "u.out", joinedLines(heavier), readFile(source / "u.out.json"),
       "u.out: changed after the run"},
      {"a changed weight factor, the record's checksum made to match", "u.out", joinedLines(heavier),
       recordVouchingFor(source / "u.out.json", joinedLines(heavier)),
       "u.out: changed after the run: its weight factors sum to 308 where the record has 300"},
      {"the record's beam energy", "w.out", joinedLines(weighted),
       replaced(record, "\"beam_energy_gev\": 5.75", "\"beam_energy_gev\": 10.6"),
       "w.out.json: the record was changed after the run"},
      {"the record's trial count", "w.out", joinedLines(weighted),
       replaced(record, "\"trials\": " + std::to_string(trials), "\"trials\": " + std::to_string(trials + 1)),
       "w.out.json: the record was changed after the run"},
  };
  for (const auto& c : cases) {
    for (const char* subcommand : {"weights", "hepmc3", "lund"}) {
      const ScratchDir dir("cli-proof-case");
      testsupport::writeFile(dir / c.file, c.events);
      testsupport::writeFile(dir / (std::string(c.file) + ".json"), c.record);
      const ProgramResult r = run(dir.path(), std::string(subcommand) + " " + c.file);
      EXPECT_EQ(r.status, 1) << c.name << ", " << subcommand;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ", " << subcommand << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message: " << r.err;
      EXPECT_EQ(testsupport::entryCount(dir.path()), 2u) << c.name << ", " << subcommand << ": wrote";
    }
  }
}
