#include "sampleKinematics.h"

#include "PhiloxRandom.h"
#include "TRandom.h"
#include "RootLcg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

// Every formula keeps the grouping and order of its operations, 2*x written as
// x + x: an independent replay of the same draws reproduces the event file to
// the last bit only so.

namespace dvcsgen {
namespace {

// Points of the region check: Q2 nodes over the range and xB nodes over each
// xB range, ends included. Enough to find any range that closes inside the
// region, since the limits are smooth in Q2 and xB.
constexpr int kQ2CheckNodes = 201;
constexpr int kXBCheckNodes = 21;

// Digits of the numbers in the region check's messages.
constexpr int kMessageDigits = 10;

std::string show(double v) {
  std::ostringstream s;
  s.precision(kMessageDigits);
  s << v;
  return s.str();
}

}  // namespace

double backwardLimitXB(double Q2, double E, double M) { return Q2 * (E + E) / ((4.0 * E * E - Q2) * M); }

DrawBounds xBBounds(const RunSettings& s, double Q2) {
  const double E = s.beamEnergy;
  const double M = s.targetMass;
  // Kinematic lower limit: electron scattered straight back, nu at its largest.
  const double xMin = backwardLimitXB(Q2, E, M) + s.edgeMargin;
  // The xB at which W2 = w2Min; larger xB gives smaller W2.
  const double xMax = Q2 / ((s.w2Min + Q2) - M * M) - s.edgeMargin;
  return {clipBelow(xMin, s.xMinFloor), clipAbove(xMax, s.xMaxCap)};
}

void deriveScattering(const RunSettings& s, TrialKinematics& k) {
  const double E = s.beamEnergy;
  const double M = s.targetMass;
  const double Q2 = k.Q2;
  k.nu = Q2 / (k.xB * (M + M));
  k.W2 = (M * M - Q2) + (M + M) * k.nu;
  k.Eprime = E - k.nu;

  // Centre-of-mass frame of virtual photon + proton, total energy sqrt(W2).
  const double rootW2 = std::sqrt(k.W2);
  const double twoRootW2 = rootW2 + rootW2;
  k.nuStar = ((k.W2 - Q2) - M * M) / twoRootW2;
  k.kStar = (k.W2 - M * M) / twoRootW2;
  k.qStar = std::sqrt(k.nuStar * k.nuStar + Q2);
}

double tAlongQ(const RunSettings& s, const TrialKinematics& k) {
  const double base = k.Q2 * k.Q2 / (4.0 * k.W2);
  // Real photon along q in the centre-of-mass frame: the limit nearest zero.
  const double forward = k.qStar - k.kStar;
  return (base - forward * forward) - s.edgeMargin;
}

DrawBounds tBounds(const RunSettings& s, const TrialKinematics& k) {
  const double base = k.Q2 * k.Q2 / (4.0 * k.W2);
  const double tHigh = tAlongQ(s, k);
  // Real photon straight backwards: the most negative limit.
  const double backward = k.kStar + k.qStar;
  const double tLow = (base - backward * backward) + s.edgeMargin;
  return {clipBelow(tLow, s.tLowFloor), clipAbove(tHigh, s.tHighCap)};
}

namespace {

// Where the region of the settings is first empty, going up in Q2.
struct RegionGap {
  double Q2 = 0;            // [GeV^2]
  bool inXB = false;        // the xB range is empty (else a t range, or the electron's energy)
  TrialKinematics at;       // Q2 and, for a t range, xB and the scattering there
};

// The first Q2 node (and xB node) of the range where the draws would leave
// the physical region; none when every node has an xB range and every xB of
// it a t range with a scattered electron of positive energy.
std::optional<RegionGap> firstGap(const RunSettings& s) {
  for (int i = 0; i < kQ2CheckNodes; ++i) {
    const double Q2 = s.q2Min + (s.q2Max - s.q2Min) * i / (kQ2CheckNodes - 1);
    const DrawBounds x = xBBounds(s, Q2);
    if (!(x.low < x.high)) {
      RegionGap gap{Q2, true, {}};
      gap.at.Q2 = Q2;
      return gap;
    }
    for (int j = 0; j < kXBCheckNodes; ++j) {
      TrialKinematics k;
      k.Q2 = Q2;
      k.xB = x.low + (x.high - x.low) * j / (kXBCheckNodes - 1);
      deriveScattering(s, k);
      const DrawBounds t = tBounds(s, k);
      if (!(k.Eprime > 0.0 && t.low < t.high)) return RegionGap{Q2, false, k};
    }
  }
  return std::nullopt;
}

// Bisection steps for the largest working --q2-max: the interval shrinks by
// 2^-60, below the precision of the message.
constexpr int kQ2MaxBisections = 60;

// The limit that empties the region at `gap`, in the options' words.
std::string emptyingLimit(const RunSettings& s, const RegionGap& gap) {
  const double E = s.beamEnergy;
  const double M = s.targetMass;
  const double Q2 = gap.Q2;
  if (gap.inXB) {
    // The kinematic bounds before the floor and cap, as xBBounds makes them.
    const double kinematicLow = Q2 * (E + E) / ((4.0 * E * E - Q2) * M) + s.edgeMargin;
    const double w2High = Q2 / ((s.w2Min + Q2) - M * M) - s.edgeMargin;
    if (s.xMinFloor > w2High || s.xMinFloor > s.xMaxCap)
      return "the xB floor " + show(s.xMinFloor) + " lies above the upper xB bound " +
             show(std::min(w2High, s.xMaxCap));
    if (s.xMaxCap < w2High)
      return "the xB cap --xb-max " + show(s.xMaxCap) + " lies below the kinematic lower limit of xB " +
             show(kinematicLow) + " (electron scattered straight back at beam " + show(E) + " GeV)";
    return "the W2 minimum --w2-min " + show(s.w2Min) + " GeV^2 keeps xB below " + show(w2High) +
           ", under its kinematic lower limit " + show(kinematicLow) + " at beam " + show(E) + " GeV";
  }
  const TrialKinematics& k = gap.at;
  if (!(k.Eprime > 0.0))
    return "the scattered electron has no energy left (nu = " + show(k.nu) + " GeV at beam " + show(E) + " GeV)";
  const double base = k.Q2 * k.Q2 / (4.0 * k.W2);
  const double forward = k.qStar - k.kStar;
  const double backward = k.kStar + k.qStar;
  const double tNearest = (base - forward * forward) - s.edgeMargin;
  const double tFarthest = (base - backward * backward) + s.edgeMargin;
  if (s.tLowFloor >= tNearest)
    return "the t floor --t-min " + show(s.tLowFloor) + " GeV^2 lies above the kinematic limit t_min = " +
           show(tNearest) + " GeV^2 there";
  return "the t cap " + show(s.tHighCap) + " GeV^2 lies below the kinematic limit " + show(tFarthest) + " GeV^2 there";
}

}  // namespace

void checkRegion(const RunSettings& s) {
  // The messages are built only for a failure: the check runs at every start.
  const std::optional<RegionGap> gap = firstGap(s);
  if (!gap) return;
  std::string message = "no allowed kinematics at Q2 = " + show(gap->Q2) + " GeV^2 (beam " + show(s.beamEnergy) +
                        " GeV, W2 >= " + show(s.w2Min) + " GeV^2";
  if (!gap->inXB) message += ", xB = " + show(gap->at.xB);
  message += "): " + emptyingLimit(s, *gap);
  // The largest --q2-max that works with the other settings: the region's
  // limits close as Q2 grows, so a bisection between the range's lower end
  // and the gap finds it.
  RunSettings trial = s;
  trial.q2Max = gap->Q2;
  if (gap->Q2 > s.q2Min && (trial.q2Max = s.q2Min + (gap->Q2 - s.q2Min) * 1e-9, !firstGap(trial))) {
    double good = trial.q2Max, bad = gap->Q2;
    for (int i = 0; i < kQ2MaxBisections && good < bad; ++i) {
      trial.q2Max = 0.5 * (good + bad);
      (firstGap(trial) ? bad : good) = trial.q2Max;
    }
    // Rounded down to the message's digits, so that the value shown works.
    std::ostringstream shown;
    shown.precision(4);
    shown << good * (1.0 - 1e-4);
    message += "; the largest --q2-max that works with the other settings is about " + shown.str() + " GeV^2";
  } else {
    message += "; no --q2-max works with --q2-min " + show(s.q2Min) + " GeV^2 and the other settings";
  }
  throw SettingsError(message);
}

template <class Random>
TrialKinematics drawKinematics(const RunSettings& s, Random& random) {
  TrialKinematics k;
  k.Q2 = random.Uniform(s.q2Min, s.q2Max);
  const DrawBounds x = xBBounds(s, k.Q2);
  k.xMin = x.low;
  k.xMax = x.high;
  k.xB = random.Uniform(k.xMin, k.xMax);
  k.phiHadron = random.Uniform(0.0, s.phiSpan);
  k.phiBeam = random.Uniform(0.0, s.phiSpan);
  deriveScattering(s, k);
  const DrawBounds tb = tBounds(s, k);
  k.tHigh = tb.high;
  k.tLow = tb.low;
  k.tAlongQ = tAlongQ(s, k);
  k.t = random.Uniform(k.tLow, k.tHigh);
  k.volume = (volumeFactor(s) * (k.xMax - k.xMin)) * (k.tHigh - k.tLow);
  return k;
}

namespace {

// completeKinematics at the beam energy E [GeV], k.Eprime already E - nu.
void completeAt(const RunSettings& s, TrialKinematics& k, const double E) {
  const double M = s.targetMass;
  // Scattered electron and virtual photon in the laboratory.
  const double halfThetaE = std::asin(std::sqrt(k.Q2 / (k.Eprime * (4.0 * E))));
  k.thetaE = halfThetaE + halfThetaE;
  k.qLab = std::sqrt((k.Eprime * k.Eprime + E * E) - std::cos(k.thetaE) * ((E + E) * k.Eprime));
  k.thetaQ = std::asin((std::sin(k.thetaE) * (-k.Eprime)) / k.qLab);
  const double rootW2 = std::sqrt(k.W2);
  k.EpStar = (M * M + k.W2) / (rootW2 + rootW2);
  // Real photon at t, measured from q in the centre-of-mass frame from the t
  // of a photon along q, the bound before its cap.
  const double halfThetaStar = std::asin(std::sqrt((k.tAlongQ - k.t) / ((4.0 * k.qStar) * k.kStar)));
  k.thetaStar = halfThetaStar + halfThetaStar;
  k.betaCM = k.qLab / (k.nu + M);
}

}  // namespace

void completeKinematics(const RunSettings& s, TrialKinematics& k) { completeAt(s, k, s.beamEnergy); }

void completeKinematics(const RunSettings& s, TrialKinematics& k, double beamEnergy) {
  // Only the electron's energy and angles, and with them the virtual photon's
  // direction, change with the beam energy: nu, W2 and the centre-of-mass
  // quantities do not.
  k.Eprime = beamEnergy - k.nu;
  completeAt(s, k, beamEnergy);
}

template <class Random>
TrialKinematics sampleKinematics(const RunSettings& s, Random& random) {
  TrialKinematics k = drawKinematics(s, random);
  completeKinematics(s, k);
  return k;
}

template TrialKinematics drawKinematics(const RunSettings&, TRandom&);
template TrialKinematics drawKinematics(const RunSettings&, PhiloxRandom&);
template TrialKinematics drawKinematics(const RunSettings&, RootLcg&);
template TrialKinematics sampleKinematics(const RunSettings&, TRandom&);
template TrialKinematics sampleKinematics(const RunSettings&, PhiloxRandom&);

}  // namespace dvcsgen
