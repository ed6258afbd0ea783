// The majorant file both ways: a majorant read back is the one written, to
// the bit (its draws the same), and a file that is not whole, or not a
// partition of the cube, is refused with the file's name and the reason;
// the file is written whole or not at all.

#include "MajorantFile.h"
#include "PhiloxRandom.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace dvcsgen;
using testsupport::readFile;
using testsupport::ScratchDir;

// A majorant of a peaked function with cells of every shape, and its file's content.
StoredMajorant peakedMajorant() {
  const auto f = [](const CubePoint& u) { return 1.0 / (u[0] + 0.05) * std::exp(-3.0 * u[1]) * (1.0 + u[2] * u[3]); };
  return StoredMajorant{"0123456789abcdef0123456789abcdef", "{\"scan_seed\":7}", Majorant(f, MajorantPlan{300, 12, 1.5}, 7),
                        7.7123456789012345};
}

TEST(MajorantFile, AMajorantReadBackIsTheOneWritten) {
  const StoredMajorant m = peakedMajorant();
  const StoredMajorant back = parseMajorant(majorantText(m), "m");
  EXPECT_EQ(back.key, m.key);
  EXPECT_EQ(back.settings, m.settings);
  EXPECT_EQ(back.closestPhotonElectronDeg, m.closestPhotonElectronDeg);
  EXPECT_EQ(back.majorant.scanPoints(), m.majorant.scanPoints());
  EXPECT_EQ(back.majorant.scanEstimate(), m.majorant.scanEstimate());
  EXPECT_EQ(back.majorant.integral(), m.majorant.integral());
  ASSERT_EQ(back.majorant.cellCount(), m.majorant.cellCount());
  for (std::size_t i = 0; i < m.majorant.cellCount(); ++i) {
    const Majorant::Cell &a = m.majorant.cells()[i], &b = back.majorant.cells()[i];
    ASSERT_TRUE(a.low == b.low && a.width == b.width && a.bound == b.bound) << "cell " << i;
  }
  // The same trials from the same stream.
  PhiloxRandom ra(11), rb(11);
  CubePoint ua, ub;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(m.majorant.draw(ra, ua), back.majorant.draw(rb, ub)) << "trial " << i;
    ASSERT_EQ(ua, ub) << "trial " << i;
  }
}

// The message of the refusal of `text`, or "" when it was read.
std::string refusal(const std::string& text) {
  try {
    parseMajorant(text, "farm/majorant");
  } catch (const MajorantFileError& e) {
    return e.what();
  }
  return "";
}

// The text of `m` with its cells changed by `edit`, sealed again: a file
// whose checksum holds.
std::string resealed(const std::function<void(std::vector<Majorant::Cell>&)>& edit) {
  StoredMajorant m = peakedMajorant();
  std::vector<Majorant::Cell> cells = m.majorant.cells();
  edit(cells);
  return majorantText(StoredMajorant{m.key, m.settings, Majorant(cells, 0.5, 10), 8.0});
}

TEST(MajorantFile, AFileThatIsNotWholeIsRefused) {
  const std::string text = majorantText(peakedMajorant());
  const std::string damaged = "farm/majorant: damaged: its content does not match its checksum xxh3_128 "
                              "(changed or cut short since it was written)";
  std::string digit = text;
  digit[text.find('\n', text.find("\ncells ") + 1) + 3] ^= 1;  // a digit of the first cell
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } rows[] = {
      {"a digit changed", digit, damaged},
      {"cut short", text.substr(0, text.size() / 2), damaged},
      {"a line added", text + "0 0 0 0 1 1 1 1 1\n", damaged},
      {"empty", "", "farm/majorant: line 1: the file ends early"},
      {"a run record", "{\"format\": \"dvcsgen run record\"}\n", "farm/majorant: not a dvcsgen majorant file"},
      {"another layout", "dvcsgen majorant 2\n" + text.substr(text.find('\n') + 1),
       "farm/majorant: majorant layout 2, this program reads 1"},
      {"a bound of 0", resealed([](auto& cells) { cells[5].bound = 0.0; }),
       "farm/majorant: line 13: the cell's bound is not positive and finite"},
      {"a cell beyond the cube", resealed([](auto& cells) { cells[0].low[2] = 1.5; }),
       "farm/majorant: line 8: the cell does not lie in the unit cube"},
      {"a cell missing", resealed([](auto& cells) { cells.pop_back(); }), "the cells do not fill the cube"},
  };
  for (const auto& row : rows) {
    const std::string message = refusal(row.text);
    EXPECT_NE(message, "") << row.name << ": read";
    EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
  }
}

TEST(MajorantFile, IsWrittenWholeOrNotAtAll) {
  const ScratchDir dir;
  const StoredMajorant m = peakedMajorant();
  writeMajorantFile(dir / "m", m);
  EXPECT_EQ(readFile(dir / "m"), majorantText(m));
  EXPECT_EQ(readMajorantFile(dir / "m").majorant.integral(), m.majorant.integral());
  // A link in its place is never written through; a directory that is not
  // there fails with the system's reason. Neither leaves a temporary file.
  std::filesystem::create_symlink(dir / "m", dir / "link");
  const struct {
    std::filesystem::path path;
    std::string message;
  } rows[] = {
      {dir / "link", "cannot write the majorant " + (dir / "link").string() +
                         ": it is a symbolic link, which dvcsgen never writes through"},
      {dir / "none" / "m", "cannot write the majorant " + (dir / "none" / "m").string() + ": No such file or directory"},
  };
  for (const auto& row : rows) {
    try {
      writeMajorantFile(row.path, m);
      ADD_FAILURE() << row.path << ": written";
    } catch (const MajorantFileError& e) {
      EXPECT_EQ(e.what(), row.message);
    }
  }
  EXPECT_EQ(testsupport::entryCount(dir.path()), 2u) << "a temporary file was left";
  try {
    readMajorantFile(dir / "none" / "m");
    ADD_FAILURE() << "a missing file was read";
  } catch (const MajorantFileError& e) {
    EXPECT_EQ(e.what(), "cannot read the majorant " + (dir / "none" / "m").string() + ": No such file or directory");
  }
}

}  // namespace
