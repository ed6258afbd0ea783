// The unweighted mode against the weighted one, with the real model: the
// program runs in a scratch directory at fixed seeds, 20000 events each.
// The distributions, the cross-section and the beam-spin asymmetry are
// compared with statistical tests; each fails by chance with a probability
// of 1 % (the chi2 tests) or 0.27 % (the cross-section, 3 standard deviations).

#include "TestSupport.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "EventReader.h"
#include "GeneratedSample.h"
#include "RunInfo.h"
#include "TOstrel.h"
#include "Weights.h"

#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/ReaderAscii.h>
#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <future>
#include <numbers>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using testsupport::readFile;

constexpr long kEvents = 20000;
constexpr double kPolarization = 0.85;
// Smallest probability of a chi2 test that passes.
constexpr double kSmallestProbability = 0.01;
// Largest difference of the two cross-sections, in combined standard deviations.
constexpr double kLargestPull = 3.0;
// Bins of each distribution: equal-count bins of the unweighted sample.
constexpr int kBins = 10;
// phi bins of the beam-spin asymmetry.
constexpr int kPhiBins = 12;

using Sample = fixture::GeneratedSample;

// Runs dvcsgen with `arguments` in `dir` into `name`, and reads the sample.
Sample generate(const ScratchDir& dir, const std::string& name, const std::string& arguments) {
  return fixture::generateSample(DVCSGEN_PATH, dir.path(), name, arguments);
}

double chi2Probability(double chi2, int degrees) { return boost::math::gamma_q(0.5 * degrees, 0.5 * chi2); }

// chi2 per bin between the shapes of an unweighted sample (counts) and a
// weighted one (weights w, with the variance sum w^2), kBins - 1 degrees of
// freedom; bins of equal counts in the unweighted sample.
double shapeProbability(const std::vector<double>& unweighted, const std::vector<double>& weighted,
                        const std::vector<double>& weights) {
  std::vector<double> sorted = unweighted;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> edges;
  for (int b = 1; b < kBins; ++b) edges.push_back(sorted[sorted.size() * b / kBins]);
  const auto bin = [&](double v) { return std::upper_bound(edges.begin(), edges.end(), v) - edges.begin(); };
  std::vector<double> n(kBins), w(kBins), w2(kBins);
  for (double v : unweighted) n[bin(v)] += 1.0;
  double total = 0.0;
  for (std::size_t i = 0; i < weighted.size(); ++i) {
    w[bin(weighted[i])] += weights[i];
    w2[bin(weighted[i])] += weights[i] * weights[i];
    total += weights[i];
  }
  const double count = static_cast<double>(unweighted.size());
  double chi2 = 0.0;
  for (int b = 0; b < kBins; ++b) {
    const double difference = n[b] / count - w[b] / total;
    chi2 += difference * difference / (n[b] / (count * count) + w2[b] / (total * total));
  }
  return chi2Probability(chi2, kBins - 1);
}

double photonAngle(const dvcsio::EventRecord& e) { return dvcsio::photonAngleToBeam(e); }

class UnweightedSample : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new ScratchDir;
    const std::string events = " --events " + std::to_string(kEvents);
    // The three runs side by side.
    auto w = std::async(std::launch::async, [&] { return generate(*dir, "weighted.out", "--seed 7" + events); });
    auto u = std::async(std::launch::async,
                        [&] { return generate(*dir, "unweighted.out", "--unweighted --seed 8" + events); });
    auto p = std::async(std::launch::async, [&] {
      return generate(*dir, "polarised.out", "--unweighted --seed 9 --beam-polarization 0.85" + events);
    });
    // A second run of the polarised one's settings, for a merge of the two.
    auto p2 = std::async(std::launch::async, [&] {
      return generate(*dir, "polarised2.out", "--unweighted --seed 10 --beam-polarization 0.85" + events);
    });
    weighted = new Sample(w.get());
    unweighted = new Sample(u.get());
    polarised = new Sample(p.get());
    polarised2 = new Sample(p2.get());
  }
  static void TearDownTestSuite() {
    delete weighted;
    delete unweighted;
    delete polarised;
    delete polarised2;
    delete dir;
  }
  static ScratchDir* dir;
  static Sample* weighted;
  static Sample* unweighted;
  static Sample* polarised;
  static Sample* polarised2;
};
ScratchDir* UnweightedSample::dir = nullptr;
Sample* UnweightedSample::weighted = nullptr;
Sample* UnweightedSample::unweighted = nullptr;
Sample* UnweightedSample::polarised = nullptr;
Sample* UnweightedSample::polarised2 = nullptr;

