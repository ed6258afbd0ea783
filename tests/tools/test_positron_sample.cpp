// Positron runs of the real generator, weighted and unweighted, in a scratch
// directory at fixed seeds: the beam's charge reaches the record, the weights
// header and every export (LUND's beam type and particle codes, HepMC3's
// particle codes), the weights are those of the model of a positive lepton,
// and the events follow it: their beam-spin asymmetry has the opposite sign
// of an electron run's.

#include "TestSupport.h"
#include "EventReader.h"
#include "ModelOptions.h"
#include "GeneratedSample.h"
#include "RunInfo.h"
#include "TOstrel.h"

#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/ReaderAscii.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using testsupport::readFile;

// PDG codes the exports must carry (PDG review, Monte Carlo numbering).
constexpr int kPositron = -11;
constexpr int kPhoton = 22;
constexpr int kProton = 2212;

// Events of the unweighted runs, whose beam-spin asymmetries are compared.
// With the model's <h sin phi> of about 0.11 at full polarisation (measured:
// -0.108 +- 0.010 and +0.109 +- 0.010 at 5000 events), 3000 events put each
// sign about 8.5 standard deviations from zero.
constexpr int kUnweightedEvents = 3000;
// Smallest distance from zero of each <h sin phi>, in standard deviations: a
// run of the model's asymmetry falls short of it with a probability below
// 1e-5 (4.5 standard deviations below its expected 8.5).
constexpr double kLeastPull = 4.0;
// Relative rounding of the weights file's ten significant digits.
constexpr double kTenDigits = 5e-10;

using Sample = fixture::GeneratedSample;

class PositronSample : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new ScratchDir("positron");
    weighted = new Sample(generate("positron.out", "--beam positron --seed 5 -n 300"));
    const std::string unweightedArguments =
        "--seed 5 -n " + std::to_string(kUnweightedEvents) + " --unweighted --beam-polarization 1";
    unweighted = new Sample(generate("positron-u.out", "--beam positron " + unweightedArguments));
    electron = new Sample(generate("electron-u.out", unweightedArguments));
  }
  static void TearDownTestSuite() {
    delete electron;
    delete unweighted;
    delete weighted;
    delete dir;
  }

  // Runs dvcsgen with `arguments` into `name`, and reads the sample.
  static Sample generate(const std::string& name, const std::string& arguments) {
    return fixture::generateSample(DVCSGEN_PATH, dir->path(), name, arguments);
  }

  // Runs `program` with `arguments` in the scratch directory; throws with its
  // messages (kept in `log`) unless it succeeds.
  static void run(const std::string& program, const std::string& arguments, const std::string& log) {
    const std::string command =
        "cd '" + dir->path().string() + "' && '" + program + "' " + arguments + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error(command + " failed: " + readFile(dir->path() / log));
  }

  static ScratchDir* dir;
  static Sample* weighted;
  static Sample* unweighted;
  static Sample* electron;
};

ScratchDir* PositronSample::dir = nullptr;
Sample* PositronSample::weighted = nullptr;
Sample* PositronSample::unweighted = nullptr;
Sample* PositronSample::electron = nullptr;

TEST_F(PositronSample, TheChargeShowsInTheRecordTheWeightsAndBothExports) {
  for (const char* name : {"positron", "positron-u"}) {
    SCOPED_TRACE(name);
    const Sample& sample = std::string(name) == "positron" ? *weighted : *unweighted;
    EXPECT_EQ(sample.record["settings"]["beam"], "positron");
    EXPECT_EQ(sample.run.settings.beam, dvcsgen::BeamLepton::kPositron);
    for (const char* format : {"weights", "lund", "hepmc3"})
      run(DVCSTOOL_PATH, std::string(format) + " " + name + ".out", name + std::string(".") + format + ".log");
    const std::string weights = readFile(dir->path() / (std::string(name) + ".weights"));
    EXPECT_NE(weights.find("\n# beam positron\n"), std::string::npos);

    // LUND: the header's beam type (column 6), and the scattered lepton first.
    std::ifstream lund(dir->path() / (std::string(name) + ".lund"));
    int lundEvents = 0;
    for (std::string header; std::getline(lund, header); ++lundEvents) {
      std::istringstream in(header);
      std::vector<double> h;
      for (double x; in >> x;) h.push_back(x);
      ASSERT_EQ(h.size(), 10u) << header;
      EXPECT_EQ(h[5], kPositron) << "event " << lundEvents + 1 << ": " << header;
      const int pdg[3] = {kPositron, kPhoton, kProton};
      for (int k = 0; k < 3; ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lund, line)) << "event " << lundEvents + 1;
        std::istringstream particle(line);
        double index = 0, lifetime = 0, type = 0, code = 0;
        particle >> index >> lifetime >> type >> code;
        EXPECT_EQ(code, pdg[k]) << "event " << lundEvents + 1 << ": " << line;
      }
    }
    // HepMC3: the beam and the scattered lepton.
    HepMC3::ReaderAscii reader((dir->path() / (std::string(name) + ".hepmc3")).string());
    int hepmc3Events = 0;
    for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++hepmc3Events) {
      ASSERT_EQ(event.vertices().size(), 1u);
      const auto vertex = event.vertices()[0];
      ASSERT_EQ(vertex->particles_in().size(), 2u);
      ASSERT_EQ(vertex->particles_out().size(), 3u);
      EXPECT_EQ(vertex->particles_in()[0]->pid(), kPositron) << "event " << hepmc3Events + 1;
      EXPECT_EQ(vertex->particles_in()[1]->pid(), kProton) << "event " << hepmc3Events + 1;
      const int pdg[3] = {kPositron, kPhoton, kProton};
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(vertex->particles_out()[k]->pid(), pdg[k]) << "event " << hepmc3Events + 1 << ", particle " << k;
    }
    // Both hold the same (fiducial) events, and most of the sample.
    EXPECT_EQ(lundEvents, hepmc3Events);
    EXPECT_GT(lundEvents, static_cast<int>(sample.events.size()) / 2);
  }
}

