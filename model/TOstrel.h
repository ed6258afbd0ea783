#pragma once
// TOstrel: the cross-section model of e p -> e' p' gamma on an unpolarised
// proton at leading order: Bethe-Heitler, DVCS and their interference.
//
// All cross-sections are d^4 sigma / (dQ^2 dxB dt dphi) in nb/GeV^4, with t
// negative in GeV^2 and phi the Trento azimuth of the real photon about the
// virtual photon [rad]. Kinematics outside the physical region (xB outside
// (0, 1), y >= 1, or t above t_min beyond rounding) give 0 for every
// component. Nothing in the library prints or exits.

#include <memory>

// Model choices that can be switched for tests and studies.
struct TOstrelOptions {
  // Add the D-term subtraction constant to the real parts of H and E.
  bool dTerm = true;
};

class TOstrel {
public:
  // beamEnergy: electron beam energy in the laboratory [GeV], target at rest.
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
  // modelled); any other value throws std::invalid_argument.
  void GetSigma(double beamPolarization, int targetPolarization, double* sigma);

  // The same four components at the Trento azimuth phi [rad] for a beam of
  // longitudinal polarisation beamPolarization in [-1, 1].
  void SigmaAtPhi(double phi, double beamPolarization, double* sigma);

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};
