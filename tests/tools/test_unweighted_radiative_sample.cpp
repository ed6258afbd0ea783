// The unweighted mode with radiative corrections against the weighted
// radiative run, and with every piece off against the Born unweighted run,
// with the real model: the program runs in a scratch directory at fixed
// seeds. The observed distributions and the fiducial cross-sections are
// compared with statistical tests (a chi2 test fails by chance with
// probability 1e-4, a cross-section, 4 standard deviations, with 6e-5); the
// exports carry the radiated photons.

#include "EventReader.h"
#include "GeneratedSample.h"
#include "RunInfo.h"
#include "TestSupport.h"
#include "Weights.h"

#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/ReaderAscii.h>
#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using Sample = fixture::GeneratedSample;

constexpr long kEvents = 20000;
// Smallest probability of a chi2 test that passes.
constexpr double kSmallestProbability = 1e-4;
// Largest difference of two cross-sections, in combined standard deviations.
constexpr double kLargestPull = 4.0;
// Equal-count bins of the unweighted sample for Q2, xB and phi.
constexpr int kBins = 10;
// Bin edges of the lab missing energy [GeV]: the first bin holds the events
// without a photon above the threshold of 1e-3 GeV (E_miss 0 to the file's
// rounding), the rest the radiative tail on a logarithmic scale.
const std::vector<double> kMissingEnergyEdges = {1e-3, 0.01, 0.03, 0.1, 0.3, 1.0};
// The exclusivity cut of the second cross-section comparison [GeV].
constexpr double kMissingEnergyCut = 0.2;
// Largest imbalance of an exported event, relative to E + M: the six
// significant digits of the event file (5e-6 relative) on each of the up to
// five final-state momenta, which each carry up to E.
constexpr double kMomentumRounding = 5 * 5e-6;
// The rounding of 1 - z3 < 1 in six digits, at most 5e-7: the FSR photon
// e' (1 - z3)/z3 carries it as a relative error 5e-7/z3 of up to E, large
// for the rare hard photon that leaves the electron little (z3 -> 0).
constexpr double kFractionRounding = 5e-7;

// The largest imbalance of the exported event of line `e` [GeV].
double imbalanceAllowed(const dvcsio::EventRecord& e, double E, double M) {
  return kMomentumRounding * (E + M) + E * kFractionRounding / (1.0 - e.oneMinusZ3);
}

double chi2Probability(double chi2, int degrees) { return boost::math::gamma_q(0.5 * degrees, 0.5 * chi2); }

// The probability of chi2 between the shapes of the unweighted sample's
// values `a` (counts) and the weighted sample's values `b` with weights `w`
// (variance sum w^2), in the bins between `edges`; bins - 1 degrees of freedom.
double shapeProbability(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& w,
                        const std::vector<double>& edges) {
  const std::size_t bins = edges.size() + 1;
  const auto bin = [&](double v) { return std::upper_bound(edges.begin(), edges.end(), v) - edges.begin(); };
  std::vector<double> n(bins), sum(bins), squares(bins);
  for (double v : a) n[bin(v)] += 1.0;
  double total = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    sum[bin(b[i])] += w[i];
    squares[bin(b[i])] += w[i] * w[i];
    total += w[i];
  }
  const double count = static_cast<double>(a.size());
  double chi2 = 0.0;
  for (std::size_t k = 0; k < bins; ++k) {
    const double difference = n[k] / count - sum[k] / total;
    chi2 += difference * difference / (n[k] / (count * count) + squares[k] / (total * total));
  }
  return chi2Probability(chi2, static_cast<int>(bins) - 1);
}

// The inner edges of kBins bins of equal count of `values`.
std::vector<double> equalCountEdges(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> edges;
  for (int b = 1; b < kBins; ++b) edges.push_back(values[values.size() * b / kBins]);
  return edges;
}

Sample generate(const ScratchDir& dir, const std::string& name, const std::string& arguments) {
  return fixture::generateSample(DVCSGEN_PATH, dir.path(), name, arguments);
}