// The weights dvcstool writes for the positron run are volume * max(ceiling,
// sigma_avg) / N and w * sigma(phi) / sigma_avg with the model of lepton
// charge +1 (the run's other options), and not those of the electron model.
TEST_F(PositronSample, WeightsAreThoseOfThePositronModel) {
  run(DVCSTOOL_PATH, "weights positron.out -o positron-model.weights", "positron-model.log");
  std::istringstream in(readFile(dir->path() / "positron-model.weights"));
  std::string line;
  while (in.peek() == '#') std::getline(in, line);

  // The run's model switches, the charge set here rather than by the setting under test.
  dvcsgen::RunSettings settings = weighted->run.settings;
  settings.beam = dvcsgen::BeamLepton::kElectron;
  TOstrelOptions positive = dvcsgen::modelOptions(settings);
  TOstrelOptions negative = positive;
  positive.leptonCharge = +1;
  negative.leptonCharge = -1;
  const double energy = settings.beamEnergy;
  TOstrel positron(energy, positive);
  TOstrel electronModel(energy, negative);
  const int total = componentIndex(TOstrelComponent::kTotal);
  const double trials = static_cast<double>(weighted->run.counts.trialCount);
  const double ceiling = settings.sigmaCeiling;
  // The weights of one model at event e: w and w_phi [nb].
  const auto weightsOf = [&](TOstrel& model, const dvcsio::EventRecord& e) {
    double sigma[4];
    model.Kin(e.xB, e.Q2, e.t);
    model.GetSigma(0.0, 0, sigma);
    const double average = sigma[total];
    model.SigmaAtPhi(e.phiHadron, 0.0, sigma);
    const double w = e.volume * std::max(ceiling, average) / trials;
    return std::pair{w, w * sigma[total] / average};
  };

  int otherW = 0, otherWPhi = 0;
  const auto& events = weighted->events;
  for (std::size_t i = 0; i < events.size(); ++i) {
    long long n = 0, runIndex = 0, source = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> n >> w >> wPhi >> runIndex >> source) << "event " << i + 1;
    const auto [pw, pwPhi] = weightsOf(positron, events[i]);
    EXPECT_NEAR(w, pw, pw * kTenDigits) << "event " << i + 1;
    EXPECT_NEAR(wPhi, pwPhi, pwPhi * kTenDigits) << "event " << i + 1;
    const auto [ew, ewPhi] = weightsOf(electronModel, events[i]);
    otherW += std::abs(ew - w) > 4 * kTenDigits * w;
    otherWPhi += std::abs(ewPhi - wPhi) > 4 * kTenDigits * wPhi;
  }
  RecordProperty("events whose w differs for an electron", otherW);
  RecordProperty("events whose w_phi differs for an electron", otherWPhi);
  // w differs only where sigma_avg lies above the ceiling; w_phi almost
  // everywhere, the interference at phi changing sign with the charge.
  EXPECT_GT(otherW, 0);
  EXPECT_GT(otherWPhi, static_cast<int>(events.size()) * 9 / 10);
}

// <h sin phi> of an unweighted sample at full polarisation, with its standard
// error. The helicity-dependent part is the interference's, up to DVCS
// squared's small twist-three term, and it flips sign with the lepton charge.
std::pair<double, double> helicitySinMoment(const std::vector<dvcsio::EventRecord>& events) {
  double sum = 0.0, squares = 0.0;
  for (const auto& e : events) {
    const double x = e.helicity * std::sin(e.phiHadron);
    sum += x;
    squares += x * x;
  }
  const double n = static_cast<double>(events.size());
  const double mean = sum / n;
  return {mean, std::sqrt((squares / n - mean * mean) / (n - 1.0))};
}

TEST_F(PositronSample, BeamSpinAsymmetryHasTheOppositeSignOfTheElectrons) {
  const auto [positronMoment, positronError] = helicitySinMoment(unweighted->events);
  const auto [electronMoment, electronError] = helicitySinMoment(electron->events);
  RecordProperty("positron <h sin phi>", std::to_string(positronMoment) + " +- " + std::to_string(positronError));
  RecordProperty("electron <h sin phi>", std::to_string(electronMoment) + " +- " + std::to_string(electronError));
  EXPECT_LT(positronMoment, -kLeastPull * positronError) << "+- " << positronError;
  EXPECT_GT(electronMoment, kLeastPull * electronError) << "+- " << electronError;
}

}  // namespace
