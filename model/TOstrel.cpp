#include "TOstrel.h"

#include "BetheHeitler.h"
#include "BmjHarmonics.h"
#include "BmkKinematics.h"
#include "CffTables.h"
#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "FormFactors.h"
#include "Km15.h"
#include "Km15Tables.h"
#include "PolarisedTarget.h"
#include "TableRegion.h"
#include "VacuumPolarisation.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Index of each component in the four-value output.
constexpr int kBetheHeitler = componentIndex(TOstrelComponent::kBetheHeitler);
constexpr int kDvcs = componentIndex(TOstrelComponent::kDvcs);
constexpr int kInterference = componentIndex(TOstrelComponent::kInterference);
constexpr int kTotal = componentIndex(TOstrelComponent::kTotal);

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

tostrel::KinematicRegion regionOf(double beamEnergy, const TOstrelRegion& r) {
  return {beamEnergy, r.Q2Min, r.Q2Max, r.xBMin, r.xBMax, r.tMin};
}

}  // namespace

struct TOstrel::Impl {
  double beamEnergy;                        // [GeV]
  TOstrelOptions options;                   // model choices
  bool exact;                               // the exact-kinematics formulas (else BMK 2002)
  bool km15;                                // the KM15 CFFs (else a GK parameter set)
  // The lepton-charge factor of the interference: the formulas are an
  // electron's (BMK 2002: +e^6 for a negative lepton), so -leptonCharge.
  double interferenceCharge;
  std::optional<tostrel::CffTables> tables;      // the GK CFF tables, unless evaluated directly
  std::shared_ptr<const tostrel::Km15Tables> km15Tables; // the KM15 tables, likewise (shared: sharedKm15Tables)
  bool physical = false;                    // the last Kin lay inside the physical region
  tostrel::BmkKinematics kin{};
  tostrel::DiracPauli ff{};                 // proton form factors at the last t
  tostrel::ComptonFormFactors cff{};        // CFFs at the last Kin (when it was physical)
  tostrel::BhCoefficients bh{};
  tostrel::HarmonicNumerator bhNumerator{};     // of the Bethe-Heitler average
  double bhScale = 0.0;                         // prefactor x normalisation: <N/(P1 P2)> to nb/GeV^4
  double dvcs = 0.0;                            // DVCS squared [nb/GeV^4], phi-independent
  tostrel::HarmonicNumerator interferenceNumerator{};  // of the interference average
  double interferenceScale = 0.0;               // prefactor / (xB y^3 t): <N/(P1 P2)> to nb/GeV^4
  // Exact: the Trento cosines a_0, a_1/K, a_2, a_3/K; the sines b_1, b_2 are
  // made on the first SigmaAtPhi after a Kin (GetSigma does not need them).
  std::array<double, 4> cosines{};
  std::array<double, 2> sines{};
  bool sinesReady = false;
  // BMK 2002: c0, c1/K, s1/K for lambda = +1 (BMK angle).
  tostrel::InterferenceCoefficients bmk{};
  // The target-spin parts' tables of the last Kin, made on its first polarised call.
  std::optional<tostrel::PolarisedPoint> polarised{};
  // The vacuum-polarisation factors of the last Kin on Bethe-Heitler, DVCS
  // squared and the interference (1 without it), which the target-spin parts
  // take as their unpolarised pieces do.
  double bhCoupling = 1.0, dvcsCoupling = 1.0, interferenceCoupling = 1.0;

  tostrel::PolarisedPoint& polarisedPoint() {
    if (!polarised) polarised.emplace(kin, ff, cff);
    return *polarised;
  }

  tostrel::gpd::GpdSet gpdSet() const {
    return options.cffModel == TOstrelCffModel::kGk2009 ? tostrel::gpd::GpdSet::gk2009 : tostrel::gpd::GpdSet::gk2012;
  }

  // The skewness the CFF model takes: KM15 was fitted at xB/(2 - xB) and
  // keeps it with either formulas; the GK models take the exact one with the
  // exact formulas.
  double skewness(double xB, double t, double Q2) const {
    return exact && !km15 ? tostrel::exactSkewness(xB, t, Q2) : tostrel::skewness(xB);
  }

