#pragma once
// TOstrel: the cross-section model of e p -> e' p' gamma on an unpolarised
// proton at leading order: Bethe-Heitler (exact leading-order QED, massless
// electron, Kelly form factors), DVCS squared and its interference with
// Bethe-Heitler at twist two in the harmonic form of Belitsky, Mueller,
// Kirchner (Nucl. Phys. B629 (2002) 323), with the Compton form factors of a
// choice of models (TOstrelCffModel) taken at xi = xB / (2 - xB).
//
// All cross-sections are d^4 sigma / (dQ^2 dxB dt dphi) in nb/GeV^4, with t
// negative in GeV^2 and phi the Trento azimuth of the real photon about the
// virtual photon [rad]. Kinematics outside the physical region (xB outside
// (0, 1), y >= 1, no real electron scattering angle, or t above t_min or below
// the backward limit t_max beyond rounding) give 0 for every component.
// Nothing in the library prints or exits.

#include <memory>
#include <optional>
#include <string_view>

// The model of the Compton form factors.
enum class TOstrelCffModel {
  // Goloskokov-Kroll double-distribution GPDs with the parameters of Kroll,
  // Moutarde, Sabatie (EPJC 73 (2013) 2278): sea E, three-term Htilde,
  // non-pole Etilde and their pion pole. The default.
  kGk2012,
  // The earlier parameter set of the same GPD model: valence E only, a
  // single-term Htilde and a pure pion pole with an axial-dipole residue.
  kGk2009,
  // The global fit KM15 of Kumericki and Mueller (arXiv:1512.09014): sea H in
  // conformal moments with leading-order evolution, valence H and Htilde on
  // the line x = xi with dispersion integrals, its own subtraction constant
  // (the D-term option does not apply) and pion pole. Below Q^2 = 1.5 GeV^2,
  // the lower end of its range, its scale is frozen at 1.5 GeV^2.
  kKm15,
};

// The name of a CFF model, as a command line spells it: "gk2012", "gk2009", "km15".
inline const char* cffModelName(TOstrelCffModel model) {
  switch (model) {
    case TOstrelCffModel::kGk2009: return "gk2009";
    case TOstrelCffModel::kKm15: return "km15";
    default: return "gk2012";
  }
}

// The CFF model of a name (exactly as cffModelName writes it), or nothing.
inline std::optional<TOstrelCffModel> cffModelFromName(std::string_view name) {
  for (TOstrelCffModel m : {TOstrelCffModel::kGk2012, TOstrelCffModel::kGk2009, TOstrelCffModel::kKm15})
    if (name == cffModelName(m)) return m;
  return std::nullopt;
}

// Model choices that can be switched for tests and studies.
struct TOstrelOptions {
  // Add the D-term subtraction constant Delta(t) of the chiral quark-soliton
  // model (Kivel, Polyakov, Vanderhaeghen, PRD 63 (2001) 114014) with the t
  // dependence extracted from Jefferson-Lab data (Burkert, Elouadrhiri, Girod,
  // Nature 557 (2018) 396) to the dispersion relations: Re H += Delta,
  // Re E -= Delta. On by default: the GPD model has no D-term, and without it
  // the interference has the wrong sign near phi = pi at Jefferson-Lab
  // kinematics. It changes DVCS and the interference, not Bethe-Heitler.
  // GK models only: KM15 carries its own subtraction constant.
  bool dTerm = true;
  // Interpolate the Compton form factors in tables built once by the
  // constructor (about 80 ms; accurate to about 1e-3 of the largest part of
  // each form factor). false: evaluate them directly at every Kin (exact to
  // about 1e-9, but about 30 microseconds per Kin, 100 for km15; for tests).
  bool cffTables = true;
  // The Compton-form-factor model.
  TOstrelCffModel cffModel = TOstrelCffModel::kGk2012;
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
  // does not depend on the azimuth, the Compton form factors included.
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

  // The same four components at the Trento azimuth phi [rad] for an electron
  // beam of longitudinal polarisation beamPolarization in [-1, 1] (outside it:
  // throws std::invalid_argument). Only the interference depends on it, through
  // its sin(phi) term, linearly: Bethe-Heitler and DVCS squared (phi-independent
  // at twist two) have no helicity-dependent part.
  void SigmaAtPhi(double phi, double beamPolarization, double* sigma);

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};
