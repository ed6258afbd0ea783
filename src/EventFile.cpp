#include "EventFile.h"

#include "SystemReason.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace dvcsgen {
namespace {


}  // namespace

void appendGeneral(std::string& out, double v) {
  // The stream formats through printf's "%.6g", about 1 us a number here;
  // to_chars in general notation with precision 6 is defined to give the same
  // characters, at a tenth of the cost.
  char text[32];  // the longest, "-1.23457e+308", has 13
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
  out.append(text, end);
}

EventFile::EventFile(std::filesystem::path path) : fPath(std::move(path)) {
  errno = 0;
  fOut.open(fPath, std::ios::out | std::ios::trunc);
  if (!fOut) throw EventFileError("cannot open " + fPath.string() + " for writing: " + systemReason(errno));
}

void EventFile::formatLine(const TrialKinematics& k, const FinalState& f, std::initializer_list<double> tail) {
  fLine.clear();
  for (double v : {k.xB, k.Q2, k.t, k.phiHadron, k.phiBeam, f.electron(0), f.electron(1), f.electron(2),
                   f.photon(0), f.photon(1), f.photon(2), f.proton(0), f.proton(1), f.proton(2)}) {
    appendGeneral(fLine, v);
    fLine += ' ';
  }
  for (double v : tail) {
    appendGeneral(fLine, v);
    fLine += ' ';
  }
  fLine.back() = '\n';
}

void EventFile::writeEventLine(const TrialKinematics& k, const FinalState& f) {
  formatLine(k, f, {k.volume});
  writeLine();
}

void EventFile::writeUnweightedLine(const TrialKinematics& k, const FinalState& f, double weightFactor,
                                    int helicity) {
  formatLine(k, f, {weightFactor, static_cast<double>(helicity)});
  writeLine();
}

void EventFile::writeLine() {
  errno = 0;
  fOut.write(fLine.data(), static_cast<std::streamsize>(fLine.size()));
  fOut.flush();
  if (!fOut) failWrite(errno);
  fCompleteBytes += fLine.size();
  ++fLineCount;
}

void EventFile::close() {
  errno = 0;
  fOut.close();
  if (!fOut) throw EventFileError("cannot close " + fPath.string() + ": " + systemReason(errno));
}

void EventFile::failWrite(int error) {
  // The line may have gone out in part: cut the file back to whole lines. The
  // stream is closed first, so that nothing left in its buffer follows.
  fOut.close();
  std::error_code ignored;
  if (std::filesystem::is_regular_file(fPath, ignored)) std::filesystem::resize_file(fPath, fCompleteBytes, ignored);
  throw EventFileError("cannot write to " + fPath.string() + ": " + systemReason(error));
}

}  // namespace dvcsgen
