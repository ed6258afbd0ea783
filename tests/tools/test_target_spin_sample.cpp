// Unweighted samples on a polarised target, with the real model: the program
// runs in a scratch directory at fixed seeds, and the events' target spin
// states are compared with the model at each event's own kinematics. Given an
// event (its kinematics, azimuths and beam helicity state), its state is +1
// with probability sigma(+)/(sigma(+) + sigma(-)), sigma(tau) the cross-section
// of spin tau P_t n: the mean of tau is a = P_t A(event), A the model's
// target-spin asymmetry there. Each statistical test fails by chance with the
// probability it states.

#include "TestSupport.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "GeneratedSample.h"
#include "RunInfo.h"
#include "TOstrel.h"
#include "Weights.h"

#include <HepMC3/GenEvent.h>
#include <HepMC3/ReaderAscii.h>
#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using testsupport::readFile;

constexpr long kEvents = 60000;
constexpr double kTargetPolarization = 0.8;
constexpr double kBeamPolarization = 0.85;
// The transverse sample's spin azimuth in the laboratory [deg].
constexpr double kTargetAzimuthDeg = 30.0;
// Largest |fitted scale - 1| of the spin tags against the model, in standard
// deviations: passes by chance with probability 99.73 %.
constexpr double kLargestPull = 3.0;
// Smallest significance of the asymmetry itself (the scale against 0), in
// standard deviations: the tags are not random.
constexpr double kSmallestSignificance = 5.0;
// Smallest probability of a chi2 test that passes.
constexpr double kSmallestProbability = 0.01;
// Bins of the binned asymmetries.
constexpr int kBins = 12;
// Share of events above their cell's bound that the majorant may leave: the
// unweighted mode's own warning level.
constexpr double kOverweightShare = 1e-4;

using Sample = fixture::GeneratedSample;

Sample generate(const ScratchDir& dir, const std::string& name, const std::string& arguments) {
  return fixture::generateSample(DVCSGEN_PATH, dir.path(), name, arguments);
}

double chi2Probability(double chi2, int degrees) { return boost::math::gamma_q(0.5 * degrees, 0.5 * chi2); }

// Each event's expected mean spin tag a = P_t (s+ - s-)/(s+ + s-) at its own
// kinematics, beam helicity and electron azimuth, and its Trento spin azimuth
// phi_S [rad], from the model's own frame conversion.
struct Expectation {
  std::vector<double> meanTag;
  std::vector<double> phiS;
};

Expectation expect(const Sample& s) {
  const dvcsgen::RunSettings& settings = s.run.settings;
  TOstrel model(settings.beamEnergy);
  const double pt = *settings.targetPolarization;
  const double azimuth = settings.targetAzimuthDeg * std::numbers::pi / 180.0;
  // The direction written out here, not taken from the generator's helper.
  const TOstrelTargetSpin n = settings.targetDirection == dvcsgen::TargetDirection::kLongitudinal
                                  ? TOstrelTargetSpin{0.0, 0.0, 1.0}
                                  : TOstrelTargetSpin{std::cos(azimuth), std::sin(azimuth), 0.0};
  Expectation x;
  double plus[4], minus[4];
  for (const auto& e : s.events) {
    const double lambda = e.helicity * settings.beamPolarization.value_or(0.0);
    model.Kin(e.xB, e.Q2, e.t);
    model.SigmaAtPhi(e.phiHadron, lambda, {pt * n.x, pt * n.y, pt * n.z}, e.phiBeam, plus);
    model.Kin(e.xB, e.Q2, e.t);
    model.SigmaAtPhi(e.phiHadron, lambda, {-pt * n.x, -pt * n.y, -pt * n.z}, e.phiBeam, minus);
    x.meanTag.push_back((plus[3] - minus[3]) / (plus[3] + minus[3]));
    const TOstrelPhotonFrameSpin f = model.PhotonFrameSpin(n, e.phiBeam);
    x.phiS.push_back(std::atan2(f.y, f.x));
  }
  return x;
}

// The least-squares scale k of tau = k a over the events, and its standard
// deviation from the variance 1 - a^2 of each tag.
struct Scale {
  double value, error;
};
Scale fitScale(const std::vector<dvcsio::EventRecord>& events, const std::vector<double>& a) {
  double ta = 0, aa = 0, variance = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    ta += events[i].targetSpin * a[i];
    aa += a[i] * a[i];
    variance += a[i] * a[i] * (1.0 - a[i] * a[i]);
  }
  return {ta / aa, std::sqrt(variance) / aa};
}

