#include "EventFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace {

// The system's reason for the last failure; a stream may fail without errno.
std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

EventFile::EventFile(std::filesystem::path path) : fPath(std::move(path)) {
  errno = 0;
  fOut.open(fPath, std::ios::out | std::ios::trunc);
  if (!fOut) throw EventFileError("cannot open " + fPath.string() + " for writing: " + reason(errno));
}

void EventFile::writeEventLine(const TrialKinematics& k, const FinalState& f) {
  fLine.str({});
  fLine << k.xB << ' ' << k.Q2 << ' ' << k.t << ' ' << k.phiHadron << ' ' << k.phiBeam;
  for (const TLorentzVector* p : {&f.electron, &f.photon, &f.proton})
    fLine << ' ' << (*p)(0) << ' ' << (*p)(1) << ' ' << (*p)(2);
  fLine << ' ' << k.volume << '\n';
  const std::string_view line = fLine.view();

  errno = 0;
  fOut.write(line.data(), static_cast<std::streamsize>(line.size()));
  fOut.flush();
  if (!fOut) failWrite(errno);
  fCompleteBytes += line.size();
}

void EventFile::close() {
  errno = 0;
  fOut.close();
  if (!fOut) throw EventFileError("cannot close " + fPath.string() + ": " + reason(errno));
}

void EventFile::failWrite(int error) {
  // The line may have gone out in part: cut the file back to whole lines. The
  // stream is closed first, so that nothing left in its buffer follows.
  fOut.close();
  std::error_code ignored;
  if (std::filesystem::is_regular_file(fPath, ignored)) std::filesystem::resize_file(fPath, fCompleteBytes, ignored);
  throw EventFileError("cannot write to " + fPath.string() + ": " + reason(error));
}
