#include "ScriptedModel.h"

#include "TOstrel.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

namespace scriptedModel {

double defaultSigma(double, double Q2, double) {
  if (Q2 > kHighQ2) return kAboveCeiling;
  if (Q2 < kLowQ2) return std::numeric_limits<double>::quiet_NaN();
  return kBulkSigma;
}

void reset() {
  sigma = defaultSigma;
  betheHeitler = nullptr;
  onConstruct = nullptr;
  onDestroy = nullptr;
  calls.clear();
}

}  // namespace scriptedModel

using namespace scriptedModel;

struct TOstrel::Impl {
  double xB = 0, Q2 = 0, t = 0;
};

namespace {
// The record is appended to from every thread that holds a model (the
// unweighted pre-scan runs one model per thread).
std::mutex recordMutex;
void record(const Record& r) {
  std::lock_guard lock(recordMutex);
  calls.push_back(r);
}

// The script's value as the total and, unless scripted apart, as
// Bethe-Heitler; DVCS and interference 0.
void writeAll(double xB, double Q2, double t, double* out) {
  // The total goes in first because element 0 copies it when no separate Bethe-Heitler script is
  // set.
  out[3] = sigma(xB, Q2, t);
  out[0] = betheHeitler ? betheHeitler(xB, Q2, t) : out[3];
  out[1] = out[2] = 0.0;
}
}  // namespace

TOstrel::TOstrel(double beamEnergy) : TOstrel(beamEnergy, TOstrelOptions{}) {}

TOstrel::TOstrel(double beamEnergy, const TOstrelOptions& options) : fImpl(std::make_unique<Impl>()) {
  record({Call::Construct, beamEnergy, options.dTerm ? 1.0 : 0.0});
  if (onConstruct) onConstruct();
  // The program built with this model runs out of memory here on request.
  if (std::getenv(kThrowBadAllocVariable)) throw std::bad_alloc();
}

TOstrel::~TOstrel() {
  record({Call::Destroy});
  if (onDestroy) onDestroy();
}

void TOstrel::Kin(double xB, double Q2, double t) {
  record({Call::Kin, xB, Q2, t});
  *fImpl = {xB, Q2, t};
}

void TOstrel::Kin(double xB, double Q2, double t, double beamEnergy) {
  record({Call::Kin, xB, Q2, t, beamEnergy});
  *fImpl = {xB, Q2, t};
}

// The scripted model has no vacuum polarisation.
double vacuumPolarisationFactor(double) { return 1.0; }

void TOstrel::GetSigma(double beamPolarization, int targetPolarization, double* out) {
  record({Call::GetSigma, beamPolarization, static_cast<double>(targetPolarization)});
  writeAll(fImpl->xB, fImpl->Q2, fImpl->t, out);
}

// Ignores its arguments and adds no entry to calls.
void TOstrel::SigmaAtPhi(double, double, double* out) { writeAll(fImpl->xB, fImpl->Q2, fImpl->t, out); }

// The target spin does not change the script: its spin parts are zero.
void TOstrel::SigmaAtPhi(double, double, const TOstrelTargetSpin&, double, double* out) {
  writeAll(fImpl->xB, fImpl->Q2, fImpl->t, out);
}

void TOstrel::SpinStructureAtPhi(double, TOstrelSpinStructure& out) {
  out = {};
  writeAll(fImpl->xB, fImpl->Q2, fImpl->t, out.UU.data());
}
