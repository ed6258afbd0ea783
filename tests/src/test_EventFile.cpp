#include "EventFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <sys/resource.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::splitLines;

using namespace dvcsgen;

namespace {

// The settings of the run with no arguments.
const RunSettings kSettings{};

// A record whose 15 written fields are v[0] .. v[14] in column order.
struct Event {
  TrialKinematics k;
  FinalState f;
};
Event eventOf(const double (&v)[15]) {
  Event e;
  e.k.xB = v[0];
  e.k.Q2 = v[1];
  e.k.t = v[2];
  e.k.phiHadron = v[3];
  e.k.phiBeam = v[4];
  e.f.electron.SetXYZT(v[5], v[6], v[7], -1);
  e.f.photon.SetXYZT(v[8], v[9], v[10], -2);
  e.f.proton.SetXYZT(v[11], v[12], v[13], -3);
  e.k.volume = v[14];
  return e;
}
Event eventOfAll(double v) {
  double all[15];
  for (double& x : all) x = v;
  return eventOf(all);
}

TEST(EventFile, ColumnsInOrderOneSpaceApartFlushedPerLine) {
  ScratchDir dir;
  EventFile file(dir / kEventFileName);
  const Event a = eventOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  file.writeEventLine(a.k, a.f);
  file.writeEventLine(a.k, a.f);
  // Still open: both lines are on disk already.
  const std::string line = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  EXPECT_EQ(readFile(dir / kEventFileName), line + line);
  file.close();
}

TEST(EventFile, DefaultNumberFormat) {
  // General notation with six significant digits: fixed form for decimal
  // exponents -4 .. 5 of the rounded value, exponent form outside, trailing
  // zeros and a bare point dropped, the exponent signed and two digits at least.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1e-4, "0.0001"},
      {1.23456789e-4, "0.000123457"},
      {1e-5, "1e-05"},
      {9.9999996e-5, "0.0001"},  // rounds up into the fixed range
      {-2.5e-7, "-2.5e-07"},
      {99999.94, "99999.9"},
      {99999.96, "100000"},
      {1e5, "100000"},
      {999999.0, "999999"},
      {999999.5, "1e+06"},  // rounds up out of the fixed range
      {1e6, "1e+06"},
      {1234567.0, "1.23457e+06"},
      {1e100, "1e+100"},
      {0.0, "0"},
      {-0.0, "-0"},
      {2.0, "2"},
      {-1.5, "-1.5"},
      {1.0 / 3.0, "0.333333"},
      {-0.1234565, "-0.123456"},  // the nearest double lies just below the half
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    EventFile file(dir / kEventFileName);
    const Event e = eventOfAll(c.value);
    file.writeEventLine(e.k, e.f);
    file.close();
    std::string expected;
    for (int i = 0; i < 15; ++i) expected += (i ? " " : "") + std::string(c.text);
    EXPECT_EQ(readFile(dir / kEventFileName), expected + "\n") << "value " << c.text;
  }
}

