// The tool as a user meets it: exit status, messages, and what it leaves on disk.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventFixture.h"
#include "Weights.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs dvcstool in `dir`; its standard output and error go to files outside it.
Outcome run(const fs::path& dir, const std::string& args) {
  const fs::path out = dir.string() + ".stdout";
  const fs::path err = dir.string() + ".stderr";
  const std::string command = "cd '" + dir.string() + "' && '" DVCSTOOL_PATH "' " + args + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// A directory with the fixture events, a finished run's record and its log.
fs::path sampleDirectory(const std::string& name) {
  const auto dir = fixture::freshDirectory(name);
  const std::string events = fixture::text(fixture::standardSpecs());
  fixture::writeFile(dir / "eventravu_Vindle.out", events);
  fixture::writeFile(dir / "eventravu_Vindle.out.json", fixture::runRecord(events, 40));
  fixture::writeFile(dir / "dvcsgen.log", " i: 1 N: 3\n N: 40\n");
  return dir;
}

TEST(DvcstoolCli, WeightsFileAndSummary) {
  const auto dir = sampleDirectory("cli_weights");
  const Outcome r = run(dir, "weights");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("fiducial cross-section"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NOT a physical total"), std::string::npos) << r.out;

  const auto events = dvcsio::readEventFile((dir / "eventravu_Vindle.out").string());
  const auto sample = dvcsio::weighSample(events, 40, {}, "x");
  std::istringstream in(slurp(dir / "eventravu_Vindle.weights"));
  std::string line;
  const char* keys[] = {"# dvcstool weights", "# trials 40", "# events 4", "# above_ceiling 1",
                        "# beam_energy_gev 5.75", "# target_mass_gev 0.938272", "# sigma_ceiling_nb_per_gev4 20",
                        "# q2_range_gev2 1 4", "# w2_min_gev2 4", "# model full", "# d_term 1",
                        "# min_photon_angle_deg 5", "# beam_polarization 0", "# sigma_whole_nb ",
                        "# sigma_fiducial_nb ", "# sample_events 4", "# runs 1",
                        "# run 1 40 4 root-lcg 65539 eventravu_Vindle.out"};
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
    EXPECT_NEAR(w, sample.weights[i].w, std::abs(sample.weights[i].w) * 5e-10);
    EXPECT_NEAR(wPhi, sample.weights[i].wPhi, std::abs(sample.weights[i].wPhi) * 5e-10);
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
  for (const char* args : {"weights --trials 40 -o again.weights", "weights --log dvcsgen.log -o again.weights"}) {
    const Outcome r = run(dir, args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(withoutCount(slurp(dir / "again.weights")), withoutCount(slurp(dir / "eventravu_Vindle.weights")))
        << args;
  }
}

TEST(DvcstoolCli, ExportsWriteTheirFiles) {
  const auto dir = sampleDirectory("cli_export");
  for (const char* sub : {"hepmc3", "lund"}) {
    const Outcome r = run(dir, std::string(sub) + " --log dvcsgen.log");
    ASSERT_EQ(r.status, 0) << sub << ": " << r.err;
    EXPECT_TRUE(fs::exists(dir / ("eventravu_Vindle." + std::string(sub)))) << sub;
  }
  EXPECT_EQ(slurp(dir / "eventravu_Vindle.hepmc3").rfind("HepMC::Version 3", 0), 0u);
}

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
      {"no run record, and a log beside that is not asked for", good, " N: 40\n", "weights",
       "no run record for eventravu_Vindle.out (eventravu_Vindle.out.json does not exist)"},
      {"log of an unfinished run", good, " i: 1000 N: 2000\n", "weights --log dvcsgen.log", "the run did not finish"},
      {"trial count below the events", good, " N: 3\n", "weights --log dvcsgen.log", "more than the run's 3 trials"},
      {"unwritable output", good, " N: 40\n", "lund --log dvcsgen.log -o nodir/out.lund",
       "nodir/out.lund: cannot create: No such file or directory"},
      {"missing log", good, "-", "weights --log other.log", "other.log: cannot open: No such file"},
      {"polarisation beyond 1", good, " N: 40\n", "weights --log dvcsgen.log --beam-polarization 2",
       "--beam-polarization"},
      {"output onto the event file", good, " N: 40\n", "lund --log dvcsgen.log -o ./eventravu_Vindle.out",
       "./eventravu_Vindle.out: is the input eventravu_Vindle.out, which writing would replace"},
      {"output onto the log", good, " N: 40\n", "weights --log dvcsgen.log -o dvcsgen.log",
       "dvcsgen.log: is the input dvcsgen.log, which writing would replace"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const auto dir = fixture::freshDirectory("cli_bad_" + std::to_string(k++));
    if (c.events != "-") fixture::writeFile(dir / "eventravu_Vindle.out", c.events);
    if (c.log != "-") fixture::writeFile(dir / "dvcsgen.log", c.log);
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    const Outcome r = run(dir, c.args);
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": stderr was: " << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before)
        << c.name << ": left a file behind";
    if (c.events != "-") {
      EXPECT_EQ(slurp(dir / "eventravu_Vindle.out"), c.events) << c.name << ": event file changed";
    }
    if (c.log != "-") {
      EXPECT_EQ(slurp(dir / "dvcsgen.log"), c.log) << c.name << ": log changed";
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
      {"a killed run's record", events, fixture::runRecord(events, 40, "running"),
       "the run is 'running', not completed (still running, or killed)"},
      {"a failed run's record", events, fixture::runRecord(events, 40, "failed"),
       "the run is 'failed', not completed (the fixture says so)"},
      {"a partial sample beside a stale record", firstLines, fixture::runRecord(events, 40),
       "records an event file of 4 lines and " + std::to_string(events.size()) +
           " bytes, but the event file has 3 lines"},
      {"an event file changed in place", events, fixture::runRecord(events, 40, "completed", 4, 7),
       "records an event file of 4 lines and 7 bytes"},
      {"not JSON", events, "N: 40\n", "eventravu_Vindle.out.json: not a run record (not JSON"},
      {"another program's JSON", events, "{\"format\": \"something else\"}", "not a dvcsgen run record"},
      {"a record without its counts", events, "{\"format\": \"dvcsgen run record\", \"format_version\": 1, "
       "\"state\": \"completed\"}", "incomplete run record"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const auto dir = fixture::freshDirectory("cli_record_" + std::to_string(k++));
    fixture::writeFile(dir / "eventravu_Vindle.out", c.events);
    fixture::writeFile(dir / "eventravu_Vindle.out.json", c.record);
    const Outcome r = run(dir, "weights");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": stderr was: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message: " << r.err;
    EXPECT_FALSE(fs::exists(dir / "eventravu_Vindle.weights")) << c.name;
  }
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture: no '" + from + "' to replace");
  return text.replace(at, from.size(), to);
}

TEST(DvcstoolCli, MergesRunsThatDifferOnlyInTheirSeedAndRefusesOthers) {
  const std::string events = fixture::text(fixture::standardSpecs());
  const std::string record = fixture::runRecord(events, 40);
  const std::string otherSeed = replaced(record, "\"seed\": 65539", "\"seed\": 65540");
  const struct {
    const char* name;
    std::string recordB;  // record of run b; run a has `record`
    std::string args;
    int status;
    std::string message;  // on standard error, or on standard output for a merge
  } cases[] = {
      {"another seed, another length and file name",
       replaced(replaced(otherSeed, "\"events_wanted\": 20000", "\"events_wanted\": 4"),
                "\"event_file\": \"eventravu_Vindle.out\"", "\"event_file\": \"b.out\""),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 0,
       "events:        8 in 2 event files, from 80 trials summed over the runs\n"},
      {"another beam energy", replaced(otherSeed, "\"beam_energy_gev\": 5.75", "\"beam_energy_gev\": 10.6"),
       "lund a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.lund", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: the runs differ in "
       "beam_energy_gev (5.75 and 10.6): runs merged into one sample may differ only in their seed\n"},
      {"another model", replaced(otherSeed, "\"model\": \"full\"", "\"model\": \"bh\""),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 1,
       "the runs differ in model (\"full\" and \"bh\")"},
      {"the same generator and seed", record,
       "hepmc3 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.hepmc3", 1,
       "dvcstool: a/eventravu_Vindle.out.json and b/eventravu_Vindle.out.json: both runs are root-lcg with seed "
       "65539, the same random stream, so their events are not independent: give each run its own seed\n"},
      {"a run not completed", fixture::runRecord(events, 40, "running"),
       "weights a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 1,
       "dvcstool: b/eventravu_Vindle.out.json: the run is 'running', not completed (still running, or killed)"},
      {"a trial count for two files", otherSeed,
       "weights --trials 40 a/eventravu_Vindle.out b/eventravu_Vindle.out -o merged.weights", 2,
       "dvcstool: --trials and --log describe one event file"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const auto dir = fixture::freshDirectory("cli_merge_" + std::to_string(k++));
    for (const char* run : {"a", "b"}) {
      fs::create_directories(dir / run);
      fixture::writeFile(dir / run / "eventravu_Vindle.out", events);
    }
    fixture::writeFile(dir / "a" / "eventravu_Vindle.out.json", record);
    fixture::writeFile(dir / "b" / "eventravu_Vindle.out.json", c.recordB);
    const Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": printed " << text;
    if (c.status != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message: " << r.err;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << c.name << ": wrote";
    }
  }
}

TEST(DvcstoolCli, OneOutputPerEventFileBesideIt) {
  const std::string events = fixture::text(fixture::standardSpecs());
  const auto dir = fixture::freshDirectory("cli_per_file");
  for (const auto& [run, seed] : {std::pair{"a", "1"}, std::pair{"b", "2"}}) {
    fs::create_directories(dir / run);
    fixture::writeFile(dir / run / "events.out", events);
    fixture::writeFile(dir / run / "events.out.json",
                       replaced(fixture::runRecord(events, 40), "\"seed\": 65539", std::string("\"seed\": ") + seed));
  }
  const Outcome r = run(dir, "hepmc3 --per-file a/events.out b/events.out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("written:       a/events.hepmc3\nwritten:       b/events.hepmc3\n"), std::string::npos)
      << r.out;
  // The second file's events follow the first's: 5 to 8.
  const std::string second = slurp(dir / "b" / "events.hepmc3");
  EXPECT_NE(second.find("\nE 5 "), std::string::npos);
  EXPECT_EQ(second.find("\nE 1 "), std::string::npos);
  EXPECT_NE(second.find(" 8 80 "), std::string::npos) << "accepted and attempted of the whole sample";

  const Outcome both = run(dir, "lund --per-file -o x.lund a/events.out b/events.out");
  EXPECT_NE(both.status, 0) << "--per-file with one output";
  EXPECT_FALSE(fs::exists(dir / "x.lund"));
}

}  // namespace