class UnweightedRadiativeSample : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new ScratchDir;
    const std::string events = " --events " + std::to_string(kEvents);
    auto w = std::async(std::launch::async,
                        [&] { return generate(*dir, "weighted.out", "--radiative --seed 21" + events); });
    auto u = std::async(std::launch::async, [&] {
      return generate(*dir, "unweighted.out", "--radiative --unweighted --seed 22" + events);
    });
    // Every piece off, against the Born run of the unweighted mode.
    auto o = std::async(std::launch::async, [&] {
      return generate(*dir, "off.out",
                      "--radiative --unweighted --no-isr --no-fsr --no-k-factor --no-vacuum-polarisation --seed 23" +
                          events);
    });
    auto b = std::async(std::launch::async, [&] { return generate(*dir, "born.out", "--unweighted --seed 24" + events); });
    weighted = new Sample(w.get());
    unweighted = new Sample(u.get());
    off = new Sample(o.get());
    born = new Sample(b.get());
  }
  static void TearDownTestSuite() {
    delete weighted;
    delete unweighted;
    delete off;
    delete born;
    delete dir;
  }
  static ScratchDir* dir;
  static Sample* weighted;
  static Sample* unweighted;
  static Sample* off;
  static Sample* born;
};
ScratchDir* UnweightedRadiativeSample::dir = nullptr;
Sample* UnweightedRadiativeSample::weighted = nullptr;
Sample* UnweightedRadiativeSample::unweighted = nullptr;
Sample* UnweightedRadiativeSample::off = nullptr;
Sample* UnweightedRadiativeSample::born = nullptr;

// The observed variables from the momenta and the nominal beam, as dvcstool
// selects them; phi is the vertex azimuth, column 4, in both samples.
TEST_F(UnweightedRadiativeSample, FollowsTheWeightedSampleInQ2XbPhiAndMissingEnergy) {
  const dvcsio::WeightedSample w = dvcsio::weighSample(weighted->events, weighted->run, {}, "weighted.out");
  const dvcsio::WeightedSample u = dvcsio::weighSample(unweighted->events, unweighted->run, {}, "unweighted.out");
  const double E = weighted->run.settings.beamEnergy, M = weighted->run.settings.targetMass;
  const struct {
    const char* name;
    std::function<double(const dvcsio::EventRecord&)> value;
    bool equalCount;  // else kMissingEnergyEdges
  } variables[] = {
      {"Q2", [&](const auto& e) { return dvcsio::observedKinematics(e, E, M).Q2; }, true},
      {"xB", [&](const auto& e) { return dvcsio::observedKinematics(e, E, M).xB; }, true},
      {"phi", [](const auto& e) { return e.phiHadron; }, true},
      {"E_miss", [&](const auto& e) { return dvcsio::observedKinematics(e, E, M).missingEnergy; }, false},
  };
  for (const auto& v : variables) {
    std::vector<double> a, b, weights;
    for (std::size_t i = 0; i < u.weights.size(); ++i)
      if (u.weights[i].fiducial) a.push_back(v.value(unweighted->events[i]));
    for (std::size_t i = 0; i < w.weights.size(); ++i)
      if (w.weights[i].fiducial) {
        b.push_back(v.value(weighted->events[i]));
        weights.push_back(w.weights[i].wPhi);
      }
    ASSERT_GT(a.size(), kEvents / 2) << v.name << ": the fiducial events of the unweighted sample";
    const double probability =
        shapeProbability(a, b, weights, v.equalCount ? equalCountEdges(a) : kMissingEnergyEdges);
    RecordProperty(std::string("probability ") + v.name, std::to_string(probability));
    EXPECT_GT(probability, kSmallestProbability) << v.name;
  }
}