TEST_F(UnweightedSample, FollowsTheWeightedSampleInEveryDistribution) {
  const dvcsio::WeightedSample w = dvcsio::weighSample(weighted->events, weighted->run, {}, "weighted.out");
  // The weighted sample's fiducial events with w_phi.
  std::vector<const dvcsio::EventRecord*> fiducial;
  std::vector<double> weights, flatWeights;
  for (std::size_t i = 0; i < w.weights.size(); ++i)
    if (w.weights[i].fiducial) {
      fiducial.push_back(&weighted->events[i]);
      weights.push_back(w.weights[i].wPhi);
      flatWeights.push_back(w.weights[i].w);
    }
  const struct {
    const char* name;
    std::function<double(const dvcsio::EventRecord&)> value;
  } variables[] = {
      {"Q2", [](const auto& e) { return e.Q2; }},
      {"xB", [](const auto& e) { return e.xB; }},
      {"t", [](const auto& e) { return e.t; }},
      {"phi", [](const auto& e) { return e.phiHadron; }},
      {"photon angle", photonAngle},
  };
  for (const auto& v : variables) {
    std::vector<double> a, b;
    for (const auto& e : unweighted->events) a.push_back(v.value(e));
    for (const auto* e : fiducial) b.push_back(v.value(*e));
    const double probability = shapeProbability(a, b, weights);
    RecordProperty(std::string("probability ") + v.name, std::to_string(probability));
    EXPECT_GT(probability, kSmallestProbability) << v.name;
    // The test tells a sample without the azimuthal shape from one with it.
    if (std::string(v.name) == "phi") {
      EXPECT_LT(shapeProbability(a, b, flatWeights), 1e-6) << "flat azimuth";
    }
  }
}