  // The CFFs from the tables into f, when they cover the point (else false).
  bool tabulatedCffs(double xi, double t, double Q2, tostrel::ComptonFormFactors& f) const {
    if (km15) {
      if (!(km15Tables && km15Tables->covers(xi, t, Q2))) return false;
      f = km15Tables->interpolate(xi, t, Q2);
      return true;
    }
    if (!(tables && tables->covers(xi, t, Q2))) return false;
    f = tables->interpolate(xi, t, Q2);
    return true;
  }

  // The CFFs evaluated directly, or zero where xi is outside (0, 1) and they
  // are undefined.
  tostrel::ComptonFormFactors evaluatedCffs(double xi, double t, double Q2) const {
    if (!(xi > 0.0 && xi < 1.0)) return {};
    return km15 ? tostrel::km15::evaluateKm15Cffs(xi, t, Q2)
                : tostrel::evaluateCffs(xi, t, Q2, options.dTerm, gpdSet());
  }

  // Bethe-Heitler's part of a Kin, the same with either formulas (one call
  // site, so that the coefficients are inlined into it).
  void betheHeitlerKin();
  void exactKin(double xB, double Q2, double t);
  void bmkKin(double xB, double Q2, double t);
  void applyVacuumPolarisation(double Q2, double t);
};

double vacuumPolarisationFactor(double Q2) {
  if (!(Q2 >= 0.0 && std::isfinite(Q2)))
    throw std::invalid_argument("vacuumPolarisationFactor: Q2 " + std::to_string(Q2) +
                                " GeV^2 is negative or not finite");
  return tostrel::vacuumPolarisationFactor(Q2);
}

namespace {

// The KM15 tables of a box, built once per process while any model uses
// them: they are read only after they are built, so that models on several
// threads (a tool's, a pre-scan's) share one copy instead of building it
// each (about 3 ms, measured), with the same values.
std::shared_ptr<const tostrel::Km15Tables> sharedKm15Tables(const tostrel::CffBox& box) {
  static std::mutex mutex;
  static std::map<std::array<double, 4>, std::weak_ptr<const tostrel::Km15Tables>> built;
  const std::array<double, 4> key{box.xiMin, box.xiMax, box.tMin, box.mu2Max};
  std::lock_guard lock(mutex);
  if (auto tables = built[key].lock()) return tables;
  auto tables = std::make_shared<const tostrel::Km15Tables>(box);
  built[key] = tables;
  return tables;
}

}  // namespace

TOstrel::TOstrel(double beamEnergy) : TOstrel(beamEnergy, TOstrelOptions{}) {}

TOstrel::TOstrel(double beamEnergy, const TOstrelOptions& options) {
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy)))
    throw std::invalid_argument("TOstrel: beam energy " + std::to_string(beamEnergy) + " GeV is not positive and finite");
  const tostrel::KinematicRegion region = regionOf(beamEnergy, options.tableRegion);
  if (!tostrel::isValidRegion(region))
    throw std::invalid_argument("TOstrel: the table region is empty or not finite");
  const bool exact = options.formulas != TOstrelFormulas::kBmk2002;
  if (options.leptonCharge != -1 && options.leptonCharge != 1)
    throw std::invalid_argument("TOstrel: lepton charge " + std::to_string(options.leptonCharge) +
                                " is neither -1 (electron) nor +1 (positron)");
  const bool km15 = options.cffModel == TOstrelCffModel::kKm15;
  const double interferenceCharge = -static_cast<double>(options.leptonCharge);
  fImpl = std::make_unique<Impl>(Impl{beamEnergy, options, exact, km15, interferenceCharge, std::nullopt, nullptr});
  if (!options.cffTables) return;
  if (km15) {
    fImpl->km15Tables = sharedKm15Tables(tostrel::cffBoxOf(region, tostrel::SkewnessChoice::kBmk2002));
  } else {
    const auto skewness = exact ? tostrel::SkewnessChoice::kExact : tostrel::SkewnessChoice::kBmk2002;
    fImpl->tables.emplace(tostrel::cffBoxOf(region, skewness), options.dTerm, tostrel::CffTables::Kernel::kFastest,
                          fImpl->gpdSet());
  }
}

