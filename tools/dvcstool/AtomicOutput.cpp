#include "AtomicOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Errors.h"

namespace dvcsio {
namespace {

// Permissions of a newly created file before the umask, as for fopen.
constexpr mode_t kNewFileMode = 0666;

std::string systemReason() { return std::strerror(errno); }

// Removes the temporary file when the output is abandoned.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : fPath(std::move(path)) {}
  ~TemporaryFile() {
    if (!fPath.empty()) std::remove(fPath.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return fPath; }
  void release() { fPath.clear(); }

private:
  std::string fPath;
};

}  // namespace

void writeAtomically(const std::string& path, const std::function<void(std::ostream&)>& fill) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw OutputError(path + ": cannot write: not a regular file");
  }
  std::vector<char> name(path.begin(), path.end());
  const std::string suffix = ".tmpXXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw OutputError(path + ": cannot create: " + systemReason());
  TemporaryFile temporary(name.data());
  // mkstemp creates the file private (0600); give it the mode of an ordinary new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, kNewFileMode & ~mask);
  close(fd);

  // A plain ostream over a filebuf rather than an ofstream: writers that close
  // an ofstream they are given (HepMC3's WriterAscii does) cannot close it
  // behind our back, so the close below sees every failure.
  std::filebuf file;
  if (!file.open(temporary.path(), std::ios::out | std::ios::binary | std::ios::trunc)) {
    throw OutputError(path + ": cannot create: " + systemReason());
  }
  std::ostream out(&file);
  try {
    errno = 0;
    fill(out);
  } catch (const InputError&) {
    // A fault of an input read while writing is the input's, not the output's.
    throw;
  } catch (const std::exception& e) {
    throw OutputError(path + ": " + e.what() + (errno != 0 ? ": " + systemReason() : ""));
  }
  out.flush();
  if (!out) throw OutputError(path + ": write failed: " + systemReason());
  if (file.close() == nullptr) throw OutputError(path + ": write failed on closing: " + systemReason());
  if (std::rename(temporary.path().c_str(), path.c_str()) != 0) {
    throw OutputError(path + ": cannot rename the finished temporary file onto it: " +
                      systemReason());
  }
  temporary.release();
}

}  // namespace dvcsio