// Within the default region the photon never comes within 7.7 deg of the
// scattered electron: the electron cut of 5 deg leaves the default export as
// it is with a cut of 0.001 deg (none in effect), to the byte, while a cut of
// 20 deg takes events out.
TEST_F(UnweightedSample, ThePhotonElectronCutLeavesTheDefaultExportUnchanged) {
  double closest = std::numbers::pi;
  for (const auto& e : weighted->events) closest = std::min(closest, dvcsio::photonElectronAngle(e));
  EXPECT_GT(closest, 5.0 * std::numbers::pi / 180.0);
  const struct {
    const char* name;
    const char* options;
  } exports[] = {{"default", ""}, {"no-cut", " --min-photon-electron-angle 0.001"},
                 {"cut20", " --min-photon-electron-angle 20"}};
  for (const auto& x : exports) {
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' lund weighted.out -o " +
                                x.name + ".lund" + x.options + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::string byDefault = readFile(dir->path() / "default.lund");
  EXPECT_EQ(byDefault, readFile(dir->path() / "no-cut.lund"));
  EXPECT_LT(readFile(dir->path() / "cut20.lund").size(), byDefault.size()) << "the cut takes events out";
}

TEST_F(UnweightedSample, CrossSectionAgreesWithTheWeightedFiducialOne) {
  const dvcsio::WeightedSample w = dvcsio::weighSample(weighted->events, weighted->run, {}, "weighted.out");
  const dvcsio::WeightedSample u = dvcsio::weighSample(unweighted->events, unweighted->run, {}, "unweighted.out");
  // The export's sum of weights is the run's own figure.
  EXPECT_NEAR(u.fiducial.value, unweighted->run.counts.unweighted->crossSection, 1e-9 * unweighted->run.counts.unweighted->crossSection);
  const double pull = (u.fiducial.value - w.fiducial.value) / std::hypot(u.fiducial.error, w.fiducial.error);
  RecordProperty("pull", std::to_string(pull));
  EXPECT_LT(std::abs(pull), kLargestPull) << "unweighted " << u.fiducial.value << " +- " << u.fiducial.error
                                          << " nb, weighted " << w.fiducial.value << " +- " << w.fiducial.error;
}

TEST_F(UnweightedSample, AcceptsAFifthOfTheTrialsWithFewEventsAboveTheirBound) {
  for (const Sample* s : {unweighted, polarised}) {
    const auto& counts = s->record.at("counts");
    const double accepted = counts.at("accepted").get<double>(), trials = counts.at("trials").get<double>();
    EXPECT_GE(accepted / trials, 0.2) << s->run.source;
    // At most 1e-4 of the events above their cell's bound.
    EXPECT_LE(s->record.at("unweighted").at("overweight").get<double>(), 1e-4 * kEvents) << s->run.source;
    for (const auto& e : s->events) ASSERT_EQ(photonAngle(e) >= 5.0 * std::numbers::pi / 180.0 * (1 - 1e-5), true);
  }
  const auto& columns = polarised->record.at("event_columns");
  EXPECT_EQ(columns.size(), 16u);
  EXPECT_EQ(columns.back(), "beam_helicity");
}

TEST_F(UnweightedSample, BeamSpinAsymmetryIsThePolarisationTimesTheModels) {
  TOstrel model(polarised->run.settings.beamEnergy);
  double sigma[4];
  std::vector<double> plus(kPhiBins), minus(kPhiBins), expected(kPhiBins), n(kPhiBins);
  for (const auto& e : polarised->events) {
    ASSERT_TRUE(e.helicity == 1.0 || e.helicity == -1.0);
    const int b = std::min(kPhiBins - 1, static_cast<int>(e.phiHadron / (2.0 * std::numbers::pi) * kPhiBins));
    model.Kin(e.xB, e.Q2, e.t);
    model.SigmaAtPhi(e.phiHadron, 1.0, sigma);
    const double up = sigma[3];
    model.SigmaAtPhi(e.phiHadron, -1.0, sigma);
    const double down = sigma[3];
    expected[b] += kPolarization * (up - down) / (up + down);
    n[b] += 1.0;
    (e.helicity > 0 ? plus : minus)[b] += 1.0;
  }
  double chi2 = 0.0, chi2AgainstNone = 0.0;
  for (int b = 0; b < kPhiBins; ++b) {
    const double a = expected[b] / n[b];
    const double observed = (plus[b] - minus[b]) / n[b];
    // The mean of N helicities +-1 of mean a has the variance (1 - a^2) / N.
    chi2 += (observed - a) * (observed - a) / ((1.0 - a * a) / n[b]);
    chi2AgainstNone += observed * observed / (1.0 / n[b]);
  }
  RecordProperty("probability", std::to_string(chi2Probability(chi2, kPhiBins)));
  RecordProperty("chi2 against none", std::to_string(chi2AgainstNone));
  EXPECT_GT(chi2Probability(chi2, kPhiBins), kSmallestProbability) << "chi2 " << chi2;
  // The asymmetry is there: without it the sample would look like this.
  EXPECT_LT(chi2Probability(chi2AgainstNone, kPhiBins), 1e-6) << "chi2 against none " << chi2AgainstNone;
}

TEST_F(UnweightedSample, ExportsCarryTheHelicityAndACommonWeight) {
  for (const char* format : {"lund", "hepmc3"}) {
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' " + format +
                                " polarised.out -o polarised." + format + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const auto& events = polarised->events;
  const double common = polarised->run.counts.unweighted->majorantIntegral / static_cast<double>(polarised->run.counts.trialCount);
  // LUND: the header's beam polarisation is that of the event's helicity
  // state, lambda P, from which both are recovered (P > 0 here); its weight
  // the common weight times the event's factor [nb].
  std::ifstream lund(dir->path() / "polarised.lund");
  double sum = 0.0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::string header, particle;
    ASSERT_TRUE(std::getline(lund, header)) << "event " << i + 1;
    for (int k = 0; k < 3; ++k) std::getline(lund, particle);
    std::istringstream in(header);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 10u) << header;
    EXPECT_EQ(v[4], events[i].helicity * kPolarization) << "event " << i + 1;
    EXPECT_EQ(std::abs(v[4]), kPolarization) << "event " << i + 1;
    EXPECT_EQ(v[4] > 0 ? 1.0 : -1.0, events[i].helicity) << "event " << i + 1;
    EXPECT_NEAR(v[9], common * events[i].volume, 1e-9 * common) << "event " << i + 1;
    sum += v[9];
  }
  EXPECT_NEAR(sum, polarised->run.counts.unweighted->crossSection, 1e-6 * polarised->run.counts.unweighted->crossSection);
  // HepMC3: the same state as the event attribute beam_helicity.
  std::ifstream hepmc3(dir->path() / "polarised.hepmc3");
  HepMC3::ReaderAscii reader(hepmc3);
  std::size_t read = 0;
  for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++read) {
    ASSERT_LT(read, events.size());
    EXPECT_EQ(event.attribute_as_string("beam_helicity"), std::to_string(static_cast<int>(events[read].helicity)))
        << "event " << read + 1;
  }
  EXPECT_EQ(read, events.size());
}

