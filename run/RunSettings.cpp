/*
 * Gives the run's choices their fixed names, computes the target's spin vector for one spin state,
 * and vets a whole settings value before use. The vetting stops at the first broken rule with a
 * SettingsError that says which rule it was. The radiative vertex box is tried last, on numbers
 * that have already passed the range checks.
 */
#include "RunSettings.h"

#include "Radiative.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace dvcsgen {
namespace {

// Ten significant digits instead of the stream's default six, so that a value just outside a limit
// does not print as the limit itself: 1.0000001 would otherwise appear as 1.
std::string show(double v) {
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

// The message is built before the test, whether it passes or not, so the expressions in it must be
// valid for every settings value.
void require(bool ok, const std::string& what) {
  if (!ok) throw SettingsError(what);
}

}  // namespace

// fromName compares text with these results, so the names within one choice must stay distinct.
// Each of the four functions tests for one value and gives the second name to anything else,
// including an enumerator added later.
const char* name(RandomGenerator g) { return g == RandomGenerator::kRootLcg ? "root-lcg" : "philox"; }

const char* name(BeamLepton b) { return b == BeamLepton::kElectron ? "electron" : "positron"; }

const char* name(ModelComponents c) { return c == ModelComponents::kFull ? "full" : "bh"; }

const char* name(TargetDirection d) { return d == TargetDirection::kLongitudinal ? "longitudinal" : "transverse"; }

// With P_t = 0.8 and tau = -1, p is -0.8: a longitudinal target gives (0, 0, -0.8), a transverse
// one at 90 deg gives (0, -0.8, 0) up to rounding.
TOstrelTargetSpin targetSpin(const RunSettings& s, int tau) {
  if (!s.targetPolarization) return {};
  const double p = tau * *s.targetPolarization;
  if (s.targetDirection == TargetDirection::kLongitudinal) return {0.0, 0.0, p};
  const double azimuth = s.targetAzimuthDeg * std::numbers::pi / 180.0;
  return {p * std::cos(azimuth), p * std::sin(azimuth), 0.0};
}

void checkSettings(const RunSettings& s) {
  // The comparison alone would let infinity through; NaN fails both tests.
  const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
  require(positive(s.beamEnergy), "the beam energy " + show(s.beamEnergy) + " GeV is not positive and finite");
  require(positive(s.targetMass), "the target mass " + show(s.targetMass) + " GeV is not positive and finite");
  require(s.eventsWanted > 0, "the number of events " + std::to_string(s.eventsWanted) + " is not positive");
  require(s.progressInterval > 0, "the progress interval " + std::to_string(s.progressInterval) + " is not positive");
  require(s.seed != 0, "the seed must not be 0 here");
  // An unset optional compares unequal to 0 and passes; only an explicit 0 is refused.
  require(s.majorantSeed != 0, "the majorant seed must not be 0");
  require(s.unweighted || (!s.majorantSeed && s.majorantFile.empty()),
          "a majorant (its seed or its file) is a setting of the unweighted mode only");
  require(s.generator != RandomGenerator::kRootLcg || s.seed <= kRootSeedMax,
          "the root-lcg generator takes seeds from 1 to " + std::to_string(kRootSeedMax));
  require(!s.eventFile.empty(), "the event file name is empty");
  // Finiteness is enough for q2Max here, because the next check puts it above the positive q2Min.
  require(positive(s.q2Min) && std::isfinite(s.q2Max),
          "the Q2 range [" + show(s.q2Min) + ", " + show(s.q2Max) + "] GeV^2 is not positive and finite");
  require(s.q2Min < s.q2Max, "the Q2 range [" + show(s.q2Min) + ", " + show(s.q2Max) + "] GeV^2 is empty or inverted");
  // The bound follows the configured mass: for 0.938 GeV the minimum must exceed 0.879844 GeV^2.
  require(std::isfinite(s.w2Min) && s.w2Min > s.targetMass * s.targetMass,
          "the W2 minimum " + show(s.w2Min) + " GeV^2 is not above the squared target mass " +
              show(s.targetMass * s.targetMass) + " GeV^2");
  require(positive(s.sigmaCeiling), "the ceiling " + show(s.sigmaCeiling) + " nb/GeV^4 is not positive and finite");
  require(std::isfinite(s.edgeMargin) && s.edgeMargin >= 0.0, "the edge margin is not finite and non-negative");
  require(std::isfinite(s.xMinFloor) && std::isfinite(s.xMaxCap) && s.xMinFloor > 0.0 && s.xMaxCap < 1.0,
          "the xB floor and cap must lie in (0, 1)");
  require(std::isfinite(s.tLowFloor) && std::isfinite(s.tHighCap) && s.tHighCap < 0.0,
          "the t floor and cap must be finite and negative");
  require(positive(s.phiSpan), "the azimuth span is not positive and finite");
  require(std::isfinite(s.minPhotonAngleDeg) && s.minPhotonAngleDeg > 0.0 && s.minPhotonAngleDeg < 180.0,
          "the minimum photon angle " + show(s.minPhotonAngleDeg) +
              " deg does not lie between 0 and 180 deg (0 would let in the collinear Bethe-Heitler peak, "
              "which is not integrable)");
  require(std::isfinite(s.minPhotonElectronAngleDeg) && s.minPhotonElectronAngleDeg > 0.0 &&
              s.minPhotonElectronAngleDeg < 180.0,
          "the minimum photon-electron angle " + show(s.minPhotonElectronAngleDeg) +
              " deg does not lie between 0 and 180 deg (0 would let in the collinear Bethe-Heitler peak along the "
              "scattered electron, which is not integrable)");
  require(std::isfinite(s.targetLengthCm) && s.targetLengthCm >= 0.0 && std::isfinite(s.targetCenterCm),
          "the target cell (length " + show(s.targetLengthCm) + " cm, centre " + show(s.targetCenterCm) +
              " cm) needs a finite, non-negative length and a finite centre");
  // NaN fails the comparison and is refused; value_or keeps the message valid when no polarisation
  // is set.
  require(!s.beamPolarization || std::abs(*s.beamPolarization) <= 1.0,
          "the beam polarisation " + show(s.beamPolarization.value_or(0.0)) + " does not lie in [-1, 1]");
  require(!s.targetPolarization || std::abs(*s.targetPolarization) <= 1.0,
          "the target polarisation " + show(s.targetPolarization.value_or(0.0)) + " does not lie in [-1, 1]");
  require(std::isfinite(s.targetAzimuthDeg), "the target azimuth is not finite");
  // targetSpin ignores the azimuth of a longitudinal target, so a nonzero one is refused rather
  // than dropped unnoticed.
  require(s.targetDirection == TargetDirection::kTransverse || s.targetAzimuthDeg == 0.0,
          "a target azimuth " + show(s.targetAzimuthDeg) + " deg needs a transverse target");
  require(!s.targetPolarization || s.formulas == TOstrelFormulas::kExact,
          "a polarised target needs the exact formulas: bmk2002's target-spin terms are incomplete");
  require(s.majorantCells >= 1 && s.scanPointsPerCell >= 2,
          "the majorant needs at least 1 cell and 2 scan points per cell");
  // A margin of 1 keeps each cell's largest scanned value as it is; a smaller one would put the
  // majorant below a value already seen.
  require(std::isfinite(s.majorantMargin) && s.majorantMargin >= 1.0,
          "the majorant's safety margin " + show(s.majorantMargin) + " is not a finite number of at least 1");
  require(std::isfinite(s.omegaMin) && s.omegaMin > 0.0,
          "the photon threshold omega_min " + show(s.omegaMin) + " GeV is not positive and finite");
  require(std::isfinite(s.omegaMax) && s.omegaMax >= 0.0 && s.omegaMax < s.beamEnergy,
          "the widening cut omega_max " + show(s.omegaMax) + " GeV does not lie in [0, beam energy)");
  require(positive(s.eprimeMin), "the lowest electron energy E'_min " + show(s.eprimeMin) +
                                     " GeV is not positive and finite");
  require(!(s.radiative && s.targetPolarization), "the radiative corrections are made on an unpolarised target only");
  require(!(s.radiative && !s.majorantFile.empty()),
          "a radiative run's majorant, over the ISR draw too, is made by its own pre-scan, not read from a file");
  if (s.radiative) {
    try {
      // Nothing is kept from this call: it is made for the std::invalid_argument it may throw,
      // rethrown as SettingsError so that callers meet one type for unusable settings. It belongs
      // after the checks above, which ensure finite limits and a beam energy above omegaMax.
      radiative::widenedBox(s.q2Min, s.q2Max, s.w2Min, s.beamEnergy, s.targetMass, s.omegaMax, s.eprimeMin);
    } catch (const std::invalid_argument& e) {
      throw SettingsError(std::string("the radiative vertex box: ") + e.what());
    }
  }
}

}  // namespace dvcsgen
