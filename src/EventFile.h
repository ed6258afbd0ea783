#pragma once
// The event file: one event line per accepted event (EventLine.h), with the
// checksum of its complete lines kept as they are written.

#include "Checksum.h"
#include "EventLine.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include <filesystem>
#include <stdexcept>
#include <cstdint>
#include <string>

namespace dvcsgen {

// The event file could not be opened, written or closed; what() names the
// file and the system's reason.
class EventFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Another run writes the same event file; what() names its process id.
class EventFileLockedError : public EventFileError {
public:
  using EventFileError::EventFileError;
};

// The open event file. Lines go out one write each; after a failed write the
// file is cut back to its last complete line. A regular file is held under
// an exclusive lock (fcntl, whose holder other processes can name) from its
// opening to the end of the object's life.
class EventFile {
public:
  // When an existing file is emptied: at once, or at start().
  enum class Truncation { kNow, kAtStart };

  // Opens the file, creating it if need be, never through a symbolic link,
  // and takes the lock; throws EventFileError (EventFileLockedError when
  // another process holds the lock).
  explicit EventFile(std::filesystem::path path, Truncation truncation = Truncation::kNow);
  ~EventFile();
  EventFile(const EventFile&) = delete;
  EventFile& operator=(const EventFile&) = delete;

  // Empties the file, before the first line; throws EventFileError.
  void start();
  // For a run refused before its start: removes the file if this object
  // created it, so that a refusal leaves nothing behind.
  void discard();

  // Writes the weighted line of the trial (xB, Q2, t, phiHadron, phiBeam, the
  // x, y, z momenta of electron, photon and proton, and volume), then flushes
  // it. Throws EventFileError.
  void writeEventLine(const TrialKinematics& k, const FinalState& f);

  // The line of an unweighted event: the first 14 numbers as above, then the
  // event's weight factor (1, or cross-section / bound above 1 for an event
  // above its cell's bound) and its beam helicity state (+1, -1, or 0 for an
  // unpolarised run). Throws EventFileError.
  void writeUnweightedLine(const TrialKinematics& k, const FinalState& f, double weightFactor, int helicity);
  // The same line with the target spin state tau (+1 or -1) after the
  // helicity: the layout of a polarised target.
  void writeTargetSpinLine(const TrialKinematics& k, const FinalState& f, double weightFactor, int helicity, int tau);

  // The line of a radiative event: the first 14 numbers as above with the
  // observed e', gamma and p' (k holds the vertex variables), the volume of
  // the trial in the vertex box, then the drawn 1 - z1 and 1 - z3. Throws
  // EventFileError.
  void writeRadiativeLine(const TrialKinematics& k, const FinalState& observed, double oneMinusZ1,
                          double oneMinusZ3);
  // The line of an unweighted radiative event: the first 14 numbers of the
  // radiative line, the weight factor and the beam helicity state as in the
  // unweighted line, then the drawn 1 - z1 and 1 - z3. Throws EventFileError.
  void writeUnweightedRadiativeLine(const TrialKinematics& k, const FinalState& observed, double weightFactor,
                                    int helicity, double oneMinusZ1, double oneMinusZ3);

  // Ends the writing; the descriptor and the lock stay until destruction, so
  // that the record of the run is written under the lock. Throws
  // EventFileError if the file's data cannot be made durable.
  void close();

  // Complete lines written, and their bytes.
  // The last line written, its newline included.
  const std::string& lastLine() const { return fLine; }
  std::int64_t lineCount() const { return fLineCount; }
  std::uint64_t byteCount() const { return fCompleteBytes; }
  // XXH3-128 of the complete lines (Checksum::hex).
  std::string checksum() const { return fChecksum.hex(); }

private:
  // Writes fLine and flushes it.
  void writeLine();
  [[noreturn]] void failWrite(int error);

  std::filesystem::path fPath;
  int fFd = -1;
  bool fRegular = false;  // a regular file (truncated, locked, cut back)
  bool fCreated = false;  // created by this object
  bool fStarted = false;
  // One line, formatted before it goes out, so that its length is known.
  std::string fLine;
  // Bytes of the file that hold complete lines.
  std::uint64_t fCompleteBytes = 0;
  std::uint64_t fWrittenBack = 0;  // bytes whose writeback has been started
  std::int64_t fLineCount = 0;
  Checksum fChecksum;  // of the complete lines
};

}  // namespace dvcsgen