TOstrel::~TOstrel() = default;

void TOstrel::Impl::betheHeitlerKin() {
  bh = tostrel::bhCoefficients(kin, ff);
  bhNumerator = tostrel::bhAverageNumerator(kin, bh);
  bhScale = kin.prefactor * tostrel::bhNormalisation(kin);
}

void TOstrel::Impl::exactKin(double xB, double Q2, double t) {
  const tostrel::BmkKinematics& k = kin;
  const double dvcsScale = k.prefactor / (k.y * k.y * Q2);  // apart from the CFFs: see conservingDvcs
  dvcs = dvcsScale * tostrel::conservingDvcs(k, cff);
  cosines = tostrel::conservingInterferenceCosines(k, ff, cff, /*overK=*/true);
  // The average's numerator in c = cos(phi_BMK) = -cos(phi_Trento):
  // n0 = a0 - a2, n1 = -a1 + 3 a3, n2 = 2 a2, n3 = -4 a3. In prescription
  // R1_xi a_n vanishes like K^n; at K = 0 exactly the c^2 and c^3 moments
  // vanish, and their coefficients are set to 0 there.
  const double invK2 = k.K2 > 0.0 ? 1.0 / k.K2 : 0.0;
  interferenceNumerator = {cosines[0] - cosines[2], 3.0 * cosines[3] - cosines[1], 2.0 * cosines[2] * invK2,
                           -4.0 * cosines[3] * invK2};
  interferenceScale = k.prefactor / (xB * k.y * k.y * k.y * t);
  sinesReady = false;
}

void TOstrel::Impl::bmkKin(double xB, double Q2, double t) {
  const tostrel::BmkKinematics& k = kin;
  dvcs = k.prefactor * tostrel::dvcsSquared(xB, k.y, Q2, t, cff);
  bmk = tostrel::interferenceCoefficients(xB, k.y, Q2, t, k.K2, ff.F1, ff.F2, cff);
  interferenceNumerator = {bmk.c0, bmk.c1OverK, 0.0};
  interferenceScale = k.prefactor / (xB * k.y * k.y * k.y * t);
}

// Each piece scaled by the couplings of its photon propagators: Bethe-Heitler's
// virtual photon carries -t, the DVCS one Q^2. The sines of the exact formulas,
// made later, take interferenceScale too.
void TOstrel::Impl::applyVacuumPolarisation(double Q2, double t) {
  const double vt = tostrel::vacuumPolarisationFactor(-t);
  const double vq = tostrel::vacuumPolarisationFactor(Q2);
  bhCoupling = vt * vt;
  dvcsCoupling = vq * vq;
  interferenceCoupling = vt * vq;
  bhScale *= bhCoupling;
  dvcs *= dvcsCoupling;
  interferenceScale *= interferenceCoupling;
}

void TOstrel::Kin(double xB, double Q2, double t) { Kin(xB, Q2, t, fImpl->beamEnergy); }

void TOstrel::Kin(double xB, double Q2, double t, double beamEnergy) {
  Impl& m = *fImpl;
  // The table lookup of the CFFs and the form factors depend on the
  // arguments alone: started first, their logarithms, loads and divisions
  // overlap with the kinematics (a lookup at a point outside the physical
  // region is left unused in cff).
  const double xi = m.skewness(xB, t, Q2);
  const bool tabulated = m.tabulatedCffs(xi, t, Q2, m.cff);
  m.ff = tostrel::protonFormFactors(-t);
  // Everything that depends on the beam energy (y, the prefactor, K, J, the
  // propagators, l_y, u_y) comes from here; the CFFs and form factors do not.
  m.polarised.reset();
  m.physical = tostrel::computeBmkKinematics(beamEnergy, xB, Q2, t, m.kin) == tostrel::KinematicsDefect::kNone;
  if (!m.physical) return;
  // Where the tables do not cover the point, the CFFs are evaluated directly.
  // The exact skewness leaves (0, 1) only far from the DVCS regime (t <= -2
  // Q^2, or large xB with -t near Q^2): there the twist-two CFFs are
  // undefined and taken as zero, leaving Bethe-Heitler.
  if (!tabulated) m.cff = m.evaluatedCffs(xi, t, Q2);
  m.betheHeitlerKin();
  if (m.exact)
    m.exactKin(xB, Q2, t);
  else
    m.bmkKin(xB, Q2, t);
  if (m.options.vacuumPolarisation) m.applyVacuumPolarisation(Q2, t);
}

