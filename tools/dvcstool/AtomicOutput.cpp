#include "AtomicOutput.h"

#include <fcntl.h>
#include <pthread.h>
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

// The temporary files being written, for the signal handler: one slot per
// output written at the same time, pointers the handler may read at any
// moment, so they must be lock-free.
std::atomic<const char*> gTemporaryPaths[kMaxOutputsAtOnce];
static_assert(std::atomic<const char*>::is_always_lock_free);

// Outputs are written on several threads at once, and the handler runs on
// any of them while the others go on. A thread that creates, renames or
// removes a temporary file does so in a section the handler waits for
// (gInSections), with the ending signals blocked in that thread so that the
// handler never waits for the thread it interrupted; once the handler has
// begun (gEnding), no section starts and no new temporary file appears.
std::atomic<int> gInSections{0};
std::atomic<bool> gEnding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Removes the temporary files, then lets the signal take its default course:
// the handler is reset on entry (SA_RESETHAND) and the raised signal stays
// blocked until the handler returns. Only async-signal-safe calls.
extern "C" void removeTemporaryAndReraise(int signal) {
  const int savedErrno = errno;
  gEnding = true;
  while (gInSections.load() != 0) {
  }
  for (auto& slot : gTemporaryPaths) {
    if (const char* path = slot.exchange(nullptr)) unlink(path);
  }
  raise(signal);
  errno = savedErrno;
}

// A section of a thread in which the set of temporary files and the slots
// that name them change together.
class SignalSafeSection {
public:
  SignalSafeSection() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &fOld);
    ++gInSections;
    if (gEnding) {
      // The handler has begun and ends the program: create nothing more.
      --gInSections;
      for (;;) pause();
    }
  }
  ~SignalSafeSection() {
    --gInSections;
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
  }
  SignalSafeSection(const SignalSafeSection&) = delete;
  SignalSafeSection& operator=(const SignalSafeSection&) = delete;

private:
  sigset_t fOld;  // the thread's signal mask before
};

