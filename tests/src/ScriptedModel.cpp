#include "ScriptedModel.h"

#include "TOstrel.h"

#include <limits>

namespace scriptedModel {

double defaultSigma(double, double Q2, double) {
  if (Q2 > kHighQ2) return kAboveCeiling;
  if (Q2 < kLowQ2) return std::numeric_limits<double>::quiet_NaN();
  return kBulkSigma;
}

void reset() {
  sigma = defaultSigma;
  onConstruct = nullptr;
  onDestroy = nullptr;
  calls.clear();
}

}  // namespace scriptedModel

using namespace scriptedModel;

struct TOstrel::Impl {
  double xB = 0, Q2 = 0, t = 0;
};

TOstrel::TOstrel(double beamEnergy) : fImpl(std::make_unique<Impl>()) {
  calls.push_back({Call::Construct, beamEnergy});
  if (onConstruct) onConstruct();
}

TOstrel::TOstrel(double beamEnergy, const TOstrelOptions&) : TOstrel(beamEnergy) {}

TOstrel::~TOstrel() {
  calls.push_back({Call::Destroy});
  if (onDestroy) onDestroy();
}

void TOstrel::Kin(double xB, double Q2, double t) {
  calls.push_back({Call::Kin, xB, Q2, t});
  *fImpl = {xB, Q2, t};
}

void TOstrel::GetSigma(double beamPolarization, int targetPolarization, double* out) {
  calls.push_back({Call::GetSigma, beamPolarization, static_cast<double>(targetPolarization)});
  out[3] = sigma(fImpl->xB, fImpl->Q2, fImpl->t);
}

void TOstrel::SigmaAtPhi(double, double, double* out) { out[3] = sigma(fImpl->xB, fImpl->Q2, fImpl->t); }
