/*
 * Exercises dvcsio::writeAtomically and the helpers around it: an output must appear whole under
 * its name or not at all. The tests hand it a path and a callback that writes, then read the file
 * back and count the entries of a scratch directory, where one entry too many is a temporary file
 * left behind. Callbacks take the stream alone, or the stream and its descriptor when appendFile
 * adds a body. Failures arrive as dvcsio::OutputError and are judged by their text, while the
 * signal test runs its write in a child process.
 */
#include "AtomicOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::entryCount;
using testsupport::readFile;
using testsupport::ScratchDir;

TEST(AtomicOutput, WritesAndLeavesNoTemporaryFile) {
  const ScratchDir dir("atomic-ok");
  const auto path = dir / "out.txt";
  dvcsio::writeAtomically(path.string(), [](std::ostream& out) { out << "one\n"; });
  // The second call finds out.txt in place and has to replace it, not append: the text read back
  // is "two\n" alone.
  dvcsio::writeAtomically(path.string(), [](std::ostream& out) { out << "two\n"; });
  EXPECT_EQ(readFile(path), "two\n");
  EXPECT_EQ(entryCount(dir.path()), 1u);
  // The mode of an ordinary new file (umask applied), not mkstemp's private 0600.
  EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
}

// What the stream writes, then a file without a name appended through the
// descriptor: in the kernel on one file system, by read and write from
// another (the shared-memory tmpfs, where there is one), larger than one block.
TEST(AtomicOutput, AFileWithoutANameAppendedAfterTheStream) {
  const ScratchDir dir("atomic-append");
  const auto path = dir / "out.txt";
  std::string lines;
  // The size is tested before each line is added, so the body ends slightly above 3 MiB (3145728
  // bytes). The running number makes each line different, so a block lost, repeated or swapped
  // shows in the comparison.
  for (int i = 0; lines.size() < 3u << 20; ++i) lines += std::to_string(i) + " a line of the body\n";
  std::vector<std::string> places = {path.string()};
  if (fs::is_directory("/dev/shm")) places.push_back("/dev/shm/x");
  for (const std::string& beside : places) {
    const int fd = dvcsio::openUnnamedFile(beside);
    ASSERT_GE(fd, 0) << beside;
    // This leaves the descriptor's offset at the end of the body, so appendFile has to copy from
    // the start of the file, not from the current offset.
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    dvcsio::writeAtomically(path.string(), [&](std::ostream& out, int outputFd) {
      out << "# header\n";
      // appendFile writes to the descriptor behind the stream's back; a header still in the
      // stream's buffer could land after the body.
      out.flush();
      dvcsio::appendFile(fd, outputFd);
    });
    ::close(fd);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of 3 MiB.
    EXPECT_TRUE(readFile(path) == "# header\n" + lines) << "beside " << beside;
    EXPECT_EQ(entryCount(dir.path()), 1u) << "beside " << beside;
  }
  // A descriptor that cannot be read: the system's reason, and no output.
  fs::remove(path);
  try {
    dvcsio::writeAtomically(path.string(), [](std::ostream&, int outputFd) { dvcsio::appendFile(outputFd, outputFd); });
    ADD_FAILURE() << "appended from a file open only for writing";
  } catch (const dvcsio::OutputError& e) {
    EXPECT_NE(std::string(e.what()).find("out.txt: cannot "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Bad file descriptor"), std::string::npos) << e.what();
  }
  // The good output was removed before the attempt, so an empty directory means neither out.txt
  // nor a temporary file remains.
  EXPECT_EQ(entryCount(dir.path()), 0u);
}

TEST(AtomicOutput, ASymbolicLinkInTheOutputsPlaceIsRefused) {
  const ScratchDir dir("atomic-link");
  testsupport::writeFile(dir / "target", "someone else's\n");
  for (const char* target : {"target", "missing"}) {
    // Removes the link of the previous round, not the file it points to; create_symlink fails if
    // the name is still taken.
    fs::remove(dir / "out.txt");
    // A relative target is resolved from the link's own directory: "target" is the file written
    // above, "missing" leaves the link dangling.
    fs::create_symlink(target, dir / "out.txt");
    try {
      dvcsio::writeAtomically((dir / "out.txt").string(), [](std::ostream& out) { out << "new\n"; });
      ADD_FAILURE() << target << ": written";
    } catch (const dvcsio::OutputError& e) {
      EXPECT_NE(std::string(e.what()).find("out.txt: is a symbolic link: dvcstool never writes through one"),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(dir / "out.txt")) << target << ": the link was replaced";
    EXPECT_EQ(readFile(dir / "target"), "someone else's\n") << target;
    EXPECT_FALSE(fs::exists(dir / "missing")) << "created through the link";
  }
}

TEST(AtomicOutput, FailureKeepsTheOldFileAndRemovesTheTemporary) {
  const ScratchDir dir("atomic-fail");
  const auto path = dir / "out.txt";
  testsupport::writeFile(path, "old\n");
  try {
    dvcsio::writeAtomically(path.string(), [](std::ostream& out) {
      out << "half";
      throw dvcsio::OutputError("write failed at event 7");
    });
    ADD_FAILURE() << "no error";
  } catch (const dvcsio::OutputError& e) {
    // The callback's message holds no path; writeAtomically has to put it in front while passing
    // the error on.
    EXPECT_NE(std::string(e.what()).find(path.string() + ": write failed at event 7"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(readFile(path), "old\n");
  EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(AtomicOutput, UnwritablePlacesAreErrorsNamingThePath) {
  const ScratchDir dir("atomic-where");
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
      // The whole message is compared here. For /dev/full it also shows that the refusal comes
      // from the file type, not from a failed write, which would report a full device.
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  // The one entry is the directory "sub" made above.
  EXPECT_EQ(entryCount(dir.path()), 1u) << "left something behind";
}

// A signal that ends the program in the middle of an output: with the
// handlers installed, the temporary file goes and the program still ends by
// that signal; an older file of that name stays as it was.
TEST(AtomicOutputDeathTest, EndingSignalRemovesTheTemporaryFile) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    const ScratchDir dir("atomic-signal");
    const auto path = dir / "out.txt";
    testsupport::writeFile(path, "old\n");
    // The block runs in a child, so neither the handlers nor the signal reach the test program.
    // The child dies without running destructors, which leaves the directory for the checks below.
    EXPECT_EXIT(
        {
          dvcsio::removeTemporaryOnSignals();
          dvcsio::writeAtomically(path.string(), [signal](std::ostream& out) {
            // Flushing 1 MiB puts data into the temporary file before the signal comes, so there
            // is something to clean up.
            out << std::string(1 << 20, 'x') << std::flush;
            std::raise(signal);
          });
        },
        testing::KilledBySignal(signal), "")
        << strsignal(signal);
    EXPECT_EQ(entryCount(dir.path()), 1u) << strsignal(signal) << ": the temporary file was left";
    EXPECT_EQ(readFile(path), "old\n") << strsignal(signal);
  }
}

}  // namespace
