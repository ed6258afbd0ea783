#pragma once
// TOstrel: the cross-section model of e p -> e' p' gamma on a proton at
// rest, unpolarised or polarised (SigmaAtPhi with a TOstrelTargetSpin, exact
// formulas only), at leading order: Bethe-Heitler (exact leading-order QED, massless
// electron, Kelly form factors), DVCS squared and its interference with
// Bethe-Heitler, with the Compton form factors of a choice of models
// (TOstrelCffModel). DVCS and the interference come from one of two sets of
// formulas (TOstrelFormulas):
// - exact (the default): the exact-kinematics harmonics of Belitsky, Mueller,
//   Ji (arXiv:1212.6674, 2012) in photon-helicity Compton form factors, with
//   the twist-two CFFs as the helicity-conserving ones and no helicity flip;
//   the GK CFFs at xi = xB (1 + t/2Q^2)/(2 - xB + xB t/Q^2), those of KM15
//   at the xi = xB/(2 - xB) it was fitted with. The cross-section is
//   the square of an amplitude: positive by construction. (Where this xi is
//   not in (0, 1), at t <= -2 Q^2 or at large xB with -t near Q^2, far
//   outside the generator's region, the CFFs are undefined and DVCS and the
//   interference are 0.)
// - bmk2002: the twist-two harmonics of Belitsky, Mueller, Kirchner (Nucl.
//   Phys. B629 (2002) 323) at leading power in t/Q^2 and M^2/Q^2, with the
//   CFFs of every model at xi = xB/(2 - xB): the formulas before the exact
//   kinematics, kept for comparison. It can turn negative near t = -1 GeV^2.
//
// All cross-sections are d^4 sigma / (dQ^2 dxB dt dphi) in nb/GeV^4, with t
// negative in GeV^2 and phi the Trento azimuth of the real photon about the
// virtual photon [rad]. Kinematics outside the physical region (xB outside
// (0, 1), y >= 1, no real electron scattering angle, or t above t_min or below
// the backward limit t_max beyond rounding) give 0 for every component.
// Nothing in the library prints or exits.

#include <array>
#include <memory>
#include <optional>
#include <string_view>