// The fiducial region on the observed variables (the Born box and the photon
// cuts), with and without an exclusivity cut on the lab missing energy.
TEST_F(UnweightedRadiativeSample, FiducialCrossSectionIsTheWeightedOne) {
  for (const std::optional<double> cut : {std::optional<double>{}, std::optional<double>{kMissingEnergyCut}}) {
    dvcsio::WeightOptions options;
    options.maxMissingEnergy = cut;
    const dvcsio::WeightedSample w = dvcsio::weighSample(weighted->events, weighted->run, options, "weighted.out");
    const dvcsio::WeightedSample u =
        dvcsio::weighSample(unweighted->events, unweighted->run, options, "unweighted.out");
    const double pull = (u.fiducial.value - w.fiducial.value) / std::hypot(u.fiducial.error, w.fiducial.error);
    const std::string name = cut ? "E_miss < 0.2 GeV" : "no exclusivity cut";
    RecordProperty("pull, " + name, std::to_string(pull));
    EXPECT_LT(std::abs(pull), kLargestPull) << name << ": unweighted " << u.fiducial.value << " +- "
                                            << u.fiducial.error << " nb, weighted " << w.fiducial.value << " +- "
                                            << w.fiducial.error;
    // The cut takes the radiative tail out: fewer events, a smaller cross-section.
    if (cut) {
      EXPECT_LT(u.fiducialEvents, static_cast<long long>(unweighted->events.size())) << name;
    }
  }
  // The run's own figure is the sum of its events' weights over the whole vertex box.
  const dvcsio::WeightedSample all = dvcsio::weighSample(unweighted->events, unweighted->run, {}, "unweighted.out");
  const dvcsgen::UnweightedResult& figures = *unweighted->run.counts.unweighted;
  EXPECT_NEAR(all.whole.value, figures.crossSection, 1e-9 * figures.crossSection);
}

// With every piece off the vertex is the observed point: the fiducial
// region on the observed variables of the widened box, mapped at E, is the
// Born run's region, and so is its cross-section.
TEST_F(UnweightedRadiativeSample, WithEveryPieceOffIsTheBornRun) {
  const dvcsio::WeightedSample o = dvcsio::weighSample(off->events, off->run, {}, "off.out");
  const dvcsio::WeightedSample b = dvcsio::weighSample(born->events, born->run, {}, "born.out");
  const double pull = (o.fiducial.value - b.fiducial.value) / std::hypot(o.fiducial.error, b.fiducial.error);
  RecordProperty("pull", std::to_string(pull));
  EXPECT_LT(std::abs(pull), kLargestPull) << "corrections off " << o.fiducial.value << " +- " << o.fiducial.error
                                          << " nb, Born " << b.fiducial.value << " +- " << b.fiducial.error;
  // No photon is made, and every vertex is physical at E^ = E.
  EXPECT_EQ(off->run.counts.radiative->isrPhotons + off->run.counts.radiative->fsrPhotons, 0);
  for (const auto& e : off->events) ASSERT_EQ(e.oneMinusZ1 + e.oneMinusZ3, 0.0);
}

// The record: the bands and the checksum of the table, few events above
// their bound, and the FSR weight's mean 1 over the trials, u3 being uniform.
TEST_F(UnweightedRadiativeSample, RecordsItsMajorantAndItsOverflows) {
  const auto& record = unweighted->record;
  const auto& bands = record.at("radiative").at("majorant_isr_bands");
  EXPECT_EQ(bands.front().get<double>(), 0.0);
  EXPECT_EQ(bands.back().get<double>(), 1.0);
  const dvcsgen::UnweightedResult& figures = *unweighted->run.counts.unweighted;
  ASSERT_EQ(figures.bandIntegrals.size() + 1, bands.size());
  double sum = 0.0;
  for (double b : figures.bandIntegrals) {
    EXPECT_GT(b, 0.0);
    sum += b;
  }
  EXPECT_NEAR(sum, figures.majorantIntegral, 1e-12 * figures.majorantIntegral);
  EXPECT_EQ(figures.majorantChecksum.size(), 32u);
  // At most 1e-4 of the events above their cell's bound, as in the Born run.
  EXPECT_LE(figures.overweightCount, kEvents / 10000) << "largest ratio " << figures.largestOverweight;
  // w3 lies in [1/2, 1 + 3 beta/8]: its standard deviation is below 1/4.
  const dvcsgen::RadiativeResult& r = *unweighted->run.counts.radiative;
  const double trials = static_cast<double>(unweighted->run.counts.trialCount);
  EXPECT_NEAR(r.w3Sum / trials, 1.0, 4.0 * 0.25 / std::sqrt(trials));
  EXPECT_GT(r.isrPhotons, 0);
  EXPECT_GT(r.fsrPhotons, 0);
  const auto& columns = record.at("event_columns");
  ASSERT_EQ(columns.size(), 18u);
  EXPECT_EQ(columns[15], "beam_helicity");
  EXPECT_EQ(columns[17], "fsr_one_minus_z3");
}

