#include "AtomicOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Errors.h"
#include "EventFixture.h"

namespace {

namespace fs = std::filesystem;

std::string content(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicOutput, WritesAndLeavesNoTemporaryFile) {
  const auto dir = fixture::freshDirectory("atomic_ok");
  const auto path = dir / "out.txt";
  dvcsio::writeAtomically(path.string(), [](std::ostream& out) { out << "one\n"; });
  dvcsio::writeAtomically(path.string(), [](std::ostream& out) { out << "two\n"; });
  EXPECT_EQ(content(path), "two\n");
  EXPECT_EQ(entries(dir), 1u);
  // The mode of an ordinary new file (umask applied), not mkstemp's private 0600.
  EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
}

TEST(AtomicOutput, FailureKeepsTheOldFileAndRemovesTheTemporary) {
  const auto dir = fixture::freshDirectory("atomic_fail");
  const auto path = dir / "out.txt";
  fixture::writeFile(path, "old\n");
  try {
    dvcsio::writeAtomically(path.string(), [](std::ostream& out) {
      out << "half";
      throw dvcsio::OutputError("write failed at event 7");
    });
    ADD_FAILURE() << "no error";
  } catch (const dvcsio::OutputError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string() + ": write failed at event 7"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(content(path), "old\n");
  EXPECT_EQ(entries(dir), 1u);
}

TEST(AtomicOutput, UnwritablePlacesAreErrorsNamingThePath) {
  const auto dir = fixture::freshDirectory("atomic_where");
  fs::create_directory(dir / "sub");
  const struct {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing directory", (dir / "nodir" / "out.txt").string(),
       (dir / "nodir" / "out.txt").string() + ": cannot create: No such file or directory"},
      {"a directory", (dir / "sub").string(), (dir / "sub").string() + ": cannot write: not a regular file"},
      {"a device", "/dev/full", "/dev/full: cannot write: not a regular file"},
  };
  for (const auto& c : cases) {
    try {
      dvcsio::writeAtomically(c.path, [](std::ostream& out) { out << "x"; });
      ADD_FAILURE() << c.name << ": no error";
    } catch (const dvcsio::OutputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  EXPECT_EQ(entries(dir), 1u) << "left something behind";
}

}  // namespace
