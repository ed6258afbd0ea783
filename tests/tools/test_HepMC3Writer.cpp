#include "HepMC3Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenRunInfo.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/ReaderAscii.h>

#include "Constants.h"
#include "Defaults.h"
#include "EventFixture.h"
#include "FailingStream.h"

namespace {

constexpr long long kTrials = 40;
// Half a unit in the sixth significant digit: the precision of the event file.
constexpr double kFileRounding = 5e-6;
// Half a unit in the eleventh significant digit: the writer's %.10e.
constexpr double kWriterRounding = 5e-11;

struct Written {
  std::vector<dvcsio::EventRecord> events;
  dvcsio::WeightedSample sample;
  std::string text;
};

Written writeFixture(dvcsio::ExportedEvents which = dvcsio::ExportedEvents::kAll) {
  Written out;
  out.events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  out.sample = dvcsio::weighSample(out.events, kTrials, {}, "fixture");
  std::ostringstream stream;
  dvcsio::writeHepMC3(stream, out.events, out.sample, which);
  out.text = stream.str();
  return out;
}

TEST(HepMC3Writer, ReadsBackWithHepMC3sReader) {
  const Written w = writeFixture();
  std::istringstream in(w.text);
  HepMC3::ReaderAscii reader(in);
  std::size_t n = 0;
  for (;;) {
    HepMC3::GenEvent event;
    reader.read_event(event);
    if (reader.failed()) break;
    ASSERT_LT(n, w.events.size()) << "more events than written";
    const auto& record = w.events[n];
    const auto& weight = w.sample.weights[n];
    const std::string name = "event " + std::to_string(n + 1);
    ++n;
    EXPECT_EQ(event.event_number(), static_cast<int>(n)) << name;
    EXPECT_EQ(event.momentum_unit(), HepMC3::Units::GEV) << name;
    EXPECT_EQ(event.length_unit(), HepMC3::Units::MM) << name;

    // One vertex, two beams in, three final-state particles out.
    ASSERT_EQ(event.vertices().size(), 1u) << name;
    ASSERT_EQ(event.particles().size(), 5u) << name;
    const auto vertex = event.vertices()[0];
    ASSERT_EQ(vertex->particles_in().size(), 2u) << name;
    ASSERT_EQ(vertex->particles_out().size(), 3u) << name;
    const int beamPdg[2] = {11, 2212};
    for (int i = 0; i < 2; ++i) {
      const auto p = vertex->particles_in()[i];
      EXPECT_EQ(p->pid(), beamPdg[i]) << name;
      EXPECT_EQ(p->status(), 4) << name;
    }
    EXPECT_EQ(vertex->particles_in()[0]->momentum(),
              HepMC3::FourVector(0, 0, dvcsgen::kBeamEnergy, dvcsgen::kBeamEnergy)) << name;
    EXPECT_EQ(vertex->particles_in()[1]->momentum(), HepMC3::FourVector(0, 0, 0, dvcsgen::kProtonMass))
        << name;

    const int pdg[3] = {11, 22, 2212};
    const double mass[3] = {0.0, 0.0, dvcsgen::kProtonMass};
    const std::array<double, 3> momenta[3] = {record.electron, record.photon, record.proton};
    HepMC3::FourVector total;
    double rounding = 0;
    for (int i = 0; i < 3; ++i) {
      const auto p = vertex->particles_out()[i];
      const auto& m = p->momentum();
      EXPECT_EQ(p->pid(), pdg[i]) << name << ", particle " << i;
      EXPECT_EQ(p->status(), 1) << name << ", particle " << i;
      // Eleven significant digits reproduce the file's six-digit momenta exactly.
      EXPECT_EQ(m.px(), momenta[i][0]) << name << ", particle " << i;
      EXPECT_EQ(m.py(), momenta[i][1]) << name << ", particle " << i;
      EXPECT_EQ(m.pz(), momenta[i][2]) << name << ", particle " << i;
      // On shell, E = sqrt(p^2 + m^2), to the writer's rounding of E.
      const double e = std::sqrt(m.length2() + mass[i] * mass[i]);
      EXPECT_NEAR(m.e(), e, e * kWriterRounding) << name << ", particle " << i;
      EXPECT_EQ(p->generated_mass(), mass[i]) << name << ", particle " << i;
      total += m;
      rounding += kFileRounding * (std::abs(m.px()) + std::abs(m.py()) + std::abs(m.pz()));
    }
    // Energy-momentum balance to the precision of the file: each printed
    // component is off by at most kFileRounding relative, and an energy by at
    // most the sum of its components' errors.
    EXPECT_NEAR(total.px(), 0.0, rounding) << name;
    EXPECT_NEAR(total.py(), 0.0, rounding) << name;
    EXPECT_NEAR(total.pz(), dvcsgen::kBeamEnergy, rounding) << name;
    EXPECT_NEAR(total.e(), dvcsgen::kBeamEnergy + dvcsgen::kProtonMass, rounding) << name;

    // Weights in pb, written with 22 digits: exact.
    ASSERT_EQ(event.weights().size(), 2u) << name;
    EXPECT_EQ(event.weight("w_phi"), weight.wPhi * dvcsio::kPbPerNb) << name;
    EXPECT_EQ(event.weight("w"), weight.w * dvcsio::kPbPerNb) << name;

    // The whole-region sums of every event in pb, each weight its own,
    // written with 17 significant digits: exact.
    const auto cs = event.cross_section();
    ASSERT_TRUE(cs) << name;
    EXPECT_EQ(cs->xsec("w_phi"), w.sample.wholePhi.value * dvcsio::kPbPerNb) << name;
    EXPECT_EQ(cs->xsec_err("w_phi"), w.sample.wholePhi.error * dvcsio::kPbPerNb) << name;
    EXPECT_EQ(cs->xsec("w"), w.sample.whole.value * dvcsio::kPbPerNb) << name;
    EXPECT_EQ(cs->xsec_err("w"), w.sample.whole.error * dvcsio::kPbPerNb) << name;
    EXPECT_EQ(cs->get_accepted_events(), static_cast<long>(w.events.size())) << name;
    EXPECT_EQ(cs->get_attempted_events(), kTrials) << name;
  }
  EXPECT_EQ(n, w.events.size());

  const auto run = reader.run_info();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->tools().size(), 1u);
  EXPECT_EQ(run->tools()[0].name, "dvcstool");
  EXPECT_EQ(run->weight_names(), (std::vector<std::string>{"w_phi", "w"}));
  EXPECT_NE(run->attribute_as_string("sigma_whole_region_pb").find("NOT a physical total"),
            std::string::npos);
  EXPECT_NE(run->attribute_as_string("cross_section_region").find("NOT a physical total"),
            std::string::npos);
}

