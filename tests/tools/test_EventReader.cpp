#include "EventReader.h"

#include <gtest/gtest.h>

#include <string>

#include "EventFixture.h"

namespace {

using dvcsio::InputError;
using dvcsio::parseEvents;

const std::string kGood =
    "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.31\n";

TEST(EventReader, ReadsTheFifteenColumnsInOrder) {
  const auto events = parseEvents(kGood + "1e-05 3.5 -1 6.28 0 1 2 3 4 5 6 7 8 9 1.5e+06\n", "f");
  ASSERT_EQ(events.size(), 2u);
  const auto& e = events[0];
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

TEST(EventReader, FixtureEventsRoundTrip) {
  const auto specs = fixture::standardSpecs();
  const auto events = parseEvents(fixture::text(specs), "fixture");
  ASSERT_EQ(events.size(), specs.size());
  EXPECT_EQ(events[3].volume, 0.33);
}

TEST(EventReader, WindowsLineEndsGiveTheSameEvents) {
  const std::string lf = fixture::text(fixture::standardSpecs());
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(parseEvents(crlf, "f"), parseEvents(lf, "f"));
}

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
      {"zero volume", "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0\n",
       "ev.out:1: column 15: generation volume 0 is not positive"},
      {"truncated last line", kGood + "0.25 2 -0.3 0.7 1.5 0.5 0.2 3 0.3 -0.1 1.5 -0.8 -0.1 1.25 0.3",
       "ev.out:2: last line has no newline"},
      {"empty file", "", "ev.out: holds no events"},
  };
  for (const auto& c : cases) {
    try {
      parseEvents(c.text, "ev.out");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": message was: " << e.what();
    }
  }
}

TEST(EventReader, MissingFileGivesTheSystemReason) {
  const auto dir = fixture::freshDirectory("reader_missing");
  const std::string path = (dir / "absent.out").string();
  try {
    dvcsio::readEventFile(path);
    ADD_FAILURE() << "a missing file was read";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot open: No such file or directory");
  }
  EXPECT_THROW(dvcsio::readEventFile(dir.string()), InputError) << "a directory was read";
}

}  // namespace
