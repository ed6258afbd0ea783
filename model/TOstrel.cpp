#include "TOstrel.h"

#include "BetheHeitler.h"
#include "BmkKinematics.h"
#include "FormFactors.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Index of each component in the four-value output.
constexpr int kBetheHeitler = 0;
constexpr int kDvcs = 1;
constexpr int kInterference = 2;
constexpr int kTotal = 3;

void checkBeamPolarization(double beamPolarization) {
  if (!(beamPolarization >= -1.0 && beamPolarization <= 1.0))
    throw std::invalid_argument("TOstrel: beam polarization " + std::to_string(beamPolarization) +
                                " is outside [-1, 1]");
}

}  // namespace

struct TOstrel::Impl {
  double beamEnergy;          // [GeV]
  TOstrelOptions options;    // model choices; dTerm shapes only the DVCS parts, not modelled yet
  bool physical = false;      // the last Kin lay inside the physical region
  tostrel::BmkKinematics kin{};
  tostrel::BhCoefficients bh{};
  tostrel::HarmonicNumerator bhNumerator{};  // of the Bethe-Heitler average
  double bhScale = 0.0;       // prefactor x normalisation: <N/(P1 P2)> to nb/GeV^4

  void writeComponents(double bhValue, double* sigma) const {
    sigma[kBetheHeitler] = bhValue;
    sigma[kDvcs] = 0.0;
    sigma[kInterference] = 0.0;
    sigma[kTotal] = sigma[kBetheHeitler] + sigma[kDvcs] + sigma[kInterference];
  }
};

TOstrel::TOstrel(double beamEnergy) : TOstrel(beamEnergy, TOstrelOptions{}) {}

TOstrel::TOstrel(double beamEnergy, const TOstrelOptions& options)
    : fImpl(std::make_unique<Impl>(Impl{beamEnergy, options})) {
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy)))
    throw std::invalid_argument("TOstrel: beam energy " + std::to_string(beamEnergy) + " GeV is not positive and finite");
}

TOstrel::~TOstrel() = default;

void TOstrel::Kin(double xB, double Q2, double t) {
  Impl& m = *fImpl;
  // The form factors depend on t alone: started first, their chain of
  // divisions overlaps with the kinematics.
  const auto ff = tostrel::protonFormFactors(-t);
  m.physical = tostrel::computeBmkKinematics(m.beamEnergy, xB, Q2, t, m.kin) == tostrel::KinematicsDefect::kNone;
  if (!m.physical) return;
  m.bh = tostrel::bhCoefficients(m.kin, ff);
  m.bhNumerator = tostrel::bhAverageNumerator(m.kin, m.bh);
  m.bhScale = m.kin.prefactor * tostrel::bhNormalisation(m.kin);
}

void TOstrel::GetSigma(double beamPolarization, int targetPolarization, double* sigma) {
  if (targetPolarization != 0)
    throw std::invalid_argument("TOstrel: target polarization " + std::to_string(targetPolarization) +
                                " is not modelled; only 0 (unpolarised proton) is");
  checkBeamPolarization(beamPolarization);
  const Impl& m = *fImpl;
  const double bh = m.physical ? m.bhScale * tostrel::averageOverPropagators(m.kin, m.bhNumerator) : 0.0;
  m.writeComponents(bh, sigma);
}

void TOstrel::SigmaAtPhi(double phi, double beamPolarization, double* sigma) {
  checkBeamPolarization(beamPolarization);
  const Impl& m = *fImpl;
  const double bh = m.physical ? m.kin.prefactor * tostrel::bhAmplitudeSquared(m.kin, m.bh, phi) : 0.0;
  m.writeComponents(bh, sigma);
}