TEST_F(UnweightedSample, CannotBeMixedWithAWeightedSample) {
  EXPECT_THROW(dvcsio::requireSameMode(unweighted->run, weighted->run), dvcsio::InputError);
  EXPECT_NO_THROW(dvcsio::requireSameMode(unweighted->run, polarised->run));
}

// Two unweighted runs as one sample: every event of run k weighs
// M_k / N_total times its factor, M_k the run's majorant integral, so the
// weights add up to the trial-weighted mean of the runs' cross-sections; the
// helicity states reach the merged and the per-file exports; a weighted run
// is refused in one message naming both records.
TEST_F(UnweightedSample, RunsMergeIntoOneSampleButNotWithAWeightedOne) {
  const auto tool = [&](const std::string& arguments) {
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' " + arguments +
                                " > tool.out 2> tool.err";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::vector<const Sample*> runs = {polarised, polarised2};
  const long long trials = polarised->run.counts.trialCount + polarised2->run.counts.trialCount;
  const double sigma = (polarised->run.counts.unweighted->crossSection * static_cast<double>(polarised->run.counts.trialCount) +
                        polarised2->run.counts.unweighted->crossSection * static_cast<double>(polarised2->run.counts.trialCount)) /
                       static_cast<double>(trials);
  const auto weightOf = [&](std::size_t k, std::size_t i) {
    return runs[k]->run.counts.unweighted->majorantIntegral / static_cast<double>(trials) * runs[k]->events[i].volume;
  };

  // The weights file: the summed trials, each event's weight from its run's
  // majorant, and their sum the cross-section written.
  ASSERT_EQ(tool("weights polarised.out polarised2.out -o merged.weights"), 0) << readFile(dir->path() / "tool.err");
  std::ifstream weights(dir->path() / "merged.weights");
  double written = 0.0, sum = 0.0;
  long long headerTrials = 0, lines = 0;
  std::string mode;
  for (std::string line; std::getline(weights, line);) {
    std::istringstream in(line);
    if (line.rfind("# trials ", 0) == 0) headerTrials = std::stoll(line.substr(9));
    if (line.rfind("# mode ", 0) == 0) mode = line.substr(7);
    if (line.rfind("# sigma_fiducial_nb ", 0) == 0) written = std::stod(line.substr(20));
    if (line[0] == '#') continue;
    long long number = 0, source = 0;
    std::size_t run = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(in >> number >> w >> wPhi >> run >> source) << line;
    ASSERT_TRUE(run == 1 || run == 2) << line;
    const double expected = weightOf(run - 1, static_cast<std::size_t>(source - 1));
    EXPECT_NEAR(w, expected, 1e-9 * expected) << line;
    EXPECT_EQ(w, wPhi) << line;
    sum += w;
    ++lines;
  }
  EXPECT_EQ(headerTrials, trials);
  EXPECT_EQ(mode, "unweighted");
  EXPECT_EQ(lines, 2 * kEvents);
  EXPECT_NEAR(written, sigma, 1e-6 * sigma);
  EXPECT_NEAR(sum, written, 1e-8 * written);

  // LUND of the merged sample: the helicity of every event in turn.
  ASSERT_EQ(tool("lund polarised.out polarised2.out -o merged.lund"), 0) << readFile(dir->path() / "tool.err");
  std::ifstream lund(dir->path() / "merged.lund");
  for (std::size_t k = 0; k < runs.size(); ++k) {
    for (std::size_t i = 0; i < runs[k]->events.size(); ++i) {
      std::string header, particle;
      ASSERT_TRUE(std::getline(lund, header)) << "run " << k + 1 << " event " << i + 1;
      for (int p = 0; p < 3; ++p) std::getline(lund, particle);
      std::istringstream in(header);
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), 10u) << header;
      EXPECT_EQ(v[4], runs[k]->events[i].helicity * kPolarization) << "run " << k + 1 << " event " << i + 1;
      EXPECT_NEAR(v[9], weightOf(k, i), 1e-9 * weightOf(k, i)) << "run " << k + 1 << " event " << i + 1;
    }
  }

  // HepMC3, one file per run: each event its number in the sample and its
  // helicity, every file the merged cross-section, which the weights of both add up to.
  ASSERT_EQ(tool("hepmc3 --per-file polarised.out polarised2.out"), 0) << readFile(dir->path() / "tool.err");
  double hepmc3Sum = 0.0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    HepMC3::ReaderAscii reader((dir->path() / (k == 0 ? "polarised.hepmc3" : "polarised2.hepmc3")).string());
    std::size_t read = 0;
    for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++read) {
      ASSERT_LT(read, runs[k]->events.size());
      EXPECT_EQ(event.event_number(), static_cast<int>(read + 1 + (k == 0 ? 0 : runs[0]->events.size())));
      EXPECT_EQ(event.attribute_as_string("beam_helicity"),
                std::to_string(static_cast<int>(runs[k]->events[read].helicity)))
          << "run " << k + 1 << " event " << read + 1;
      ASSERT_TRUE(event.cross_section());
      EXPECT_NEAR(event.cross_section()->xsec("w_phi"), 1e3 * sigma, 1e-6 * 1e3 * sigma);
      // Accepted and attempted of the merged sample, beside the file's own counts.
      EXPECT_EQ(event.cross_section()->get_accepted_events(), static_cast<long>(2 * kEvents));
      EXPECT_EQ(event.cross_section()->get_attempted_events(), trials);
      const auto info = event.run_info();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->attribute_as_string("file_event_file"), k == 0 ? "polarised.out" : "polarised2.out");
      EXPECT_EQ(info->attribute_as_string("file_events"), std::to_string(runs[k]->events.size()));
      EXPECT_EQ(info->attribute_as_string("file_trials"), std::to_string(runs[k]->run.counts.trialCount));
      EXPECT_EQ(info->attribute_as_string("file_event_numbers"),
                k == 0 ? "1-" + std::to_string(kEvents) : std::to_string(kEvents + 1) + "-" + std::to_string(2 * kEvents));
      hepmc3Sum += event.weight("w_phi");
    }
    EXPECT_EQ(read, runs[k]->events.size());
  }
  EXPECT_NEAR(hepmc3Sum, 1e3 * sigma, 1e-6 * 1e3 * sigma);
  // Its note: w is w_phi here, nothing flat in phi.
  const std::string note = readFile(dir->path() / "tool.out");
  EXPECT_NE(note.find(" nb (the same: an unweighted event's w is its w_phi)\n"), std::string::npos) << note;
  EXPECT_EQ(note.find("no physical meaning"), std::string::npos) << note;

  // A merge of one run is its own export, byte for byte, helicities included.
  ASSERT_EQ(tool("lund polarised.out -o one.lund"), 0) << readFile(dir->path() / "tool.err");
  ASSERT_EQ(tool("hepmc3 polarised.out -o one.hepmc3"), 0) << readFile(dir->path() / "tool.err");
  dvcsio::WeightOptions options;
  options.beamPolarization = kPolarization;
  const dvcsio::WeightedSample own = dvcsio::weighSample(polarised->events, polarised->run, options, "polarised.out");
  std::ostringstream ownLund, ownHepMC3;
  dvcsio::writeLund(ownLund, polarised->events, own, dvcsio::ExportedEvents::kFiducial);
  dvcsio::writeHepMC3(ownHepMC3, polarised->events, own, dvcsio::ExportedEvents::kFiducial);
  EXPECT_TRUE(readFile(dir->path() / "one.lund") == ownLund.str());
  EXPECT_TRUE(readFile(dir->path() / "one.hepmc3") == ownHepMC3.str());

  // With a weighted run: refused, one message naming both records, no output.
  ASSERT_EQ(tool("weights polarised.out weighted.out -o mixed.weights"), 1);
  const std::string err = readFile(dir->path() / "tool.err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("polarised.out.json"), std::string::npos) << err;
  EXPECT_NE(err.find("weighted.out.json"), std::string::npos) << err;
  EXPECT_NE(err.find("unweighted"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir->path() / "mixed.weights"));
}

}  // namespace

