// The tool as a user meets it: exit status, messages, and what it leaves on disk.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventFixture.h"
#include "RunInfo.h"
#include "TOstrel.h"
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
                        "# sigma_fiducial_nb "};
  for (const char* key : keys) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind(key, 0), 0u) << "expected '" << key << "', found '" << line << "'";
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    long long n = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> n >> w >> wPhi) << "event " << i + 1;
    EXPECT_EQ(n, static_cast<long long>(i + 1));
    // %.10g: half a unit in the tenth digit.
    EXPECT_NEAR(w, sample.weights[i].w, std::abs(sample.weights[i].w) * 5e-10);
    EXPECT_NEAR(wPhi, sample.weights[i].wPhi, std::abs(sample.weights[i].wPhi) * 5e-10);
  }
  EXPECT_FALSE(in >> line) << "extra content";

  // The trial count from the command line or a log gives the same weights as
  // from the record; only the record knows the run's own above-ceiling count.
  const auto withoutCount = [](std::string text) {
    const auto at = text.find("# above_ceiling ");
    return text.erase(at, text.find('\n', at) - at);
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
      {"line of 14 numbers", good + "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", " N: 40\n", "lund",
       "eventravu_Vindle.out:5: expected 15 numbers, found 14"},
      {"number that does not parse", "0.2 1.5 -0.3 1 2 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1,25 0.5\n",
       " N: 40\n", "hepmc3", "eventravu_Vindle.out:1: column 14: '1,25' is not a number"},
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

TEST(DvcstoolCli, ABetheHeitlerRunIsWeighedWithBetheHeitlerAlone) {
  const auto dir = fixture::freshDirectory("cli_bh");
  const std::string generate = "cd '" + dir.string() + "' && '" DVCSGEN_PATH
                               "' --model bh --events 300 --seed 3 -o bh.out > bh.log 2>&1";
  ASSERT_EQ(std::system(generate.c_str()), 0) << slurp(dir / "bh.log");
  const Outcome r = run(dir, "weights bh.out");
  ASSERT_EQ(r.status, 0) << r.err;
  // The export goes beside its event file, named after it.
  ASSERT_TRUE(fs::exists(dir / "bh.weights"));

  const auto events = dvcsio::readEventFile((dir / "bh.out").string());
  const auto record = dvcsio::readRunRecord((dir / "bh.out.json").string(), static_cast<std::int64_t>(events.size()),
                                            fs::file_size(dir / "bh.out"));
  ASSERT_TRUE(record.betheHeitlerOnly);
  std::istringstream in(slurp(dir / "bh.weights"));
  std::string line;
  while (in.peek() == '#') std::getline(in, line);
  TOstrel model(record.beamEnergy);
  double sigma[4];
  int withDvcs = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    long long n = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> n >> w >> wPhi) << "event " << i + 1;
    model.Kin(e.xB, e.Q2, e.t);
    model.GetSigma(0.0, 0, sigma);
    const double bh = sigma[0];
    withDvcs += std::abs(sigma[3] - bh) > 1e-3 * bh;
    model.SigmaAtPhi(e.phiHadron, 0.0, sigma);
    const double expected = e.volume * std::max(record.sigmaCeiling, bh) / static_cast<double>(record.trials);
    // %.10g: half a unit in the tenth digit.
    EXPECT_NEAR(w, expected, expected * 5e-10) << "event " << i + 1;
    EXPECT_NEAR(wPhi, expected * sigma[0] / bh, expected * sigma[0] / bh * 5e-10) << "event " << i + 1;
  }
  // The full model differs from Bethe-Heitler alone at most of these events,
  // so that weights of the full model could not pass.
  EXPECT_GT(withDvcs, 200) << "of 300";
}

}  // namespace
