/*
 * Checks the text of writeLund by reading it back as numbers and comparing these with the events
 * and weights that went in. Fixture text goes through parseEvents and weighSample, and the events
 * and their sample then go together to writeLund. Weights belong to events by position, so both
 * must come from the same vector. An event takes four lines: a header of ten numbers, then
 * electron, photon and proton with fourteen each.
 */
#include "LundWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Constants.h"
#include "Defaults.h"
#include "EventFixture.h"
#include "FailingStream.h"

namespace {

// %.10g: at most half a unit in the tenth significant digit.
constexpr double kPrinted = 5e-10;

// Extraction stops at the first token that is no number, and eof() tells that from the end of the
// line: "3 x 5" yields {3} with eof() false. The check does not abort, so callers still test the
// size before indexing.
std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  EXPECT_TRUE(in.eof()) << "not all numbers: " << line;
  return values;
}

TEST(LundWriter, ParsesBackToTheEvents) {
  const auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  const double polarization = -0.8;
  // The trials may not be fewer than the events, nor the polarization beyond 1, or weighSample
  // throws.
  const auto sample = dvcsio::weighSample(events, 40, {5.0, polarization, {}, {}}, "fixture");
  std::ostringstream out;
  dvcsio::writeLund(out, events, sample, dvcsio::ExportedEvents::kAll);

  std::istringstream in(out.str());
  std::string line;
  for (std::size_t n = 0; n < events.size(); ++n) {
    const std::string name = "event " + std::to_string(n + 1);
    ASSERT_TRUE(std::getline(in, line)) << name;
    const auto header = numbers(line);
    ASSERT_EQ(header.size(), 10u) << name << ": " << line;
    const double wPhi = sample.weights[n].wPhi;
    const std::vector<double> expected = {3, 1, 1, 0, polarization, 11, 5.75, 2212,
                                          dvcsio::kLundProcessId, wPhi};
    // Exact comparison works because short decimals such as -0.8 survive ten digits unchanged; the
    // computed weight in column ten does not, hence its relative tolerance.
    for (int c = 0; c < 9; ++c) EXPECT_EQ(header[c], expected[c]) << name << ", header column " << c + 1;
    EXPECT_NEAR(header[9], wPhi, std::abs(wPhi) * kPrinted) << name << ": weight";

    const int pdg[3] = {11, 22, 2212};
    // The masses of the kinematics: the generator's electron is massless.
    const double mass[3] = {0.0, 0.0, dvcsgen::kProtonMass};
    const std::array<double, 3> momenta[3] = {events[n].electron, events[n].photon, events[n].proton};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(std::getline(in, line)) << name;
      const auto p = numbers(line);
      ASSERT_EQ(p.size(), 14u) << name << ": " << line;
      EXPECT_EQ(p[0], i + 1) << name << ": index";
      EXPECT_EQ(p[1], 0) << name << ": lifetime";
      EXPECT_EQ(p[2], 1) << name << ": active";
      EXPECT_EQ(p[3], pdg[i]) << name << ": pdg";
      EXPECT_EQ(p[4], 0) << name << ": parent";
      EXPECT_EQ(p[5], 0) << name << ": daughter";
      // The file's six digits come back exactly through %.10g.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p[6 + c], momenta[i][c]) << name << ", particle " << i;
      // Energy and mass columns one on-shell pair: E^2 = p^2 + m^2.
      EXPECT_EQ(p[10], mass[i]) << name << ", particle " << i << ": mass";
      // Recomputed from the momentum and mass just read, so the line must agree with itself:
      // momentum (0, 0, 3) without mass needs energy 3 within 1.5e-9.
      const double e = std::sqrt(p[6] * p[6] + p[7] * p[7] + p[8] * p[8] + p[10] * p[10]);
      EXPECT_NEAR(p[9], e, e * kPrinted) << name << ", particle " << i << ": energy";
      for (int c = 11; c < 14; ++c) EXPECT_EQ(p[c], 0.0) << name << ": vertex";
    }
  }
  EXPECT_FALSE(std::getline(in, line)) << "more lines than events: " << line;
}

// By default only the events inside the fiducial region (fixture events 1
// and 2), whose weights sum to the fiducial cross-section.
TEST(LundWriter, HoldsTheFiducialEventsByDefault) {
  const auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  const auto sample = dvcsio::weighSample(events, 40, {}, "fixture");
  std::ostringstream out;
  dvcsio::writeLund(out, events, sample, dvcsio::ExportedEvents::kFiducial);
  std::istringstream in(out.str());
  std::vector<std::array<double, 3>> photons;
  double sum = 0;
  for (std::string line; std::getline(in, line);) {
    const auto header = numbers(line);
    ASSERT_EQ(header.size(), 10u) << line;
    sum += header[9];
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(std::getline(in, line));
      const auto p = numbers(line);
      // The photon is the second particle line; its momentum identifies which event was written.
      if (i == 1) photons.push_back({p[6], p[7], p[8]});
    }
  }
  // Comparing whole vectors also catches a missing, extra or reordered event.
  EXPECT_EQ(photons, (std::vector<std::array<double, 3>>{events[0].photon, events[1].photon}));
  // Two weights printed with 10 digits.
  EXPECT_NEAR(sum, sample.fiducial.value, 2 * kPrinted * sample.fiducial.value);
}

TEST(LundWriter, FullStreamIsAnError) {
  const auto events = dvcsio::parseEvents(fixture::text(fixture::standardSpecs()), "fixture", fixture::kBounds);
  const auto sample = dvcsio::weighSample(events, 40, {}, "fixture");
  fixture::FullDiskBuffer buffer(300);
  std::ostream out(&buffer);
  // A std::ostream by default only sets its state bits when its buffer fails, so the exception has
  // to come from writeLund checking the stream.
  EXPECT_THROW(dvcsio::writeLund(out, events, sample, dvcsio::ExportedEvents::kAll), dvcsio::OutputError);
}

}  // namespace
