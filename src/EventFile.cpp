#include "EventFile.h"

#include "SystemReason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvcsgen {
namespace {

// Bytes of complete lines after which a regular file's writeback is started
// (asynchronously, sync_file_range): the disk then takes the file while the
// run goes on, and the synchronisation at its close waits only for the last
// of it. 15 runs of 666667 events on this machine's ext4 disk took 8.6 s
// with the whole 1.5 GB synchronised at their ends, 6.7 s on tmpfs.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

// The event line of a trial and its final state; `last` is column 15.
EventRecord eventOf(const TrialKinematics& k, const FinalState& f, double last, int helicity) {
  return EventRecord{k.xB, k.Q2, k.t, k.phiHadron, k.phiBeam,
                     {f.electron(0), f.electron(1), f.electron(2)},
                     {f.photon(0), f.photon(1), f.photon(2)},
                     {f.proton(0), f.proton(1), f.proton(2)},
                     last, static_cast<double>(helicity)};
}

}  // namespace

EventFile::EventFile(std::filesystem::path path, Truncation truncation) : fPath(std::move(path)) {
  const auto failOpen = [&](const std::string& why) {
    if (fFd >= 0) ::close(fFd);
    throw EventFileError("cannot open " + fPath.string() + " for writing: " + why);
  };
  // O_EXCL first, to know whether the file is this run's own.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  fFd = ::open(fPath.c_str(), kFlags | O_EXCL, 0666);
  fCreated = fFd >= 0;
  if (!fCreated && errno == EEXIST) fFd = ::open(fPath.c_str(), kFlags, 0666);
  if (fFd < 0) {
    const int error = errno;
    struct stat link {};
    if (error == ELOOP && ::lstat(fPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      failOpen("it is a symbolic link, which dvcsgen never writes through");
    failOpen(systemReason(error));
  }
  struct stat st {};
  if (::fstat(fFd, &st) != 0) failOpen(systemReason(errno));
  fRegular = S_ISREG(st.st_mode);
  if (fRegular) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fFd, F_SETLK, &lock) != 0) {
      const int error = errno;
      if (error != EACCES && error != EAGAIN) failOpen("cannot lock it: " + systemReason(error));
      struct flock holder {};
      holder.l_type = F_WRLCK;
      holder.l_whence = SEEK_SET;
      const bool named = ::fcntl(fFd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
      ::close(fFd);
      fFd = -1;
      throw EventFileLockedError(fPath.string() + " is being written by another run (process " +
                                 (named ? std::to_string(holder.l_pid) : std::string("unknown")) +
                                 "): wait for it to end, or choose another -o");
    }
  }
  if (truncation == Truncation::kNow) start();
}

EventFile::~EventFile() {
  if (fFd >= 0) ::close(fFd);
}

void EventFile::start() {
  if (fStarted) return;
  if (fRegular && ::ftruncate(fFd, 0) != 0)
    throw EventFileError("cannot empty " + fPath.string() + ": " + systemReason(errno));
  fStarted = true;
}

void EventFile::discard() {
  if (fCreated && !fStarted && fFd >= 0) ::unlink(fPath.c_str());
}

void EventFile::writeEventLine(const TrialKinematics& k, const FinalState& f) {
  fLine.clear();
  appendEventLine(fLine, eventOf(k, f, k.volume, 0), EventLayout::kWeighted);
  writeLine();
}

void EventFile::writeUnweightedLine(const TrialKinematics& k, const FinalState& f, double weightFactor,
                                    int helicity) {
  fLine.clear();
  appendEventLine(fLine, eventOf(k, f, weightFactor, helicity), EventLayout::kUnweighted);
  writeLine();
}

void EventFile::writeRadiativeLine(const TrialKinematics& k, const FinalState& observed, double oneMinusZ1,
                                   double oneMinusZ3) {
  fLine.clear();
  EventRecord e = eventOf(k, observed, k.volume, 0);
  e.oneMinusZ1 = oneMinusZ1;
  e.oneMinusZ3 = oneMinusZ3;
  appendEventLine(fLine, e, EventLayout::kRadiative);
  writeLine();
}

void EventFile::writeUnweightedRadiativeLine(const TrialKinematics& k, const FinalState& observed,
                                             double weightFactor, int helicity, double oneMinusZ1,
                                             double oneMinusZ3) {
  fLine.clear();
  EventRecord e = eventOf(k, observed, weightFactor, helicity);
  e.oneMinusZ1 = oneMinusZ1;
  e.oneMinusZ3 = oneMinusZ3;
  appendEventLine(fLine, e, EventLayout::kUnweightedRadiative);
  writeLine();
}

void EventFile::writeTargetSpinLine(const TrialKinematics& k, const FinalState& f, double weightFactor,
                                    int helicity, int tau) {
  fLine.clear();
  EventRecord e = eventOf(k, f, weightFactor, helicity);
  e.targetSpin = tau;
  appendEventLine(fLine, e, EventLayout::kUnweightedTargetSpin);
  writeLine();
}

void EventFile::writeLine() {
  std::size_t done = 0;
  while (done < fLine.size()) {
    const ssize_t n = ::write(fFd, fLine.data() + done, fLine.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failWrite(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  fCompleteBytes += fLine.size();
  ++fLineCount;
  fChecksum.add(fLine);
  if (fRegular && fCompleteBytes - fWrittenBack >= kWritebackBytes) {
    // A hint: its failure loses nothing, and the close's synchronisation
    // reports any fault of the device.
    ::sync_file_range(fFd, static_cast<off_t>(fWrittenBack), static_cast<off_t>(fCompleteBytes - fWrittenBack),
                      SYNC_FILE_RANGE_WRITE);
    fWrittenBack = fCompleteBytes;
  }
}

void EventFile::close() {
  // Each line went out in its own write: nothing is buffered here. A
  // regular file is synchronised, so that a failing device says so now.
  if (fRegular && ::fdatasync(fFd) != 0 && errno != EINVAL)
    throw EventFileError("cannot close " + fPath.string() + ": " + systemReason(errno));
}

void EventFile::failWrite(int error) {
  // The line may have gone out in part: cut the file back to whole lines.
  if (fRegular && ::ftruncate(fFd, static_cast<off_t>(fCompleteBytes)) == 0)
    ::lseek(fFd, static_cast<off_t>(fCompleteBytes), SEEK_SET);
  throw EventFileError("cannot write to " + fPath.string() + ": " + systemReason(error));
}

}  // namespace dvcsgen