void TOstrel::GetSigma(double beamPolarization, int targetPolarization, double* sigma) {
  if (targetPolarization != 0)
    throw std::invalid_argument("TOstrel: GetSigma averages over an unpolarised proton only (target polarization " +
                                std::to_string(targetPolarization) +
                                " given); a polarised target goes through SigmaAtPhi with a TOstrelTargetSpin");
  checkBeamPolarization(beamPolarization);
  const Impl& m = *fImpl;
  if (!m.physical) return writeComponents(0.0, 0.0, 0.0, sigma);
  // One set of propagator averages serves both numerators. The sine terms,
  // the only ones that depend on the beam helicity, average to zero.
  const tostrel::PropagatorMoments moments = tostrel::propagatorMoments(m.kin);
  const double bh = m.bhScale * tostrel::averageOverPropagators(moments, m.bhNumerator);
  const double interference =
      m.interferenceCharge * m.interferenceScale * tostrel::averageOverPropagators(moments, m.interferenceNumerator);
  writeComponents(bh, m.dvcs, interference, sigma);
}

void TOstrel::SigmaAtPhi(double phi, double beamPolarization, double* sigma) {
  checkBeamPolarization(beamPolarization);
  Impl& m = *fImpl;
  if (!m.physical) return writeComponents(0.0, 0.0, 0.0, sigma);
  const tostrel::BmkKinematics& k = m.kin;
  // cos(phi_Trento) = 1 - 2 sin^2(phi/2); the digit-keeping P1 takes sin^2(phi/2).
  const double h = std::sin(0.5 * phi);
  const double sinHalf2 = h * h;
  const double cosPhi = 1.0 - 2.0 * sinHalf2;
  const double p1 = tostrel::p1AtSinHalf2(k, sinHalf2);
  const double invP1P2 = 1.0 / (p1 * (k.s - p1));
  const double bh = m.bhScale * tostrel::bhNumeratorAt(k, m.bh, cosPhi) * invP1P2;
  double numerator = 0.0;
  if (m.exact) {
    if (!m.sinesReady) {
      m.sines = tostrel::conservingInterferenceSines(k, m.ff, m.cff);
      m.sinesReady = true;
    }
    // Trento harmonics: cos(2 phi) = 2c^2 - 1, cos(3 phi) = c(4c^2 - 3), sin(2 phi) = 2 s c.
    const std::array<double, 4>& a = m.cosines;
    const double sinPhi = std::sin(phi);
    const double c2 = cosPhi * cosPhi;
    const double even = a[0] + k.K * cosPhi * (a[1] + a[3] * (4.0 * c2 - 3.0)) + a[2] * (2.0 * c2 - 1.0);
    const double odd = sinPhi * (m.sines[0] + 2.0 * cosPhi * m.sines[1]);
    numerator = even + beamPolarization * odd;
  } else {
    // cos(phi_BMK) = -cos(phi_Trento), sin(phi_BMK) = sin(phi_Trento).
    const tostrel::InterferenceCoefficients& c = m.bmk;
    numerator = c.c0 + k.K * (-c.c1OverK * cosPhi + beamPolarization * c.s1OverK * std::sin(phi));
  }
  // The charge multiplies the whole term, its helicity-odd part included.
  writeComponents(bh, m.dvcs, m.interferenceCharge * m.interferenceScale * numerator * invP1P2, sigma);
}

