#pragma once
// The event file: one text line of 15 numbers per accepted event.

#include "RunConstants.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <cstdint>
#include <string>

namespace dvcsgen {

// v in the output stream's default notation (general, six significant digits)
// appended to `out`: "0.0001", "1e-05", "999999", "1e+06", "-0", "inf", "nan".
void appendGeneral(std::string& out, double v);

// The event file could not be opened, written or closed; what() names the
// file and the system's reason.
class EventFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The open event file. Lines are flushed one by one; after a failed write the
// file is cut back to its last complete line.
class EventFile {
public:
  // Creates the file or truncates an existing one; throws EventFileError.
  explicit EventFile(std::filesystem::path path);

  // Writes xB, Q2, t, phiHadron, phiBeam, the x, y, z momenta of electron,
  // photon and proton, and volume, single-space separated, in the stream's
  // default number format; then newline and flush. Throws EventFileError.
  void writeEventLine(const TrialKinematics& k, const FinalState& f);

  // Closes the file; throws EventFileError if closing fails.
  void close();

  // Complete lines written, and their bytes.
  std::int64_t lineCount() const { return fLineCount; }
  std::uintmax_t byteCount() const { return fCompleteBytes; }

private:
  [[noreturn]] void failWrite(int error);

  std::filesystem::path fPath;
  std::ofstream fOut;
  // One line, formatted before it goes out, so that its length is known.
  std::string fLine;
  // Bytes of the file that hold complete lines.
  std::uintmax_t fCompleteBytes = 0;
  std::int64_t fLineCount = 0;
};

}  // namespace dvcsgen
