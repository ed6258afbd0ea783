/*
 * Turns file and shell failures into exceptions, so a test stops instead of comparing wrong text.
 * runShell draws on the other helpers: it makes a ScratchDir for the captured streams, quotes the
 * paths with shellQuote, decodes the wait status and reads both streams back with readFile before
 * the ScratchDir's destructor deletes them.
 */
#include "TestSupport.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open: " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error(path.string() + ": cannot read");
  return std::move(s).str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffered bytes, so the check below also sees a write that fails only at
  // the end; the destructor would hide it.
  out.close();
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty last line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t entryCount(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  // Not recursive: a subdirectory counts as one entry, and "." and ".." are skipped.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

ScratchDir::ScratchDir(const std::string& label) {
  // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / ("dvcs-test-" + label + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error(pattern + ": cannot create a scratch directory: " + std::strerror(errno));
  }
  fPath = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ProgramResult runShell(const std::string& command, const std::filesystem::path& directory) {
  // The captured streams live in a directory of their own, not beside what
  // the program writes.
  const ScratchDir capture("capture");
  const auto out = capture / "stdout";
  const auto err = capture / "stderr";
  // The newline before the brace ends the command even if its last line is a shell comment. The
  // redirections belong to the group, so when cd fails the capture files are never created and
  // readFile throws below.
  const std::string line = "cd " + shellQuote(directory.string()) + " && { " + command + "\n} >" +
                           shellQuote(out.string()) + " 2>" + shellQuote(err.string());
  const int status = std::system(line.c_str());
  ProgramResult result;
  if (status == -1) throw std::runtime_error("cannot run the shell: " + std::string(std::strerror(errno)));
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // The shell reports a child ended by a signal as status 128 + signal.
  constexpr int kShellSignalBase = 128;
  // A signal shows up in two ways: directly, if it ended the shell itself, or as an exit status
  // from 129 to 191. Status 143 becomes signal 15 with status -1.
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  } else if (result.status > kShellSignalBase && result.status < kShellSignalBase + 64) {
    result.signal = result.status - kShellSignalBase;
    result.status = -1;
  }
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

}  // namespace testsupport