namespace {

// The spin's length is checked against 1 with this relative slack [dimensionless]:
// a unit vector built from rounded components may exceed 1 by a few ulps.
constexpr double kSpinLengthSlack = 1e-12;

void checkTargetSpin(const TOstrelTargetSpin& s, double phiE, bool exact) {
  const double length2 = s.x * s.x + s.y * s.y + s.z * s.z;
  if (!(length2 <= 1.0 + kSpinLengthSlack))
    throw std::invalid_argument("TOstrel: target spin (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " +
                                std::to_string(s.z) + ") is longer than 1 or not a number");
  if (!std::isfinite(phiE))
    throw std::invalid_argument("TOstrel: electron azimuth " + std::to_string(phiE) + " rad is not finite");
  if (!exact && length2 > 0.0)
    throw std::invalid_argument(
        "TOstrel: a polarised target needs the exact formulas; bmk2002's target-spin terms are incomplete (no "
        "constant or higher harmonics of the leading-power interference), so it models an unpolarised proton only");
}

void requireExact(bool exact) {
  if (!exact)
    throw std::invalid_argument(
        "TOstrel: the target-spin structure needs the exact formulas; bmk2002's target-spin terms are incomplete");
}

double spinDot(const std::array<double, 3>& v, const tostrel::PhotonFrameSpin& s) {
  return v[0] * s.x + v[1] * s.y + v[2] * s.parallel;
}

}  // namespace

void TOstrel::SigmaAtPhi(double phi, double beamPolarization, const TOstrelTargetSpin& spin, double phiE,
                         double* sigma) {
  checkBeamPolarization(beamPolarization);
  Impl& m = *fImpl;
  checkTargetSpin(spin, phiE, m.exact);
  SigmaAtPhi(phi, beamPolarization, sigma);
  if (!m.physical || (spin.x == 0.0 && spin.y == 0.0 && spin.z == 0.0)) return;
  const tostrel::PhotonFrameSpin s = tostrel::photonFrameSpin(m.kin, spin.x, spin.y, spin.z, phiE);
  const tostrel::PolarisedResponse r = m.polarisedPoint().at(phi);
  // Each piece with its couplings, the interference with the lepton charge,
  // as the unpolarised pieces have them.
  auto part = [&](const tostrel::SpinResponse& p, double factor) {
    return factor * m.kin.prefactor * (spinDot(p.even, s) + beamPolarization * spinDot(p.odd, s));
  };
  writeComponents(sigma[kBetheHeitler] + part(r.bh, m.bhCoupling), sigma[kDvcs] + part(r.dvcs, m.dvcsCoupling),
                  sigma[kInterference] + part(r.interference, m.interferenceCharge * m.interferenceCoupling), sigma);
}

TOstrelPhotonFrameSpin TOstrel::PhotonFrameSpin(const TOstrelTargetSpin& spin, double phiE) const {
  const Impl& m = *fImpl;
  if (!m.physical) return {};
  const tostrel::PhotonFrameSpin s = tostrel::photonFrameSpin(m.kin, spin.x, spin.y, spin.z, phiE);
  return {s.parallel, s.x, s.y};
}

void TOstrel::SpinStructureAtPhi(double phi, TOstrelSpinStructure& out) {
  Impl& m = *fImpl;
  requireExact(m.exact);
  out = {};
  if (!m.physical) return;
  // UU and LU from the unpolarised path: lambda enters it linearly.
  SigmaAtPhi(phi, 0.0, out.UU.data());
  SigmaAtPhi(phi, 1.0, out.LU.data());
  for (int i = 0; i < 4; ++i) out.LU[i] -= out.UU[i];
  const tostrel::PolarisedResponse r = m.polarisedPoint().at(phi);
  const std::array<const tostrel::SpinResponse*, 3> pieces{&r.bh, &r.dvcs, &r.interference};
  const std::array<double, 3> factors{m.bhCoupling, m.dvcsCoupling, m.interferenceCharge * m.interferenceCoupling};
  for (int piece = 0; piece < 3; ++piece) {
    const tostrel::SpinResponse& p = *pieces[piece];
    const double f = factors[piece] * m.kin.prefactor;
    out.UL[piece] = f * p.even[2];
    out.LL[piece] = f * p.odd[2];
    out.UT0[piece] = f * p.even[0];
    out.LT0[piece] = f * p.odd[0];
    out.UT90[piece] = f * p.even[1];
    out.LT90[piece] = f * p.odd[1];
  }
  for (std::array<double, 4>* a : {&out.UL, &out.LL, &out.UT0, &out.UT90, &out.LT0, &out.LT90})
    (*a)[kTotal] = (*a)[kBetheHeitler] + (*a)[kDvcs] + (*a)[kInterference];
}
