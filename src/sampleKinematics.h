#pragma once
// Kinematic sampling of one trial of e p -> e' p' gamma: five uniform draws
// (Q2, xB, two azimuths, t) inside the kinematic limits, and every scalar the
// later stages derive from them. Laboratory frame, beam along +z, proton at
// rest, electron mass neglected.

#include "RunSettings.h"

namespace dvcsgen {

// One trial's drawn variables, the clipped bounds of its draws and its derived
// scalars, in the order in which they are obtained.
struct TrialKinematics {
  double Q2 = 0;         // photon virtuality, -q^2 [GeV^2]
  double xMin = 0;       // lower bound of the xB draw, clipped
  double xMax = 0;       // upper bound of the xB draw, clipped
  double xB = 0;         // Bjorken x, Q2 / (2 M nu)
  double phiHadron = 0;  // azimuth of the hadronic plane about the virtual photon [rad]
  double phiBeam = 0;    // azimuth of the whole event about the beam [rad]
  double nu = 0;         // energy of the virtual photon in the laboratory [GeV]
  double W2 = 0;         // squared invariant mass of virtual photon + proton [GeV^2]
  double Eprime = 0;     // energy of the scattered electron [GeV]
  double thetaE = 0;     // polar angle of the scattered electron [rad]
  double qLab = 0;       // virtual-photon momentum in the laboratory [GeV]
  double thetaQ = 0;     // signed polar angle of the virtual photon, negative [rad]
  double nuStar = 0;     // virtual-photon energy in the centre-of-mass frame [GeV]
  double kStar = 0;      // real-photon energy (= momentum) in the centre-of-mass frame [GeV]
  double EpStar = 0;     // recoil-proton energy in the centre-of-mass frame [GeV]
  double qStar = 0;      // virtual-photon momentum in the centre-of-mass frame [GeV]
  double tHigh = 0;      // upper bound of the t draw (nearer zero), clipped [GeV^2]
  double tLow = 0;       // lower bound of the t draw, clipped [GeV^2]
  double tAlongQ = 0;    // t of a photon along q, the upper bound before its cap: thetaStar is measured from it [GeV^2]
  double t = 0;          // squared momentum transfer to the proton, negative [GeV^2]
  double volume = 0;     // generation volume of the trial [GeV^4]
  double thetaStar = 0;  // real-photon polar angle to q in the centre-of-mass frame [rad]
  double betaCM = 0;     // speed of the centre-of-mass frame along q in the laboratory [c]
};

// Lower and upper bound of one uniform draw.
struct DrawBounds {
  double low;
  double high;
};

// Draws one trial of the settings' region from the run's generator (TRandom,
// RootLcg or PhiloxRandom, the three instantiated), exactly five draws in the order
// Q2, xB, phiHadron, phiBeam, t, and derives the whole record.
template <class Random>
TrialKinematics sampleKinematics(const RunSettings& s, Random& random);

// sampleKinematics in two steps. The verdict and the event line need only the
// draws, their bounds and the volume; the angles and the boost serve the
// final state alone, so the run derives them for accepted trials only. The
// values are those of sampleKinematics to the last bit.

// The five draws with Q2 .. t and volume filled; thetaE, qLab, thetaQ, EpStar,
// thetaStar and betaCM left at 0.
template <class Random>
TrialKinematics drawKinematics(const RunSettings& s, Random& random);
// Fills thetaE, qLab, thetaQ, EpStar, thetaStar (from tAlongQ) and betaCM of a drawn record.
void completeKinematics(const RunSettings& s, TrialKinematics& k);
// The same at the vertex beam energy beamEnergy [GeV] of a radiative trial
// (E^ = z1 E): Eprime = beamEnergy - nu first. The vertex frame is the
// laboratory (the ISR photon goes along the beam).
void completeKinematics(const RunSettings& s, TrialKinematics& k, double beamEnergy);

// The pieces, for checking them at chosen kinematics.

// floor when floor > bound, else bound unchanged (so equality and NaN keep it).
inline double clipBelow(double bound, double floor) { return floor > bound ? floor : bound; }
// cap when bound > cap, else bound unchanged (so equality and NaN keep it).
inline double clipAbove(double bound, double cap) { return bound > cap ? cap : bound; }

// The kinematic lower limit of xB at Q2 [GeV^2], beam energy E [GeV] and
// target mass M [GeV]: the electron scattered straight back.
double backwardLimitXB(double Q2, double E, double M);
// Clipped bounds of the xB draw at this Q2 [GeV^2].
DrawBounds xBBounds(const RunSettings& s, double Q2);
// Fills nu, W2, Eprime, nuStar, kStar and qStar from the record's Q2 and xB.
void deriveScattering(const RunSettings& s, TrialKinematics& k);
// Clipped bounds of the t draw [GeV^2] from the record's Q2, W2, qStar, kStar.
DrawBounds tBounds(const RunSettings& s, const TrialKinematics& k);
// The t of a real photon along q, the kinematic limit nearest zero moved
// inward by the edge margin: the upper t bound before its cap [GeV^2].
double tAlongQ(const RunSettings& s, const TrialKinematics& k);

// Throws SettingsError unless every Q2 of the range has a non-empty xB range
// with a non-empty t range inside the physical region, a scattered electron
// of positive energy at every xB of it; the settings' values must have passed
// checkSettings.
void checkRegion(const RunSettings& s);

}  // namespace dvcsgen