// chi2 of the mean tags in bins of `x` (in [0, 2 pi)) against the mean of a,
// kBins degrees of freedom.
double binnedProbability(const std::vector<dvcsio::EventRecord>& events, const std::vector<double>& a,
                         const std::vector<double>& x) {
  std::vector<double> tags(kBins), expected(kBins), variance(kBins), n(kBins);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const double wrapped = x[i] - 2.0 * std::numbers::pi * std::floor(x[i] / (2.0 * std::numbers::pi));
    const int b = std::min(kBins - 1, static_cast<int>(wrapped / (2.0 * std::numbers::pi) * kBins));
    tags[b] += events[i].targetSpin;
    expected[b] += a[i];
    variance[b] += 1.0 - a[i] * a[i];
    n[b] += 1.0;
  }
  double chi2 = 0;
  for (int b = 0; b < kBins; ++b) chi2 += (tags[b] - expected[b]) * (tags[b] - expected[b]) / variance[b];
  return chi2Probability(chi2, kBins);
}

class TargetSpinSample : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new ScratchDir;
    const std::string common = " --unweighted --events " + std::to_string(kEvents) +
                               " --target-polarization " + std::to_string(kTargetPolarization);
    auto l = std::async(std::launch::async, [&] {
      return generate(*dir, "longitudinal.out",
                      "--seed 21 --beam-polarization " + std::to_string(kBeamPolarization) + common +
                          " --target-direction longitudinal");
    });
    auto t = std::async(std::launch::async, [&] {
      return generate(*dir, "transverse.out",
                      "--seed 22 --beam-energy 10.6" + common + " --target-direction transverse --target-azimuth " +
                          std::to_string(kTargetAzimuthDeg));
    });
    longitudinal = new Sample(l.get());
    transverse = new Sample(t.get());
  }
  static void TearDownTestSuite() {
    delete longitudinal;
    delete transverse;
    delete dir;
  }
  static ScratchDir* dir;
  static Sample* longitudinal;
  static Sample* transverse;
};
ScratchDir* TargetSpinSample::dir = nullptr;
Sample* TargetSpinSample::longitudinal = nullptr;
Sample* TargetSpinSample::transverse = nullptr;

TEST_F(TargetSpinSample, RecordsTheTargetAndCountsTheStates) {
  for (const Sample* s : {longitudinal, transverse}) {
    const auto& columns = s->record.at("event_columns");
    ASSERT_EQ(columns.size(), 17u);
    EXPECT_EQ(columns.back(), "target_spin");
    EXPECT_EQ(columns[15], "beam_helicity");
    const auto& u = s->record.at("unweighted");
    long plus = 0, minus = 0;
    for (const auto& e : s->events) {
      ASSERT_TRUE(e.targetSpin == 1.0 || e.targetSpin == -1.0);
      (e.targetSpin > 0 ? plus : minus) += 1;
    }
    EXPECT_EQ(u.at("target_spin_plus"), plus);
    EXPECT_EQ(u.at("target_spin_minus"), minus);
    EXPECT_EQ(plus + minus, kEvents);
    EXPECT_EQ(s->record.at("settings").at("target_polarization"), kTargetPolarization);
    // The majorant bounds every state: hardly an event above its bound.
    EXPECT_LE(static_cast<double>(u.at("overweight").get<long>()), kOverweightShare * kEvents);
  }
  EXPECT_EQ(longitudinal->record.at("settings").at("target_direction"), "longitudinal");
  EXPECT_EQ(transverse->record.at("settings").at("target_direction"), "transverse");
  EXPECT_EQ(transverse->record.at("settings").at("target_azimuth_deg"), kTargetAzimuthDeg);
}

// The longitudinal sample (5.75 GeV, beam 0.85): each tag follows P_t A at
// its event, A including the transverse admixture of a beam-line spin and the
// double-spin part of the event's helicity state; and A_UL in phi bins.
TEST_F(TargetSpinSample, LongitudinalTagsFollowTheModelAtEachEvent) {
  const Expectation x = expect(*longitudinal);
  const Scale k = fitScale(longitudinal->events, x.meanTag);
  RecordProperty("scale", std::to_string(k.value) + " +- " + std::to_string(k.error));
  EXPECT_LT(std::abs(k.value - 1.0), kLargestPull * k.error) << k.value << " +- " << k.error;
  EXPECT_GT(k.value / k.error, kSmallestSignificance) << k.value << " +- " << k.error;
  std::vector<double> phi;
  for (const auto& e : longitudinal->events) phi.push_back(e.phiHadron);
  const double p = binnedProbability(longitudinal->events, x.meanTag, phi);
  RecordProperty("probability", std::to_string(p));
  EXPECT_GT(p, kSmallestProbability);
}

