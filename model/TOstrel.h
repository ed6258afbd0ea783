#pragma once
// TOstrel: the cross-section model of e p -> e' p' gamma on an unpolarised
// proton at leading order: Bethe-Heitler, DVCS and their interference.
// This version is a complete Bethe-Heitler model (exact leading-order QED,
// massless electron, Kelly form factors); its DVCS and interference components
// are 0, so the total equals the Bethe-Heitler value.
//
// All cross-sections are d^4 sigma / (dQ^2 dxB dt dphi) in nb/GeV^4, with t
// negative in GeV^2 and phi the Trento azimuth of the real photon about the
// virtual photon [rad]. Kinematics outside the physical region (xB outside
// (0, 1), y >= 1, no real electron scattering angle, or t above t_min or below
// the backward limit t_max beyond rounding) give 0 for every component.
// Nothing in the library prints or exits.

#include <memory>

// Model choices that can be switched for tests and studies.
struct TOstrelOptions {
  // Add the D-term subtraction constant to the real parts of H and E.
  // Unused by the Bethe-Heitler-only model: it shapes only the DVCS parts.
  bool dTerm = true;
};

class TOstrel {
public:
  // beamEnergy: electron beam energy in the laboratory [GeV], target at rest;
  // throws std::invalid_argument unless it is positive and finite.
  explicit TOstrel(double beamEnergy);
  TOstrel(double beamEnergy, const TOstrelOptions& options);
  ~TOstrel();
  TOstrel(const TOstrel&) = delete;
  TOstrel& operator=(const TOstrel&) = delete;

  // Sets the kinematics (xB; Q2 [GeV^2]; t < 0 [GeV^2]) and computes all that
  // does not depend on the azimuth.
  void Kin(double xB, double Q2, double t);

  // Writes exactly four values, sigma[0..3] = Bethe-Heitler, DVCS,
  // interference, total, each the azimuthal average
  // (1/2pi) int_0^2pi dphi d^4sigma/(dQ^2 dxB dt dphi) [nb/GeV^4] at the last
  // Kin. beamPolarization (longitudinal, in [-1, 1]) does not change the
  // result: for an unpolarised target the helicity-dependent part averages to
  // zero over phi. targetPolarization must be 0 (unpolarised, the only target
  // modelled); any other value throws std::invalid_argument, as does a beam
  // polarization outside [-1, 1]. Before the first Kin all four values are 0.
  void GetSigma(double beamPolarization, int targetPolarization, double* sigma);

  // The same four components at the Trento azimuth phi [rad] for a beam of
  // longitudinal polarisation beamPolarization in [-1, 1] (outside it: throws
  // std::invalid_argument). Bethe-Heitler has no helicity-dependent part.
  void SigmaAtPhi(double phi, double beamPolarization, double* sigma);

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};