// The model of the Compton form factors.
enum class TOstrelCffModel {
  // Goloskokov-Kroll double-distribution GPDs with the parameters of Kroll,
  // Moutarde, Sabatie (EPJC 73 (2013) 2278): sea E, three-term Htilde,
  // non-pole Etilde and their pion pole.
  kGk2012,
  // The earlier parameter set of the same GPD model: valence E only, a
  // single-term Htilde and a pure pion pole with an axial-dipole residue.
  kGk2009,
  // The global fit KM15 of Kumericki and Mueller (arXiv:1512.09014): sea H in
  // conformal moments with leading-order evolution, valence H and Htilde on
  // the line x = xi with dispersion integrals, its own subtraction constant
  // (the D-term option does not apply) and pion pole. Below Q^2 = 1.5 GeV^2,
  // the lower end of its range, its scale is frozen at 1.5 GeV^2. The
  // default: of the three it describes the fixed-target data best.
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

// The formulas of DVCS squared and the interference (Bethe-Heitler is the same in both).
enum class TOstrelFormulas {
  kExact,    // BMJ 2012 exact kinematics, CFFs at the exact xi (the default)
  kBmk2002,  // BMK 2002 leading power, CFFs at xi = xB/(2 - xB)
};

// The name of a set of formulas, as a command line spells it: "exact", "bmk2002".
inline const char* formulasName(TOstrelFormulas formulas) {
  return formulas == TOstrelFormulas::kBmk2002 ? "bmk2002" : "exact";
}

// The formulas of a name ("exact" or "bmk2002", exactly), or nothing.
inline std::optional<TOstrelFormulas> formulasFromName(std::string_view name) {
  if (name == "exact") return TOstrelFormulas::kExact;
  if (name == "bmk2002") return TOstrelFormulas::kBmk2002;
  return std::nullopt;
}

// The four values GetSigma and SigmaAtPhi write, by their index in the output.
enum class TOstrelComponent : int {
  kBetheHeitler = 0,  // Bethe-Heitler alone
  kDvcs = 1,          // DVCS squared
  kInterference = 2,  // the interference of DVCS and Bethe-Heitler
  kTotal = 3,         // their sum
};

// Index of a component in the four-value output.
inline constexpr int componentIndex(TOstrelComponent component) { return static_cast<int>(component); }

// The kinematic region, for the constructor's beam energy, over which the CFF
// tables must hold: Q^2 in [Q2Min, Q2Max], xB in [xBMin, xBMax] (and above
// the kinematic limit of the beam, the electron scattered backwards), t in
// [tMin, t_min] (and above the backward limit t_max). The defaults cover the
// generator's sampling region. Outside the tables the model is just as exact,
// by direct evaluation of the CFFs, but about 40 times slower per Kin.
// The tables are functions of the CFF arguments (xi, t, mu^2) alone; the beam
// energy only sets how far down in xB the region reaches. A Kin at a lower
// beam energy than the constructor's stays inside them over the whole region
// (the backward limit of xB rises as the energy falls); at a higher one, the
// points between the two backward limits are evaluated directly.
struct TOstrelRegion {
  double Q2Min = 1.0;  // [GeV^2], > 0
  double Q2Max = 4.0;  // [GeV^2], >= Q2Min
  double xBMin = 0.0;  // >= 0
  double xBMax = 0.5;  // > xBMin, < 1
  double tMin = -1.0;  // most negative t [GeV^2], < 0
};

// Model choices that can be switched for tests and studies.
struct TOstrelOptions {
  // Add the D-term subtraction constant Delta(t) of the chiral quark-soliton
  // model (Kivel, Polyakov, Vanderhaeghen, PRD 63 (2001) 114014) with the t
  // dependence extracted from Jefferson-Lab data (Burkert, Elouadrhiri, Girod,
  // Nature 557 (2018) 396) to the dispersion relations: Re H += Delta,
  // Re E -= Delta. On by default: the GPD model has no D-term, and without it
  // Re C^I has the wrong sign at Jefferson-Lab kinematics, and so has the
  // unpolarised interference near phi = 0, where it is largest (near phi = pi
  // its sign does not change). It changes DVCS and the interference, not
  // Bethe-Heitler. GK models only: KM15 carries its own subtraction constant.
  bool dTerm = true;
  // Interpolate the Compton form factors in tables built once by the
  // constructor over tableRegion (about 6 ms for the default region;
  // accurate to 1e-5 of the largest part of each form factor). false:
  // evaluate them directly at every Kin (exact to about 1e-9, but about 6
  // microseconds per Kin, 200 for km15; for tests).
  bool cffTables = true;
  // The formulas of DVCS squared and the interference.
  TOstrelFormulas formulas = TOstrelFormulas::kExact;
  // The region the CFF tables cover (unused without tables).
  TOstrelRegion tableRegion{};
  // The Compton-form-factor model.
  TOstrelCffModel cffModel = TOstrelCffModel::kKm15;
  // Vacuum polarisation, one factor V = 1/(1 - Pi) per photon propagator
  // (leptons at one loop, hadrons by Burkhardt and Pietrzyk, Phys. Lett. B 513
  // (2001) 46): Bethe-Heitler times V(-t)^2, DVCS squared times V(Q^2)^2, the
  // interference times V(-t) V(Q^2). Off by default: the Born cross-section.
  bool vacuumPolarisation = false;
  // The beam lepton's charge in units of the positron charge: -1 for an
  // electron beam (the default), +1 for a positron beam; any other value
  // makes the constructor throw std::invalid_argument. Bethe-Heitler and
  // DVCS squared are even in it, the interference (its beam-helicity part
  // included) odd: BMK 2002's sign in front of the interference term, + for
  // a negatively charged lepton.
  int leptonCharge = -1;
};

// V(Q^2) = alpha(Q^2)/alpha = 1/(1 - Pi(Q^2)), the vacuum-polarisation factor
// of the coupling of a spacelike photon of virtuality Q2 >= 0 [GeV^2] (1 at
// Q2 = 0), as the vacuumPolarisation option applies it; throws
// std::invalid_argument unless Q2 is finite and not negative.
double vacuumPolarisationFactor(double Q2);

// The spin of the target proton: its polarisation vector in the laboratory
// (the target's rest frame), z along the beam, x and y the laboratory axes
// from which an event's electron azimuth phiE is measured (about the beam,
// from x towards y). |S| <= 1: a pure spin state at |S| = 1, unpolarised at
// S = 0. A target polarised along the beam (z) has a component transverse to
// the virtual photon, of size sin(theta_gamma) with theta_gamma the angle
// between beam and q1 (0.16 at 5.75 GeV, 0.24 at 10.6 GeV for xB = 0.25,
// Q^2 = 2 GeV^2): the model keeps it.
struct TOstrelTargetSpin {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A spin's components in the virtual-photon frame of an event: z_gamma along
// q1 = k - k', x_gamma along the beam's part transverse to q1 (the lepton
// side), y_gamma = z_gamma x x_gamma. S_perp and phi_S (the azimuth of the
// spin from x_gamma towards y_gamma) are those of the Trento conventions
// (Bacchetta et al., hep-ph/0410050), with the photon's azimuth phi measured
// alike.
struct TOstrelPhotonFrameSpin {
  double parallel = 0.0;  // S_par, along +q1 (BMK 2002's Lambda is -S_par)
  double x = 0.0;         // S_perp cos(phi_S)
  double y = 0.0;         // S_perp sin(phi_S)
};

// The cross-section at one azimuth decomposed by beam helicity lambda and
// photon-frame target spin S (virtual-photon frame as above):
//   sigma(phi; lambda, S) = UU + lambda LU + S_par (UL + lambda LL)
//                           + S_x (UT0 + lambda LT0) + S_y (UT90 + lambda LT90),
// (UT0 and UT90 are sigma_UT at phi_S = 0 and 90 degrees, per unit S_perp).
// Each entry holds Bethe-Heitler, DVCS, interference, total [nb/GeV^4].
struct TOstrelSpinStructure {
  std::array<double, 4> UU{}, LU{}, UL{}, LL{}, UT0{}, UT90{}, LT0{}, LT90{};
};

class TOstrel {
public:
  // beamEnergy: lepton beam energy in the laboratory [GeV], target at rest;
  // throws std::invalid_argument unless it is positive and finite, when the
  // lepton charge is neither -1 nor +1, or when
  // the table region is empty or not finite (Q2Min <= 0, Q2Max < Q2Min,
  // xBMin < 0, xBMax <= xBMin, xBMax >= 1, tMin >= 0).
  explicit TOstrel(double beamEnergy);
  TOstrel(double beamEnergy, const TOstrelOptions& options);
  ~TOstrel();
  TOstrel(const TOstrel&) = delete;
  TOstrel& operator=(const TOstrel&) = delete;

