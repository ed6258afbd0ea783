/*
 * Checks how dvcsio::parseEvents turns event text into records and which lines it refuses. Each
 * call passes the text, a label that stands for the file name in messages, and the bounds that
 * give beam energy, target mass and column layout. Good text comes from kGood or from the
 * fixture's computed events; bad lines are largely kGood with chosen columns replaced by
 * withColumns. A refusal is an InputError, whose message has to name the label, the line and, for
 * a bad value, its column or columns. The last test alone goes through readEventFile and the file
 * system.
 */
#include "EventReader.h"

#include <gtest/gtest.h>

#include <string>

#include "EventFixture.h"
#include "TestSupport.h"

namespace {

using dvcsio::InputError;
using dvcsio::parseEvents;

// A line that passes each check, the base for the changed ones. Its momenta add up to (0, 0, 5.75)
// GeV, but its energies do not balance: about 3.05 + 1.53 + 1.76 = 6.34 GeV against 6.69 GeV at
// the start. The parser does not ask for balance, so single columns can be changed freely. The
// newline belongs to it, since a last line without one is refused.
const std::string kGood =
    "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.31\n";

// kGood with the fields of `columns` (from 1) replaced by `texts`.
std::string withColumns(std::initializer_list<std::pair<int, std::string>> changes) {
  auto fields = testsupport::splitLines(kGood)[0];
  std::vector<std::string> split;
  // `end` is set in the body before the step uses it. After the last field it equals the length,
  // so i becomes length + 1 and the loop stops.
  for (std::size_t i = 0, end; i < fields.size(); i = end + 1) {
    end = fields.find(' ', i);
    // Without this, npos + 1 would wrap to 0 and the loop would start over for ever.
    if (end == std::string::npos) end = fields.size();
    split.push_back(fields.substr(i, end - i));
  }
  // Columns count from 1 and the vector from 0: {3, "0.3"} replaces split[2], which is t. The
  // column must lie in 1 to 15, as nothing checks it here.
  for (const auto& [column, text] : changes) split[column - 1] = text;
  std::string line;
  for (const auto& f : split) line += (line.empty() ? "" : " ") + f;
  return line + "\n";
}

TEST(EventReader, ReadsTheFifteenColumnsInOrder) {
  const auto events = parseEvents(kGood + "1e-05 3.5 -1 6.28 0 1 2 3 0.4 0.5 0.6 0.7 0.8 0.9 1.5e+06\n", "f", fixture::kBounds);
  // Fatal on a mismatch, because the lines below index both events.
  ASSERT_EQ(events.size(), 2u);
  const auto& e = events[0];
  // Exact comparison is right: the text and the literal are the same decimal number and round to
  // the same double.
  EXPECT_EQ(e.xB, 0.25);
  EXPECT_EQ(e.Q2, 2.0);
  EXPECT_EQ(e.t, -0.3);
  EXPECT_EQ(e.phiHadron, 0.7);
  EXPECT_EQ(e.phiBeam, 1.5);
  EXPECT_EQ(e.electron, (std::array<double, 3>{0.5, 0.2, 3.0}));
  EXPECT_EQ(e.photon, (std::array<double, 3>{0.3, -0.1, 1.5}));
  EXPECT_EQ(e.proton, (std::array<double, 3>{-0.8, -0.1, 1.25}));
  EXPECT_EQ(e.volume, 0.31);
  // The generator's exponent form.
  EXPECT_EQ(events[1].xB, 1e-5);
  EXPECT_EQ(events[1].volume, 1.5e6);
}

// The largest values the generator can write pass: a photon with the whole
// beam energy rounded up in its sixth digit, an azimuth of 2 pi rounded up.
TEST(EventReader, ValuesAtTheirBoundsWithRoundingPass) {
  // Zero transverse components make the momentum equal to its z column. These values have close
  // neighbours refused in RejectsBadLinesNamingFileAndLine, and together they bracket the
  // tolerance: 5.75003 passes and 5.7501 fails for the photon, 6.62216 and 6.6223 for the proton,
  // 6.28319 and 6.2833 for an azimuth.
  const auto events =
      parseEvents(withColumns({{4, "6.28319"}, {5, "6.28319"}, {9, "0"}, {10, "0"}, {11, "5.75003"}}) +
                      withColumns({{12, "0"}, {13, "0"}, {14, "6.62216"}}),
                  "f", fixture::kBounds);
  EXPECT_EQ(events[0].photon[2], 5.75003);
  EXPECT_EQ(events[1].proton[2], 6.62216);
}

TEST(EventReader, FixtureEventsRoundTrip) {
  const auto specs = fixture::standardSpecs();
  const auto events = parseEvents(fixture::text(specs), "fixture", fixture::kBounds);
  ASSERT_EQ(events.size(), specs.size());
  // The volume goes through the fixture's columns() unchanged and "%g" prints it as 0.33, so the
  // last of the four events must give back exactly that value.
  EXPECT_EQ(events[3].volume, 0.33);
}

TEST(EventReader, WindowsLineEndsGiveTheSameEvents) {
  const std::string lf = fixture::text(fixture::standardSpecs());
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The volume is the last field of a line, so a carriage return left on it would spoil the
  // number. The records are compared whole, field by field.
  EXPECT_EQ(parseEvents(crlf, "f", fixture::kBounds), parseEvents(lf, "f", fixture::kBounds));
}

// Each row breaks one line and gives the place the message must name; good lines in front move the
// expected line number, and a blank line counts as a line. The rows of 14 and 16 numbers begin
// with an xB of 1, itself out of range, yet expect the count to be reported: the count is checked
// before the values. The electron of 1e300 GeV must be reported with a finite energy, although the
// square of its momentum overflows a double.
TEST(EventReader, RejectsBadLinesNamingFileAndLine) {
  const struct {
    const char* name;
    std::string text;
    std::string message; // expected part of the message
  } cases[] = {
      {"14 numbers", kGood + "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n", "ev.out:2: expected 15 numbers, found 14"},
      {"16 numbers", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n", "ev.out:1: expected 15 numbers, found 16"},
      {"blank line", kGood + "\n" + kGood, "ev.out:2: expected 15 numbers, found 0"},
      {"word", "0.25 2 -0.3x 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.31\n",
       "ev.out:1: column 3: '-0.3x' is not a number"},
      {"two points", kGood + kGood + "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.2.5 0.31\n",
       "ev.out:3: column 14: '1.2.5' is not a number"},
      {"nan", "nan 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.31\n",
       "ev.out:1: column 1: 'nan' is not a finite number"},
      {"inf", "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 inf\n",
       "ev.out:1: column 15: 'inf' is not a finite number"},
      {"beyond double precision", "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 1e400\n",
       "ev.out:1: column 15: '1e400' lies outside the range of double precision"},
      {"zero volume", withColumns({{15, "0"}}), "ev.out:1: column 15: '0' is not a positive generation volume"},
      {"xB of 1", withColumns({{1, "1"}}), "ev.out:1: column 1: '1' is not an xB in (0, 1)"},
      {"negative xB", withColumns({{1, "-0.25"}}), "ev.out:1: column 1: '-0.25' is not an xB in (0, 1)"},
      {"Q2 of 0", withColumns({{2, "0"}}), "ev.out:1: column 2: '0' is not a positive Q2"},
      {"positive t", withColumns({{3, "0.3"}}), "ev.out:1: column 3: '0.3' is not a negative t"},
      {"negative azimuth", withColumns({{4, "-0.1"}}), "ev.out:1: column 4: '-0.1' is not an azimuth in [0, 2 pi]"},
      {"azimuth beyond 2 pi", withColumns({{5, "6.2833"}}),
       "ev.out:1: column 5: '6.2833' is not an azimuth in [0, 2 pi]"},
      // |p| = 1e300 would give an infinite energy in an export.
      {"electron of 1e300 GeV", withColumns({{6, "1e300"}}),
       "ev.out:1: columns 6-8: the scattered electron has a kinetic energy of 1e+300 GeV, more than the "
       "beam energy of 5.75 GeV"},
      {"photon above the beam energy", withColumns({{9, "0"}, {10, "0"}, {11, "5.7501"}}),
       "ev.out:1: columns 9-11: the real photon has a kinetic energy of 5.7501 GeV"},
      // Kinetic energy sqrt(p^2 + M^2) - M = 5.75 at |p| = 6.622132 GeV.
      {"proton above the beam energy", withColumns({{12, "0"}, {13, "0"}, {14, "6.6223"}}),
       "ev.out:1: columns 12-14: the recoil proton has a kinetic energy of 5.750"},
      {"control bytes escaped", withColumns({{3, std::string("-0.3\x1b[2J\x01")}}),
       "ev.out:1: column 3: '-0.3\\x1b[2J\\x01' is not a number"},
      {"long field cut", withColumns({{14, std::string(10000000, '7') + "x"}}),
       "ev.out:1: column 14: '" + std::string(dvcsio::kQuotedPrefix, '7') + "'... (10000001 bytes) is not a number"},
      {"truncated last line", kGood + "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.3",
       "ev.out:2: last line has no newline"},
      {"empty file", "", "ev.out: holds no events"},
  };
  for (const auto& c : cases) {
    try {
      parseEvents(c.text, "ev.out", fixture::kBounds);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      const std::string what = e.what();
      // A part is searched for, not the whole text, since some rows hold only the beginning of the
      // message. The printed message is cut to 200 bytes, so a field of ten million bytes repeated
      // by mistake would not flood the log.
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": message was: " << what.substr(0, 200);
      // Quoted input is cut: no message repeats a field without limit.
      EXPECT_LT(what.size(), 300u) << c.name;
    }
  }
}

// The drawn 1 - z of either radiative layout, named by its own column.
TEST(EventReader, RadiativeFractionsOutsideTheirRangeNameTheirColumn) {
  // The fifteen numbers without their newline, so that a tail can follow on the same line.
  const std::string born = testsupport::splitLines(kGood)[0];
  const struct {
    const char* name;
    dvcsgen::EventLayout layout;
    std::string tail;     // the numbers after the fifteenth
    std::string message;  // expected part of the message
  } cases[] = {
      {"weighted, 1 - z1 of 1", dvcsgen::EventLayout::kRadiative, " 1 0.5", "column 16: '1' is not an ISR 1 - z1"},
      {"weighted, negative 1 - z3", dvcsgen::EventLayout::kRadiative, " 0.5 -0.1",
       "column 17: '-0.1' is not an FSR 1 - z3"},
      {"unweighted, 1 - z1 of 1.5", dvcsgen::EventLayout::kUnweightedRadiative, " 1 1.5 0.5",
       "column 17: '1.5' is not an ISR 1 - z1"},
      {"unweighted, 1 - z3 of 1", dvcsgen::EventLayout::kUnweightedRadiative, " -1 0.5 1",
       "column 18: '1' is not an FSR 1 - z3"},
  };
  for (const auto& c : cases) {
    // The layout decides how many columns are read and what they mean. The weighted radiative line
    // has 17, with the fractions in 16 and 17; the unweighted one has 18, with the helicity in 16
    // and the fractions in 17 and 18. The same bad value must therefore be reported under a
    // different column number.
    const dvcsio::EventBounds bounds{fixture::kBounds.beamEnergy, fixture::kBounds.targetMass, c.layout};
    try {
      parseEvents(born + c.tail + "\n", "ev.out", bounds);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find("ev.out:1: " + c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // In range, the unweighted radiative line gives its helicity and both fractions.
  const auto events = parseEvents(born + " -1 1e-07 0.25\n", "ev.out",
                                  {fixture::kBounds.beamEnergy, fixture::kBounds.targetMass,
                                   dvcsgen::EventLayout::kUnweightedRadiative});
  ASSERT_EQ(events.size(), 1u);
  // Column 16, the first number of the tail; the two fractions after it must not be shifted into
  // its place.
  EXPECT_EQ(events[0].helicity, -1.0);
  EXPECT_EQ(events[0].oneMinusZ1, 1e-7);
  EXPECT_EQ(events[0].oneMinusZ3, 0.25);
}

TEST(EventReader, MissingFileGivesTheSystemReason) {
  const testsupport::ScratchDir dir("reader-missing");
  const std::string path = (dir / "absent.out").string();
  try {
    dvcsio::readEventFile(path, fixture::kBounds);
    ADD_FAILURE() << "a missing file was read";
  } catch (const InputError& e) {
    // The whole message is compared: the path as it was passed, then the system's text for the
    // failed opening.
    EXPECT_EQ(std::string(e.what()), path + ": cannot open: No such file or directory");
  }
  // On Linux a directory can be opened for reading and only the read itself fails, so a check of
  // the opening alone would not catch this case.
  EXPECT_THROW(dvcsio::readEventFile(dir.path().string(), fixture::kBounds), InputError)
      << "a directory was read";
}

}  // namespace