// Away from the default region: every beam energy of the laboratories that
// use the generator, with its natural Q2 range, down to Q2 = 0.5 GeV^2. The
// unweighted sample must follow the weighted one of the same region in phi
// (the shape the unweighted mode exists for) and in the drawn variables, and
// give its fiducial cross-section; the photon stays clear of the scattered
// electron, where the second collinear Bethe-Heitler peak lies. Each of the
// 4 x 6 chi2 tests fails by chance with probability 1e-3, each pull with
// 0.27 %: the table with about 4 %.
TEST(UnweightedRegions, FollowTheWeightedSampleOfTheSameRegion) {
  constexpr double kRegionProbability = 1e-3;
  constexpr long kRegionEvents = 10000;
  const struct {
    const char* name;
    const char* arguments;
  } regions[] = {
      {"2.2 GeV", "--beam-energy 2.2 --w2-min 2 --q2-min 0.5 --q2-max 1.8"},
      {"4.4 GeV", "--beam-energy 4.4 --q2-min 1 --q2-max 4 --xb-max 0.6"},
      {"6.6 GeV", "--beam-energy 6.6 --q2-min 0.5 --q2-max 5.5"},
      {"8.8 GeV", "--beam-energy 8.8 --q2-min 0.5 --q2-max 8"},
      {"10.6 GeV", "--beam-energy 10.6 --q2-min 1 --q2-max 10 --xb-max 0.6"},
      {"11 GeV", "--beam-energy 11 --q2-min 0.5 --q2-max 9"},
  };
  ScratchDir dir;
  std::vector<std::future<Sample>> weightedRuns, unweightedRuns;
  int seed = 100;
  for (const auto& r : regions) {
    const std::string stem = std::string("region") + std::to_string(seed);
    const std::string events = " --events " + std::to_string(kRegionEvents);
    weightedRuns.push_back(std::async(std::launch::async, [&dir, stem, seed, a = std::string(r.arguments)] {
      return generate(dir, stem + "w.out", a + " --seed " + std::to_string(seed) + " --events 20000");
    }));
    unweightedRuns.push_back(std::async(std::launch::async, [&dir, stem, events, seed, a = std::string(r.arguments)] {
      return generate(dir, stem + "u.out", a + " --unweighted --seed " + std::to_string(seed + 1) + events);
    }));
    seed += 2;
  }
  for (std::size_t k = 0; k < std::size(regions); ++k) {
    SCOPED_TRACE(regions[k].name);
    const Sample weightedRun = weightedRuns[k].get();
    const Sample unweightedRun = unweightedRuns[k].get();
    const dvcsio::WeightedSample w = dvcsio::weighSample(weightedRun.events, weightedRun.run, {}, "weighted");
    std::vector<const dvcsio::EventRecord*> fiducial;
    std::vector<double> weights;
    for (std::size_t i = 0; i < w.weights.size(); ++i)
      if (w.weights[i].fiducial) {
        fiducial.push_back(&weightedRun.events[i]);
        weights.push_back(w.weights[i].wPhi);
      }
    const struct {
      const char* name;
      double (*value)(const dvcsio::EventRecord&);
    } variables[] = {
        {"phi", [](const dvcsio::EventRecord& e) { return e.phiHadron; }},
        {"Q2", [](const dvcsio::EventRecord& e) { return e.Q2; }},
        {"xB", [](const dvcsio::EventRecord& e) { return e.xB; }},
        {"t", [](const dvcsio::EventRecord& e) { return e.t; }},
    };
    for (const auto& v : variables) {
      std::vector<double> a, b;
      for (const auto& e : unweightedRun.events) a.push_back(v.value(e));
      for (const auto* e : fiducial) b.push_back(v.value(*e));
      const double probability = shapeProbability(a, b, weights);
      RecordProperty(std::string(regions[k].name) + " probability " + v.name, std::to_string(probability));
      EXPECT_GT(probability, kRegionProbability) << v.name;
    }
    const dvcsio::WeightedSample u = dvcsio::weighSample(unweightedRun.events, unweightedRun.run, {}, "unweighted");
    const double pull = (u.fiducial.value - w.fiducial.value) / std::hypot(u.fiducial.error, w.fiducial.error);
    RecordProperty(std::string(regions[k].name) + " pull", std::to_string(pull));
    EXPECT_LT(std::abs(pull), kLargestPull) << "unweighted " << u.fiducial.value << " +- " << u.fiducial.error
                                            << " nb, weighted " << w.fiducial.value << " +- " << w.fiducial.error;
    for (const auto& e : unweightedRun.events)
      ASSERT_GE(dvcsio::photonElectronAngle(e), 5.0 * std::numbers::pi / 180.0 * (1 - 1e-5));
  }
}

