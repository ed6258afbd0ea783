#pragma once
// Helpers shared by the test suites: whole files in and out, scratch
// directories that clean up after themselves, and running a program as a user
// would, with its exit status and both output streams.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The whole content of a file; throws std::runtime_error naming the file when
// it cannot be read (a test must not go on with an empty text).
std::string readFile(const std::filesystem::path& path);

// Creates or replaces `path` with `content`; throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::string& content);

// The lines of a text, without their newlines.
std::vector<std::string> splitLines(const std::string& text);

// The number of entries in a directory.
std::size_t entryCount(const std::filesystem::path& directory);

// A fresh directory under the system's temporary directory with a unique
// name (mkdtemp), removed with everything in it when the object goes.
class ScratchDir {
public:
  // `label` goes into the name, to tell which test left a directory.
  explicit ScratchDir(const std::string& label = "scratch");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return fPath; }
  std::filesystem::path operator/(const std::string& name) const { return fPath / name; }

private:
  std::filesystem::path fPath;
};

// How a program ended and what it printed.
struct ProgramResult {
  int status = -1;      // exit status, or -1 when a signal ended it
  int signal = 0;       // the signal that ended it, or 0
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs `command` with /bin/sh in `directory`, standard output and error
// captured (a redirection inside `command` takes precedence).
ProgramResult runShell(const std::string& command, const std::filesystem::path& directory);

// `text` as one single-quoted shell word.
std::string shellQuote(const std::string& text);

}  // namespace testsupport