// Sums of the four-momenta of a set of particles [GeV].
struct FourMomentum {
  double px = 0, py = 0, pz = 0, e = 0;
  void add(double x, double y, double z, double energy, double sign = 1.0) {
    px += sign * x;
    py += sign * y;
    pz += sign * z;
    e += sign * energy;
  }
};

// LUND and HepMC3 hold the radiated photons of every event, so that its
// particles balance the beam and target; each event weighs the run's common
// weight times its factor.
TEST_F(UnweightedRadiativeSample, ExportsHoldTheRadiatedPhotons) {
  for (const char* format : {"lund", "hepmc3"}) {
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' " + format +
                                " unweighted.out --all-events -o unweighted." + format + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const auto& s = unweighted->run.settings;
  const double E = s.beamEnergy, M = s.targetMass;
  const double common =
      unweighted->run.counts.unweighted->majorantIntegral / static_cast<double>(unweighted->run.counts.trialCount);
  std::ifstream lund(dir->path() / "unweighted.lund");
  long long photons = 0;
  for (std::size_t i = 0; i < unweighted->events.size(); ++i) {
    std::string header;
    ASSERT_TRUE(std::getline(lund, header)) << "event " << i + 1;
    std::istringstream in(header);
    std::vector<double> h;
    for (double x; in >> x;) h.push_back(x);
    ASSERT_EQ(h.size(), 10u) << header;
    EXPECT_NEAR(h[9], common * unweighted->events[i].volume, 1e-5 * common) << "event " << i + 1;
    FourMomentum balance;
    balance.add(0, 0, E, E + M, -1.0);
    for (int k = 0; k < static_cast<int>(h[0]); ++k) {
      std::string line;
      ASSERT_TRUE(std::getline(lund, line));
      std::istringstream p(line);
      std::vector<double> v;
      for (double x; p >> x;) v.push_back(x);
      ASSERT_EQ(v.size(), 14u) << line;
      // Type 1: the particles Geant4 propagates; type 0 documents the electrons between the vertices.
      if (v[2] == 1.0) balance.add(v[6], v[7], v[8], v[9]);
      if (v[2] == 1.0 && v[3] == 22.0 && k >= 3) ++photons;
    }
    for (double c : {balance.px, balance.py, balance.pz, balance.e})
      ASSERT_NEAR(c, 0.0, imbalanceAllowed(unweighted->events[i], E, M))
          << "event " << i + 1 << ": the final state of " << header;
  }
  const dvcsgen::RadiativeResult& r = *unweighted->run.counts.radiative;
  EXPECT_EQ(photons, r.isrPhotons + r.fsrPhotons);

  // HepMC3: every vertex balances, and the event carries its helicity and 1 - z.
  std::ifstream hepmc3(dir->path() / "unweighted.hepmc3");
  HepMC3::ReaderAscii reader(hepmc3);
  std::size_t read = 0;
  for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++read) {
    ASSERT_LT(read, unweighted->events.size());
    EXPECT_EQ(event.attribute_as_string("beam_helicity"), "0") << "event " << read + 1;
    EXPECT_FALSE(event.attribute_as_string("one_minus_z1").empty()) << "event " << read + 1;
    for (const auto& vertex : event.vertices()) {
      FourMomentum balance;
      for (const auto& p : vertex->particles_in())
        balance.add(p->momentum().px(), p->momentum().py(), p->momentum().pz(), p->momentum().e(), -1.0);
      for (const auto& p : vertex->particles_out())
        balance.add(p->momentum().px(), p->momentum().py(), p->momentum().pz(), p->momentum().e());
      for (double c : {balance.px, balance.py, balance.pz, balance.e})
        ASSERT_NEAR(c, 0.0, imbalanceAllowed(unweighted->events[read], E, M)) << "event " << read + 1;
    }
  }
  EXPECT_EQ(read, unweighted->events.size());
}

}  // namespace
