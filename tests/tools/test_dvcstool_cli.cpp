// The tool as a user meets it: exit status, messages, and what it leaves on disk.

#include <gtest/gtest.h>

#include <sys/wait.h>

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

// A directory with the fixture events and a finished run's log.
fs::path sampleDirectory(const std::string& name) {
  const auto dir = fixture::freshDirectory(name);
  fixture::writeFile(dir / "eventravu_Vindle.out", fixture::text(fixture::standardSpecs()));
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
  const char* keys[] = {"# dvcstool weights", "# trials 40", "# events 4", "# above_ceiling ",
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

  // The trial count from the command line gives the same weights as from the log.
  const Outcome explicitTrials = run(dir, "weights --trials 40 -o again.weights");
  ASSERT_EQ(explicitTrials.status, 0) << explicitTrials.err;
  EXPECT_EQ(slurp(dir / "again.weights"), slurp(dir / "eventravu_Vindle.weights"));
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
      {"no trial count", good, "-", "weights", "no trial count for eventravu_Vindle.out"},
      {"log of an unfinished run", good, " i: 1000 N: 2000\n", "weights", "the run did not finish"},
      {"trial count below the events", good, " N: 3\n", "weights", "more than the run's 3 trials"},
      {"unwritable output", good, " N: 40\n", "lund -o nodir/out.lund",
       "nodir/out.lund: cannot create: No such file or directory"},
      {"missing log", good, "-", "weights --log other.log", "other.log: cannot open: No such file"},
      {"polarisation beyond 1", good, " N: 40\n", "weights --beam-polarization 2", "--beam-polarization"},
      {"output onto the event file", good, " N: 40\n", "lund -o ./eventravu_Vindle.out",
       "./eventravu_Vindle.out: is the input eventravu_Vindle.out, which writing would replace"},
      {"output onto the log", good, " N: 40\n", "weights -o dvcsgen.log",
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

}  // namespace