// The process's umask. Reading it sets it, so it is read once (a static's
// initialisation is thread-safe): outputs written on several threads at once
// would otherwise see each other's zero.
mode_t processUmask() {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

// The temporary file of an output, created (mkstemp) beside it, and removed
// when the output is abandoned.
class TemporaryFile {
public:
  // Creates the file `path` + ".tmpXXXXXX"; throws OutputError when it cannot
  // be created, or when as many outputs as there are slots are being written.
  explicit TemporaryFile(const std::string& path) : fName(path.begin(), path.end()) {
    const std::string suffix = ".tmpXXXXXX";
    fName.insert(fName.end(), suffix.begin(), suffix.end());
    fName.push_back('\0');
    const SignalSafeSection section;
    for (auto& slot : gTemporaryPaths) {
      const char* empty = nullptr;
      if (slot.compare_exchange_strong(empty, fName.data())) {
        fSlot = &slot;
        break;
      }
    }
    if (!fSlot) throw OutputError(path + ": more than " + std::to_string(kMaxOutputsAtOnce) + " outputs at once");
    const int fd = mkstemp(fName.data());
    if (fd < 0) {
      const std::string reason = systemReason();
      fSlot->store(nullptr);
      throw OutputError(path + ": cannot create: " + reason);
    }
    // mkstemp creates the file private (0600); give it the mode of an ordinary new file.
    fchmod(fd, kNewFileMode & ~processUmask());
    close(fd);
  }
  ~TemporaryFile() {
    if (fSlot) {
      const SignalSafeSection section;
      std::remove(fName.data());
      fSlot->store(nullptr);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const char* path() const { return fName.data(); }
  // Renames the finished file onto `output`; false, with errno, when it fails.
  bool renameOnto(const std::string& output) {
    const SignalSafeSection section;
    if (std::rename(fName.data(), output.c_str()) != 0) return false;
    fSlot->store(nullptr);
    fSlot = nullptr;
    return true;
  }

private:
  std::vector<char> fName;                    // the file's name, NUL-terminated
  std::atomic<const char*>* fSlot = nullptr;  // its entry for the signal handler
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

int openUnnamedFile(const std::string& besidePath) {
  std::filesystem::path dir = std::filesystem::path(besidePath).parent_path();
  if (dir.empty()) dir = ".";
  const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: tmpfile() makes and unlinks one in the
  // temporary directory.
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw OutputError(besidePath + ": cannot create a temporary file beside it: " + systemReason());
  const int copy = dup(fileno(file));
  const std::string reason = systemReason();
  std::fclose(file);
  if (copy < 0) throw OutputError(besidePath + ": cannot create a temporary file beside it: " + reason);
  return copy;
}

// Bytes appendFile asks the kernel to copy at a time, and copies itself at a
// time where the kernel cannot.
constexpr std::size_t kKernelCopyBlock = std::size_t{64} << 20;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

void appendFile(int from, int to) {
  // The system's reason stays in errno, for writeAtomically's message.
  const auto failed = [](const char* what) { return OutputError(what); };
  if (lseek(to, 0, SEEK_END) < 0) throw failed("cannot append to the output");
  off_t offset = 0;
  for (;;) {
    const ssize_t n = copy_file_range(from, &offset, to, nullptr, kKernelCopyBlock, 0);
    if (n == 0) return;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Another file system, or one that cannot copy in the kernel: read and write.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    throw failed("cannot copy into the output");
  }
  std::vector<char> block(kCopyBlock);
  for (;;) {
    const ssize_t n = pread(from, block.data(), block.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw failed("cannot read back the temporary file");
    if (n == 0) return;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, block.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw failed("cannot copy into the output");
      done += w;
    }
    offset += n;
  }
}

void writeAtomically(const std::string& path, const std::function<void(std::ostream&)>& fill) {
  writeAtomically(path, [&](std::ostream& out, int) { fill(out); });
}

void writeAtomically(const std::string& path, const std::function<void(std::ostream&, int)>& fill) {
  std::error_code ec;
  // A link in the output's place is refused, not replaced or written through.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
    throw OutputError(path + ": is a symbolic link: dvcstool never writes through one (give the file's own name, "
                             "or remove the link)");
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw OutputError(path + ": cannot write: not a regular file");
  }
  TemporaryFile temporary(path);

  // A plain ostream over a filebuf rather than an ofstream: writers that close
  // an ofstream they are given (HepMC3's WriterAscii does) cannot close it
  // behind our back, so the close below sees every failure.
  std::filebuf file;
  // In and out: the file mkstemp made, opened without O_TRUNC, after which
  // ext4 would write the whole output to disk on closing (auto_da_alloc:
  // 0.2 s for the 0.5 GB weights of 10^7 events, measured).
  if (!file.open(temporary.path(), std::ios::in | std::ios::out | std::ios::binary)) {
    throw OutputError(path + ": cannot create: " + systemReason());
  }
  std::ostream out(&file);
  // A second descriptor of the file, for what is appended after the stream.
  const int fd = open(temporary.path(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw OutputError(path + ": cannot create: " + systemReason());
  struct Closed {
    int fd;
    ~Closed() { close(fd); }
  } closed{fd};
  try {
    errno = 0;
    fill(out, fd);
  } catch (const InputError&) {
    // A fault of an input read while writing is the input's, not the output's.
    throw;
  } catch (const std::exception& e) {
    throw OutputError(path + ": " + e.what() + (errno != 0 ? ": " + systemReason() : ""));
  }
  out.flush();
  if (!out) throw OutputError(path + ": write failed: " + systemReason());
  if (file.close() == nullptr) throw OutputError(path + ": write failed on closing: " + systemReason());
  if (!temporary.renameOnto(path)) {
    throw OutputError(path + ": cannot rename the finished temporary file onto it: " +
                      systemReason());
  }
}

}  // namespace dvcsio