// What an analysis does with the file: cross-section over the sum of the
// weights, for each named weight, must be 1. By default the file holds the
// fiducial events only and gives the fiducial cross-sections; with every event
// it gives the whole-region sums. The fixture has two events of four inside.
TEST(HepMC3Writer, WeightsSumToTheWrittenCrossSection) {
  const struct {
    const char* name;
    dvcsio::ExportedEvents which;
    std::vector<int> numbers; // event numbers expected, the lines of the event file
  } cases[] = {{"fiducial events", dvcsio::ExportedEvents::kFiducial, {1, 2}},
               {"all events", dvcsio::ExportedEvents::kAll, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    const Written w = writeFixture(c.which);
    std::istringstream in(w.text);
    HepMC3::ReaderAscii reader(in);
    std::vector<int> numbers;
    double sums[2] = {0, 0};
    std::shared_ptr<HepMC3::GenCrossSection> last;
    for (;;) {
      HepMC3::GenEvent event;
      reader.read_event(event);
      if (reader.failed()) break;
      numbers.push_back(event.event_number());
      sums[0] += event.weight("w_phi");
      sums[1] += event.weight("w");
      last = event.cross_section();
    }
    EXPECT_EQ(numbers, c.numbers) << c.name;
    ASSERT_TRUE(last) << c.name;
    EXPECT_EQ(last->get_accepted_events(), static_cast<long>(c.numbers.size())) << c.name;
    // Weights written with 23 digits, the cross-sections with 17, a sum of
    // four: a few units of the 16th digit.
    constexpr double kSumRounding = 1e-14;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(sums[i] / last->xsec(i), 1.0, kSumRounding) << c.name << ", weight " << i;
    }
    // w and w_phi differ, and so do their sums: one value for both would be wrong for one.
    EXPECT_GT(std::abs(last->xsec(0) / last->xsec(1) - 1.0), 1e-3) << c.name;
    const auto run = reader.run_info();
    ASSERT_TRUE(run) << c.name;
    const bool warned = run->attribute_as_string("cross_section_region").find("NOT a physical total") !=
                        std::string::npos;
    EXPECT_EQ(warned, c.which == dvcsio::ExportedEvents::kAll) << c.name;
  }
}

// The beam of the file is the run's, from its record, not the default one.
TEST(HepMC3Writer, BeamOfTheRun) {
  const auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  auto run = dvcsio::defaultRunInfo(kTrials, "test");
  run.settings.beamEnergy = 10.6;  // [GeV]
  const auto sample = dvcsio::weighSample(events, run, {}, "fixture");
  std::ostringstream stream;
  dvcsio::writeHepMC3(stream, events, sample, dvcsio::ExportedEvents::kAll);
  std::istringstream in(stream.str());
  HepMC3::ReaderAscii reader(in);
  HepMC3::GenEvent event;
  reader.read_event(event);
  ASSERT_FALSE(reader.failed());
  EXPECT_EQ(event.vertices()[0]->particles_in()[0]->momentum(), HepMC3::FourVector(0, 0, 10.6, 10.6));
  EXPECT_NE(reader.run_info()->tools()[0].description.find("at 10.6 GeV"), std::string::npos)
      << reader.run_info()->tools()[0].description;
}

TEST(HepMC3Writer, FullStreamIsAnError) {
  const Written w = writeFixture();
  // Fail at the header, in the middle of the events, and just before the end.
  for (std::size_t capacity : {std::size_t{10}, w.text.size() / 2, w.text.size() - 5}) {
    fixture::FullDiskBuffer buffer(capacity);
    std::ostream out(&buffer);
    EXPECT_THROW(dvcsio::writeHepMC3(out, w.events, w.sample, dvcsio::ExportedEvents::kAll),
                 dvcsio::OutputError)
        << "capacity " << capacity << " of " << w.text.size();
  }
}

}  // namespace