  // Sets the kinematics (xB; Q2 [GeV^2]; t < 0 [GeV^2]) and computes all that
  // does not depend on the azimuth, the Compton form factors included, at the
  // constructor's beam energy.
  void Kin(double xB, double Q2, double t);

  // The same at the beam energy beamEnergy [GeV] (for example the energy left
  // to the electron after radiation before the vertex): every result is, to
  // the last bit, that of a model constructed at beamEnergy with the same
  // options whose CFFs come from the same tables or the same direct
  // evaluation. (Two models built at different energies over the same
  // tableRegion may hold tables over different boxes, see TOstrelRegion; their
  // lookups agree to the tables' accuracy.) A point outside the physical
  // region at that energy (a beamEnergy that is not positive included) gives 0.
  void Kin(double xB, double Q2, double t, double beamEnergy);

  // Writes exactly four values, sigma[0..3] = Bethe-Heitler, DVCS,
  // interference, total, each the azimuthal average
  // (1/2pi) int_0^2pi dphi d^4sigma/(dQ^2 dxB dt dphi) [nb/GeV^4] at the last
  // Kin. beamPolarization (longitudinal, in [-1, 1]) does not change the
  // result: for an unpolarised target the helicity-dependent part averages to
  // zero over phi. targetPolarization must be 0 (the average is of an
  // unpolarised target; a polarised one goes through SigmaAtPhi with a
  // TOstrelTargetSpin); any other value throws std::invalid_argument, as
  // does a beam polarization outside [-1, 1]. Before the first Kin all four
  // values are 0.
  void GetSigma(double beamPolarization, int targetPolarization, double* sigma);

