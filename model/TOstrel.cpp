#include "TOstrel.h"

#include "BetheHeitler.h"
#include "BmkKinematics.h"
#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "FormFactors.h"
#include "Km15.h"
#include "Km15Tables.h"

#include <cmath>
#include <optional>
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

void writeComponents(double bh, double dvcs, double interference, double* sigma) {
  sigma[kBetheHeitler] = bh;
  sigma[kDvcs] = dvcs;
  sigma[kInterference] = interference;
  sigma[kTotal] = bh + dvcs + interference;
}

}  // namespace

struct TOstrel::Impl {
  double beamEnergy;                        // [GeV]
  TOstrelOptions options;                   // model choices
  std::optional<tostrel::CffTables> tables;      // the GK CFF tables, unless evaluated directly
  std::optional<tostrel::Km15Tables> km15Tables; // the KM15 tables, likewise
  bool physical = false;                    // the last Kin lay inside the physical region
  tostrel::BmkKinematics kin{};
  tostrel::BhCoefficients bh{};
  tostrel::HarmonicNumerator bhNumerator{};     // of the Bethe-Heitler average
  double bhScale = 0.0;                         // prefactor x normalisation: <N/(P1 P2)> to nb/GeV^4
  double dvcs = 0.0;                            // DVCS squared [nb/GeV^4], phi-independent
  tostrel::InterferenceCoefficients interference{};  // c0, c1/K, s1/K for lambda = +1
  double interferenceScale = 0.0;               // prefactor / (xB y^3 t): <N/(P1 P2)> to nb/GeV^4

  tostrel::gpd::GpdSet gpdSet() const {
    return options.cffModel == TOstrelCffModel::kGk2009 ? tostrel::gpd::GpdSet::gk2009 : tostrel::gpd::GpdSet::gk2012;
  }

  // The CFFs of the chosen model at (xB, t, Q2), each at its own skewness
  // argument.
  tostrel::ComptonFormFactors cffs(double xB, double t, double Q2) const {
    const double xi = tostrel::skewness(xB);
    if (options.cffModel == TOstrelCffModel::kKm15)
      return km15Tables ? km15Tables->lookup(xi, t, Q2) : tostrel::km15::evaluateKm15Cffs(xi, t, Q2);
    return tables ? tables->lookup(xi, t, Q2) : tostrel::evaluateCffs(xi, t, Q2, options.dTerm, gpdSet());
  }
};

TOstrel::TOstrel(double beamEnergy) : TOstrel(beamEnergy, TOstrelOptions{}) {}

TOstrel::TOstrel(double beamEnergy, const TOstrelOptions& options) {
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy)))
    throw std::invalid_argument("TOstrel: beam energy " + std::to_string(beamEnergy) + " GeV is not positive and finite");
  fImpl = std::make_unique<Impl>(Impl{beamEnergy, options, std::nullopt, std::nullopt});
  if (!options.cffTables) return;
  if (options.cffModel == TOstrelCffModel::kKm15)
    fImpl->km15Tables.emplace();
  else
    fImpl->tables.emplace(options.dTerm, fImpl->gpdSet());
}

TOstrel::~TOstrel() = default;

void TOstrel::Kin(double xB, double Q2, double t) {
  Impl& m = *fImpl;
  // The form factors depend on t alone: started first, their chain of
  // divisions overlaps with the kinematics.
  const auto ff = tostrel::protonFormFactors(-t);
  m.physical = tostrel::computeBmkKinematics(m.beamEnergy, xB, Q2, t, m.kin) == tostrel::KinematicsDefect::kNone;
  if (!m.physical) return;
  const tostrel::BmkKinematics& k = m.kin;
  // The CFF lookup first: its logarithms overlap with the Bethe-Heitler coefficients.
  const tostrel::ComptonFormFactors f = m.cffs(xB, t, Q2);
  m.bh = tostrel::bhCoefficients(k, ff);
  m.bhNumerator = tostrel::bhAverageNumerator(k, m.bh);
  m.bhScale = k.prefactor * tostrel::bhNormalisation(k);
  m.dvcs = k.prefactor * tostrel::dvcsSquared(xB, k.y, Q2, t, f);
  m.interference = tostrel::interferenceCoefficients(xB, k.y, Q2, t, k.K2, ff.F1, ff.F2, f);
  m.interferenceScale = k.prefactor / (xB * k.y * k.y * k.y * t);
}

void TOstrel::GetSigma(double beamPolarization, int targetPolarization, double* sigma) {
  if (targetPolarization != 0)
    throw std::invalid_argument("TOstrel: target polarization " + std::to_string(targetPolarization) +
                                " is not modelled; only 0 (unpolarised proton) is");
  checkBeamPolarization(beamPolarization);
  const Impl& m = *fImpl;
  if (!m.physical) return writeComponents(0.0, 0.0, 0.0, sigma);
  // One set of propagator averages serves both numerators. The sin(phi) term,
  // the only one that depends on the beam helicity, averages to zero.
  const tostrel::PropagatorMoments moments = tostrel::propagatorMoments(m.kin);
  const double bh = m.bhScale * tostrel::averageOverPropagators(moments, m.bhNumerator);
  const double interference =
      m.interferenceScale *
      tostrel::averageOverPropagators(moments, {m.interference.c0, m.interference.c1OverK, 0.0});
  writeComponents(bh, m.dvcs, interference, sigma);
}

void TOstrel::SigmaAtPhi(double phi, double beamPolarization, double* sigma) {
  checkBeamPolarization(beamPolarization);
  const Impl& m = *fImpl;
  if (!m.physical) return writeComponents(0.0, 0.0, 0.0, sigma);
  const tostrel::BmkKinematics& k = m.kin;
  // cos(phi_Trento) = 1 - 2 sin^2(phi/2); the digit-keeping P1 takes sin^2(phi/2).
  const double h = std::sin(0.5 * phi);
  const double sinHalf2 = h * h;
  const double cosPhi = 1.0 - 2.0 * sinHalf2;
  const double p1 = tostrel::p1AtSinHalf2(k, sinHalf2);
  const double invP1P2 = 1.0 / (p1 * (k.s - p1));
  const double bh = m.bhScale * tostrel::bhNumeratorAt(k, m.bh, cosPhi) * invP1P2;
  // cos(phi_BMK) = -cos(phi_Trento), sin(phi_BMK) = sin(phi_Trento).
  const tostrel::InterferenceCoefficients& c = m.interference;
  const double numerator = c.c0 + k.K * (-c.c1OverK * cosPhi + beamPolarization * c.s1OverK * std::sin(phi));
  writeComponents(bh, m.dvcs, m.interferenceScale * numerator * invP1P2, sigma);
}