// The CLAS12 job convention: dvcsgen --trig N --seed S --docker --lund FILE
// writes a LUND file of exactly N events, the file dvcstool lund writes from
// the same run, and records it; the event file holds the events outside the
// fiducial region too. In both modes.
TEST(LundOfTheRun, HoldsExactlyTheEventsAskedForAsDvcstoolWritesThem) {
  ScratchDir dir;
  const struct {
    const char* name;
    const char* arguments;
  } runs[] = {{"weighted", "--trig 1000 --seed 3 --docker"},
              {"unweighted", "--trig 1000 --seed 3 --docker --unweighted --beam-polarization 0.85"},
              {"11 GeV", "--trig 300 --seed 5 --beam-energy 11 --q2-min 2 --q2-max 8"}};
  int k = 0;
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string stem = "run" + std::to_string(++k);
    const Sample s = generate(dir, stem + ".out", std::string(r.arguments) + " --lund " + stem + ".lund");
    const long wanted = s.run.settings.eventsWanted;
    EXPECT_EQ(s.run.settings.lundFile, stem + ".lund");
    const std::string lund = readFile(dir.path() / (stem + ".lund"));
    // Four lines per event: the header and three particles.
    EXPECT_EQ(std::count(lund.begin(), lund.end(), '\n'), 4 * wanted);
    if (!s.run.settings.unweighted) {
      EXPECT_GT(static_cast<long>(s.events.size()), wanted) << "all events counted";
    }
    const std::string command = "cd '" + dir.path().string() + "' && '" DVCSTOOL_PATH "' lund " + stem +
                                ".out -o " + stem + ".tool.lund > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(lund, readFile(dir.path() / (stem + ".tool.lund"))) << "not the file of dvcstool lund";
  }
}

