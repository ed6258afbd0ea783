#include "EventFile.h"

#include "SystemReason.h"

#include <cerrno>
#include <system_error>

namespace dvcsgen {
namespace {

// The event line of a trial and its final state; `last` is column 15.
EventRecord eventOf(const TrialKinematics& k, const FinalState& f, double last, int helicity) {
  return EventRecord{k.xB, k.Q2, k.t, k.phiHadron, k.phiBeam,
                     {f.electron(0), f.electron(1), f.electron(2)},
                     {f.photon(0), f.photon(1), f.photon(2)},
                     {f.proton(0), f.proton(1), f.proton(2)},
                     last, static_cast<double>(helicity)};
}

}  // namespace

EventFile::EventFile(std::filesystem::path path) : fPath(std::move(path)) {
  errno = 0;
  fOut.open(fPath, std::ios::out | std::ios::trunc);
  if (!fOut) throw EventFileError("cannot open " + fPath.string() + " for writing: " + systemReason(errno));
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

void EventFile::writeTargetSpinLine(const TrialKinematics& k, const FinalState& f, double weightFactor,
                                    int helicity,
                                    int tau) {
  fLine.clear();
  EventRecord e = eventOf(k, f, weightFactor, helicity);
  e.targetSpin = tau;
  appendEventLine(fLine, e, EventLayout::kUnweightedTargetSpin);
  writeLine();
}

void EventFile::writeLine() {
  errno = 0;
  fOut.write(fLine.data(), static_cast<std::streamsize>(fLine.size()));
  fOut.flush();
  if (!fOut) failWrite(errno);
  fCompleteBytes += fLine.size();
  ++fLineCount;
  fChecksum.add(fLine);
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