// The transverse sample (10.6 GeV, unpolarised beam, spin at 30 deg in the
// laboratory): the tags follow P_t A_UT at each event, and their
// sin(phi - phi_S) amplitude is the model's.
TEST_F(TargetSpinSample, TransverseTagsFollowTheModelInSinPhiMinusPhiS) {
  const Expectation x = expect(*transverse);
  const Scale k = fitScale(transverse->events, x.meanTag);
  RecordProperty("scale", std::to_string(k.value) + " +- " + std::to_string(k.error));
  EXPECT_LT(std::abs(k.value - 1.0), kLargestPull * k.error) << k.value << " +- " << k.error;
  EXPECT_GT(k.value / k.error, kSmallestSignificance) << k.value << " +- " << k.error;

  // The amplitude c of tau = c sin(phi - phi_S) by least squares, for the
  // tags and for their expectation: the same within the tags' error.
  std::vector<double> delta;
  double ts = 0, as = 0, ss = 0, variance = 0;
  for (std::size_t i = 0; i < transverse->events.size(); ++i) {
    const double d = transverse->events[i].phiHadron - x.phiS[i];
    const double s = std::sin(d);
    delta.push_back(d);
    ts += transverse->events[i].targetSpin * s;
    as += x.meanTag[i] * s;
    ss += s * s;
    variance += s * s * (1.0 - x.meanTag[i] * x.meanTag[i]);
  }
  const double observed = ts / ss, expected = as / ss, error = std::sqrt(variance) / ss;
  RecordProperty("sin(phi - phi_S) amplitude", std::to_string(observed) + " +- " + std::to_string(error) +
                                                   ", model " + std::to_string(expected));
  EXPECT_LT(std::abs(observed - expected), kLargestPull * error) << observed << " vs " << expected;
  EXPECT_GT(std::abs(expected), kSmallestSignificance * error) << "the model's amplitude is too small to tell";
  const double p = binnedProbability(transverse->events, x.meanTag, delta);
  RecordProperty("probability", std::to_string(p));
  EXPECT_GT(p, kSmallestProbability);
}

// A transverse target makes the electron azimuth physical: the sample's
// phi_e is no longer flat against the spin. Its events' tags cannot be told
// without phi_e: at the opposite electron azimuth the expectation changes.
TEST_F(TargetSpinSample, TransverseExpectationDependsOnTheElectronAzimuth) {
  Sample turned = *transverse;
  for (auto& e : turned.events) e.phiBeam = std::fmod(e.phiBeam + std::numbers::pi, 2.0 * std::numbers::pi);
  const Expectation x = expect(turned);
  const Scale k = fitScale(transverse->events, x.meanTag);
  // With phi_e turned by pi the spin is reversed in the photon frame but for
  // its small longitudinal part: the scale comes out near -1, far from 1.
  EXPECT_GT(std::abs(k.value - 1.0), 10.0 * k.error) << k.value << " +- " << k.error;
}

// dvcstool exports the spin: LUND header column 4 is tau, HepMC3 carries the
// target attributes and tau per event beside the helicity.
TEST_F(TargetSpinSample, ExportsCarryTheTargetSpin) {
  for (const char* format : {"lund", "hepmc3"}) {
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' " + format +
                                " transverse.out -o transverse." + format + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const auto& events = transverse->events;
  std::istringstream lund(readFile(dir->path() / "transverse.lund"));
  std::string line;
  for (std::size_t i = 0; i < events.size() && std::getline(lund, line); ++i) {
    std::istringstream header(line);
    double v[5];
    for (double& x : v) header >> x;
    EXPECT_EQ(v[3], events[i].targetSpin) << "event " << i + 1;
    EXPECT_EQ(v[4], events[i].helicity) << "event " << i + 1;
    for (int k = 0; k < v[0]; ++k) std::getline(lund, line);
  }
  HepMC3::ReaderAscii reader((dir->path() / "transverse.hepmc3").string());
  std::size_t read = 0;
  for (HepMC3::GenEvent event; reader.read_event(event) && !reader.failed(); ++read) {
    ASSERT_LT(read, events.size());
    EXPECT_EQ(event.attribute_as_string("target_spin"), std::to_string(static_cast<int>(events[read].targetSpin)))
        << "event " << read + 1;
    if (read == 0) {
      EXPECT_EQ(event.run_info()->attribute_as_string("target_polarization"), "0.8");
      EXPECT_EQ(event.run_info()->attribute_as_string("target_spin_direction"),
                "transverse, laboratory azimuth 30 deg");
    }
  }
  EXPECT_EQ(read, events.size());
}

// Runs of other target settings are not one sample: the merge names the
// first setting in which they differ.
TEST_F(TargetSpinSample, RunsOfAnotherTargetDoNotMerge) {
  const std::string common = "--unweighted --events 200 --beam-polarization " + std::to_string(kBeamPolarization);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"reversed", common + " --target-polarization -" + std::to_string(kTargetPolarization)},
      {"unpolarised", common},
  };
  for (const auto& [name, arguments] : cases) {
    generate(*dir, name + ".out", "--seed 23 " + arguments);
    const std::string command = "cd '" + dir->path().string() + "' && '" DVCSTOOL_PATH "' weights longitudinal.out " +
                                name + ".out -o both.weights > both.log 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << name;
    EXPECT_NE(readFile(dir->path() / "both.log").find("target_polarization"), std::string::npos)
        << name << ": " << readFile(dir->path() / "both.log");
  }
}

