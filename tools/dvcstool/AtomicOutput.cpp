#include "AtomicOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

// The signals that end the program and leave a temporary file behind.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary file being written, for the signal handler: a pointer the
// handler may read at any moment, so it must be lock-free.
std::atomic<const char*> gTemporaryPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Removes the temporary file, then lets the signal take its default course:
// the handler is reset on entry (SA_RESETHAND) and the raised signal stays
// blocked until the handler returns. Only async-signal-safe calls.
extern "C" void removeTemporaryAndReraise(int signal) {
  const int savedErrno = errno;
  if (const char* path = gTemporaryPath.exchange(nullptr)) unlink(path);
  raise(signal);
  errno = savedErrno;
}

// Removes the temporary file when the output is abandoned.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : fPath(std::move(path)) { gTemporaryPath = fPath.c_str(); }
  ~TemporaryFile() {
    if (!fPath.empty()) {
      gTemporaryPath = nullptr;
      std::remove(fPath.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return fPath; }
  // The file is no longer temporary (renamed onto the output).
  void release() {
    gTemporaryPath = nullptr;
    fPath.clear();
  }

private:
  std::string fPath;
};

}  // namespace

void removeTemporaryOnSignals() {
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndReraise;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESETHAND;
  for (int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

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
