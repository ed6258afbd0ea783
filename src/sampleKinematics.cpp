#include "sampleKinematics.h"

#include "PhiloxRandom.h"
#include "TRandom.h"
#include "RootLcg.h"

#include <cmath>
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

DrawBounds xBBounds(const RunSettings& s, double Q2) {
  const double E = s.beamEnergy;
  const double M = s.targetMass;
  // Kinematic lower limit: electron scattered straight back, nu at its largest.
  const double xMin = Q2 * (E + E) / ((4.0 * E * E - Q2) * M) + s.edgeMargin;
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

DrawBounds tBounds(const RunSettings& s, const TrialKinematics& k) {
  const double base = k.Q2 * k.Q2 / (4.0 * k.W2);
  // Real photon along q in the centre-of-mass frame: the limit nearest zero.
  const double forward = k.qStar - k.kStar;
  const double tHigh = (base - forward * forward) - s.edgeMargin;
  // Real photon straight backwards: the most negative limit.
  const double backward = k.kStar + k.qStar;
  const double tLow = (base - backward * backward) + s.edgeMargin;
  return {clipBelow(tLow, s.tLowFloor), clipAbove(tHigh, s.tHighCap)};
}

void checkRegion(const RunSettings& s) {
  // Every Q2 of the range must have an xB range, and every xB of it a t range,
  // with a scattered electron of positive energy: else the draws would leave
  // the physical region.
  // The messages are built only for a failure: the check runs at every start.
  for (int i = 0; i < kQ2CheckNodes; ++i) {
    const double Q2 = s.q2Min + (s.q2Max - s.q2Min) * i / (kQ2CheckNodes - 1);
    const DrawBounds x = xBBounds(s, Q2);
    if (!(x.low < x.high))
      throw SettingsError("no allowed kinematics at Q2 = " + show(Q2) + " GeV^2 (beam " + show(s.beamEnergy) +
                          " GeV, W2 >= " + show(s.w2Min) + " GeV^2): the xB range [" + show(x.low) + ", " +
                          show(x.high) + "] is empty");
    for (int j = 0; j < kXBCheckNodes; ++j) {
      TrialKinematics k;
      k.Q2 = Q2;
      k.xB = x.low + (x.high - x.low) * j / (kXBCheckNodes - 1);
      deriveScattering(s, k);
      const DrawBounds t = tBounds(s, k);
      if (!(k.Eprime > 0.0 && t.low < t.high))
        throw SettingsError("no allowed kinematics at Q2 = " + show(Q2) + " GeV^2, xB = " + show(k.xB) +
                            ": the t range [" + show(t.low) + ", " + show(t.high) + "] GeV^2 is empty");
    }
  }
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
  k.t = random.Uniform(k.tLow, k.tHigh);
  k.volume = (volumeFactor(s) * (k.xMax - k.xMin)) * (k.tHigh - k.tLow);
  return k;
}

void completeKinematics(const RunSettings& s, TrialKinematics& k) {
  const double E = s.beamEnergy;
  const double M = s.targetMass;
  // Scattered electron and virtual photon in the laboratory.
  const double halfThetaE = std::asin(std::sqrt(k.Q2 / (k.Eprime * (4.0 * E))));
  k.thetaE = halfThetaE + halfThetaE;
  k.qLab = std::sqrt((k.Eprime * k.Eprime + E * E) - std::cos(k.thetaE) * ((E + E) * k.Eprime));
  k.thetaQ = std::asin((std::sin(k.thetaE) * (-k.Eprime)) / k.qLab);
  const double rootW2 = std::sqrt(k.W2);
  k.EpStar = (M * M + k.W2) / (rootW2 + rootW2);
  // Real photon at t, measured from q in the centre-of-mass frame.
  const double halfThetaStar = std::asin(std::sqrt((k.tHigh - k.t) / ((4.0 * k.qStar) * k.kStar)));
  k.thetaStar = halfThetaStar + halfThetaStar;
  k.betaCM = k.qLab / (k.nu + M);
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