// A weighted run on a polarised target samples what an unpolarised one does
// (the same events from the same seed); its weights give both spin states:
// w_phi that of +1 and a last column that of -1, in the ratio of the model's
// two cross-sections at each event's azimuths, and their mean the w_phi of an
// unpolarised target (the model is linear in the spin).
TEST(WeightedTargetSpin, WeightsGiveBothStatesOverTheUnpolarisedSample) {
  const ScratchDir dir;
  const std::string common = "--seed 31 --events 300 --beam-energy 10.6";
  const Sample plain = generate(dir, "plain.out", common);
  const Sample polarised = generate(dir, "polarised.out", common + " --target-polarization 0.8 --target-direction "
                                                                  "transverse --target-azimuth 30");
  EXPECT_EQ(readFile(dir.path() / "polarised.out"), readFile(dir.path() / "plain.out"));
  EXPECT_EQ(polarised.record.at("event_columns").size(), 15u);

  dvcsio::WeightOptions options;
  options.beamPolarization = 0.0;
  const auto both = dvcsio::weighSample(polarised.events, polarised.run, options, "polarised");
  const auto unpolarised = dvcsio::weighSample(plain.events, plain.run, options, "plain");
  TOstrel model(10.6);
  const double azimuth = 30.0 * std::numbers::pi / 180.0;
  const TOstrelTargetSpin up{0.8 * std::cos(azimuth), 0.8 * std::sin(azimuth), 0.0};
  const TOstrelTargetSpin down{-up.x, -up.y, 0.0};
  double plus[4], minus[4];
  int differing = 0;
  for (std::size_t i = 0; i < both.weights.size(); ++i) {
    const auto& e = polarised.events[i];
    const auto& w = both.weights[i];
    EXPECT_EQ(w.w, unpolarised.weights[i].w) << "event " << i + 1;
    // sigma(+S) + sigma(-S) = 2 sigma(0) to the rounding of the sums.
    EXPECT_NEAR((w.wPhi + w.wPhiMinus) / 2.0, unpolarised.weights[i].wPhi, 1e-12 * unpolarised.weights[i].wPhi)
        << "event " << i + 1;
    model.Kin(e.xB, e.Q2, e.t);
    model.SigmaAtPhi(e.phiHadron, 0.0, up, e.phiBeam, plus);
    model.Kin(e.xB, e.Q2, e.t);
    model.SigmaAtPhi(e.phiHadron, 0.0, down, e.phiBeam, minus);
    EXPECT_NEAR(w.wPhi / w.wPhiMinus, plus[3] / minus[3], 1e-12 * plus[3] / minus[3]) << "event " << i + 1;
    if (std::abs(w.wPhi / w.wPhiMinus - 1.0) > 0.01) ++differing;
  }
  EXPECT_GT(differing, 100) << "the target spin changes hardly any weight";

  // The weights file: six fields a line, the last w_phi of state -1.
  const std::string command = "cd '" + dir.path().string() + "' && '" DVCSTOOL_PATH
                              "' weights polarised.out -o polarised.weights > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream in(readFile(dir.path() / "polarised.weights"));
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    std::istringstream fields(line);
    long long number, run, sourceLine;
    double w, wPhi, wPhiMinus;
    ASSERT_TRUE(fields >> number >> w >> wPhi >> run >> sourceLine >> wPhiMinus) << line;
    EXPECT_NEAR(wPhiMinus, both.weights[n].wPhiMinus, 1e-9 * both.weights[n].wPhiMinus) << line;
    ++n;
  }
  EXPECT_EQ(n, both.weights.size());

  // LUND header column 4 of a weighted sample: the target polarisation of w_phi.
  const std::string lund = "cd '" + dir.path().string() + "' && '" DVCSTOOL_PATH
                           "' lund --all-events polarised.out -o polarised.lund > /dev/null";
  ASSERT_EQ(std::system(lund.c_str()), 0);
  std::istringstream header(readFile(dir.path() / "polarised.lund"));
  double columns[4];
  for (double& c : columns) header >> c;
  EXPECT_EQ(columns[3], 0.8);
}

}  // namespace