  // The same four components at the Trento azimuth phi [rad] on an
  // unpolarised target, for a lepton beam of longitudinal polarisation
  // beamPolarization in [-1, 1] (outside it: throws std::invalid_argument).
  // Only the interference depends on it, through its sin(phi) and sin(2 phi)
  // terms (sin(phi) alone for bmk2002), linearly:
  // Bethe-Heitler and DVCS squared (phi-independent with these twist-two CFFs)
  // have no helicity-dependent part. sigma(phi, P) = sigma(2 pi - phi, -P).
  void SigmaAtPhi(double phi, double beamPolarization, double* sigma);

  // The same four components [nb/GeV^4] at the Trento azimuth phi [rad] for a
  // polarised target: spin is the target's laboratory polarisation vector
  // (|spin| <= 1), phiE [rad] the laboratory azimuth of the scattered
  // electron, which fixes the virtual-photon frame and so the spin's
  // components in it (PhotonFrameSpin). Bethe-Heitler gains a spin term only
  // with a polarised beam (lambda Delta_BH(S), from its covariant closed
  // form); DVCS squared the spin terms of three numbers per kinematic point;
  // the interference comes from the amplitude with the nucleon spin kept,
  // evaluated at phi. A zero spin gives the unpolarised SigmaAtPhi exactly,
  // and the spin parts change sign with the spin. The first polarised call
  // after a Kin tables the spin parts' azimuth-independent factors for that
  // point (an unpolarised run never makes them). Exact formulas only: with
  // bmk2002 a non-zero spin throws std::invalid_argument (its leading-power
  // polarised terms are incomplete), as do a spin longer than 1, a
  // non-finite phiE and a beam polarization outside [-1, 1].
  void SigmaAtPhi(double phi, double beamPolarization, const TOstrelTargetSpin& spin, double phiE, double* sigma);

  // The virtual-photon-frame components of a laboratory spin at the last Kin
  // for a scattered electron at laboratory azimuth phiE [rad]:
  //   S_par = cos(theta_gamma) S'_z - sin(theta_gamma) S'_x,
  //   S_x   = cos(theta_gamma) S'_x + sin(theta_gamma) S'_z,   S_y = S'_y,
  // with S' the spin turned by -phiE about the beam (Diehl, Sapeta,
  // hep-ph/0503023). Zero before the first Kin and outside the physical region.
  TOstrelPhotonFrameSpin PhotonFrameSpin(const TOstrelTargetSpin& spin, double phiE) const;

  // The decomposition of TOstrelSpinStructure at the Trento azimuth phi [rad]
  // at the last Kin (all zero outside the physical region): UU and LU as the
  // unpolarised SigmaAtPhi gives them, the six spin structure functions as the
  // polarised one. Exact formulas only (bmk2002 throws std::invalid_argument).
  void SpinStructureAtPhi(double phi, TOstrelSpinStructure& structure);

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};