// The target cell: every vertex of the LUND file on the beam axis inside the
// cell [cm], uniform along it (a chi2 test of 10 bins, failing by chance with
// probability 1e-3), the HepMC3 vertex of each event at the same place in mm,
// and the cell recorded. The default cell is the origin.
TEST(TargetCell, VerticesLieUniformlyInTheCellInBothExports) {
  constexpr double kLength = 5.0, kCenter = -3.0;  // [cm]
  constexpr int kCellBins = 10;
  ScratchDir dir;
  const Sample s = generate(dir, "cell.out", "-n 4000 --seed 2 --target-length 5 --target-center -3");
  EXPECT_EQ(s.run.settings.targetLengthCm, kLength);
  EXPECT_EQ(s.run.settings.targetCenterCm, kCenter);
  for (const char* format : {"lund", "hepmc3"}) {
    const std::string command = "cd '" + dir.path().string() + "' && '" DVCSTOOL_PATH "' " + format +
                                " --all-events cell.out > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::ifstream lund(dir.path() / "cell.lund");
  std::vector<double> vz;
  for (std::string header; std::getline(lund, header);) {
    double z = 0;
    for (int p = 0; p < 3; ++p) {
      std::string particle;
      ASSERT_TRUE(std::getline(lund, particle));
      std::istringstream in(particle);
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), 14u) << particle;
      EXPECT_EQ(v[11], 0.0);
      EXPECT_EQ(v[12], 0.0);
      if (p == 0) z = v[13];
      EXPECT_EQ(v[13], z) << "one vertex per event";
    }
    vz.push_back(z);
  }
  ASSERT_EQ(vz.size(), s.events.size());
  std::vector<double> counts(kCellBins);
  for (double z : vz) {
    ASSERT_TRUE(z >= kCenter - kLength / 2 && z <= kCenter + kLength / 2) << z;
    counts[std::min(kCellBins - 1, static_cast<int>((z - (kCenter - kLength / 2)) / kLength * kCellBins))] += 1;
  }
  double chi2 = 0;
  const double expected = static_cast<double>(vz.size()) / kCellBins;
  for (double n : counts) chi2 += (n - expected) * (n - expected) / expected;
  EXPECT_GT(chi2Probability(chi2, kCellBins - 1), 1e-3) << "chi2 " << chi2;
  // HepMC3: the same place in mm, event by event.
  HepMC3::ReaderAscii reader((dir.path() / "cell.hepmc3").string());
  std::size_t read = 0;
  for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++read) {
    ASSERT_LT(read, vz.size());
    ASSERT_EQ(event.vertices().size(), 1u);
    // Both from the same double, LUND with ten digits: 1e-9 relative.
    EXPECT_NEAR(event.vertices().front()->position().z(), 10.0 * vz[read], 1e-8 * std::abs(vz[read]) * 10.0);
    EXPECT_EQ(event.vertices().front()->position().x(), 0.0);
  }
  EXPECT_EQ(read, vz.size());
  // The default cell: the origin, as ever.
  const Sample origin = generate(dir, "origin.out", "-n 50 --seed 2");
  EXPECT_EQ(origin.run.settings.targetLengthCm, 0.0);
  const std::string command = "cd '" + dir.path().string() + "' && '" DVCSTOOL_PATH "' lund --all-events origin.out > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const std::string& line : testsupport::splitLines(readFile(dir.path() / "origin.lund"))) {
    if (std::count(line.begin(), line.end(), ' ') == 13) {
      EXPECT_TRUE(line.ends_with(" 0 0 0")) << line;
    }
  }
}