TEST(EventFile, SameCharactersAsTheStream) {
  // The line is formatted without a stream; it must read exactly as a
  // default-formatted stream writes each value.
  std::vector<double> values{0.0, -0.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
  // Around every rounding and notation boundary: 10^k (1 - 5e-7) and its neighbours.
  for (int k = -12; k <= 12; ++k) {
    const double edge = std::pow(10.0, k) * (1 - 5e-7);
    for (double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300), std::pow(10.0, k)})
      for (double sign : {1.0, -1.0}) values.push_back(sign * v);
  }
  // Random bit patterns cover every exponent; random values cover the event ranges.
  std::mt19937_64 bits(12345);
  for (int i = 0; i < 100'000; ++i) values.push_back(std::bit_cast<double>(bits()));
  std::uniform_real_distribution<double> range(-10.0, 10.0);
  for (int i = 0; i < 100'000; ++i) values.push_back(range(bits));
  for (double v : values) {
    std::ostringstream stream;
    stream << v;
    std::string text;
    appendGeneral(text, v);
    ASSERT_EQ(text, stream.str()) << "bits " << std::hex << std::bit_cast<std::uint64_t>(v);
  }
}

TEST(EventFile, ReplacesAnOlderFile) {
  ScratchDir dir;
  {
    std::ofstream old(dir / kEventFileName);
    old << std::string(5000, 'x') << "\nold events\n";
  }
  EventFile file(dir / kEventFileName);
  EXPECT_EQ(readFile(dir / kEventFileName), "") << "truncated on opening";
  const Event e = eventOfAll(0.5);
  file.writeEventLine(e.k, e.f);
  file.close();
  EXPECT_EQ(splitLines(readFile(dir / kEventFileName)).size(), 1u);
}

// The message names the file and gives the system's reason.
void expectMessage(const EventFileError& e, const std::string& start, int error) {
  const std::string what = e.what();
  EXPECT_NE(what.find(start), std::string::npos) << what;
  EXPECT_NE(what.find(kEventFileName), std::string::npos) << what;
  EXPECT_NE(what.find(std::strerror(error)), std::string::npos) << what;
}

TEST(EventFile, CannotBeCreated) {
  // A directory where the file should go; permissions would not stop root.
  ScratchDir dir;
  std::filesystem::create_directory(dir / kEventFileName);
  try {
    EventFile file(dir / kEventFileName);
    ADD_FAILURE() << "opened a directory for writing";
  } catch (const EventFileError& e) {
    expectMessage(e, "cannot open", EISDIR);
  }
}

TEST(EventFile, FullDevice) {
  EventFile file("/dev/full");
  const Event e = eventOfAll(1.0);
  try {
    file.writeEventLine(e.k, e.f);
    ADD_FAILURE() << "a line went to /dev/full";
  } catch (const EventFileError& err) {
    EXPECT_EQ(std::string(err.what()), std::string("cannot write to /dev/full: ") + std::strerror(ENOSPC));
  }
}

TEST(EventFile, NeverWritesThroughASymbolicLink) {
  ScratchDir dir;
  { std::ofstream(dir / "target") << "someone else's file\n"; }
  for (const char* target : {"target", "missing"}) {
    std::filesystem::remove(dir / kEventFileName);
    std::filesystem::create_symlink(target, dir / kEventFileName);
    try {
      EventFile file(dir / kEventFileName);
      ADD_FAILURE() << "opened the link to " << target;
    } catch (const EventFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is a symbolic link"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(dir / "target"), "someone else's file\n") << target;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "created through the link";
  }
}

TEST(EventFile, ASecondWriterIsRefusedAtOnceAndNamesTheHolder) {
  ScratchDir dir;
  const auto path = dir / kEventFileName;
  { std::ofstream(path) << "the first writer's events\n"; }
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The first writer: holds the file until the parent closes its pipe.
    EventFile file(path, EventFile::Truncation::kAtStart);
    char c = 'r';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    close(done[1]);
    while (read(done[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  try {
    EventFile file(path);
    ADD_FAILURE() << "a second writer opened the file";
  } catch (const EventFileLockedError& e) {
    EXPECT_EQ(std::string(e.what()), path.string() + " is being written by another run (process " +
                                         std::to_string(holder) + "): wait for it to end, or choose another -o");
  }
  EXPECT_EQ(readFile(path), "the first writer's events\n") << "the refused writer truncated the file";
  close(done[1]);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The lock goes with its holder.
  EXPECT_NO_THROW(EventFile{path});
}

// Writes lines under a file-size limit of `limit` bytes until the write fails;
// exits 3 with the message on standard error.
[[noreturn]] void writeUntilTheLimit(const std::filesystem::path& path, rlim_t limit, const Event& e) {
  std::signal(SIGXFSZ, SIG_IGN);  // fail the write with EFBIG instead of a signal
  const rlimit fileSize{limit, limit};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  EventFile file(path);
  try {
    for (;;) file.writeEventLine(e.k, e.f);
  } catch (const EventFileError& err) {
    std::fprintf(stderr, "%s\n", err.what());
    std::exit(3);
  }
}

TEST(EventFile, FailedWriteLeavesOnlyCompleteLines) {
  // The file-size limit cuts a line in the middle, as a full disk can.
  ScratchDir dir;
  const auto path = dir / kEventFileName;
  std::string line = "-0.123456";
  for (int i = 1; i < 15; ++i) line += " -0.123456";
  line += "\n";
  constexpr rlim_t kLimit = 1000;  // [bytes]
  ASSERT_NE(kLimit % line.size(), 0u) << "the limit must fall inside a line";
  EXPECT_EXIT(writeUntilTheLimit(path, kLimit, eventOfAll(-0.123456)), ::testing::ExitedWithCode(3),
              std::string("cannot write to .*") + kEventFileName + ": " + std::strerror(EFBIG));
  const std::string content = readFile(path);
  EXPECT_EQ(content.size(), kLimit / line.size() * line.size());
  for (const std::string& l : splitLines(content)) EXPECT_EQ(l + "\n", line);
}

}  // namespace
