#pragma once
// Parameters of the GPD model behind the Compton form factors: a
// Goloskokov-Kroll double-distribution model at leading order, as applied to
// DVCS by Kroll, Moutarde, Sabatie (EPJC 73 (2013) 2278, arXiv:1210.6975),
// with the forward shapes and scale dependence of Goloskokov, Kroll (EPJC 53
// (2008) 367; EPJC 65 (2010) 137). Scale dependence enters only through
// L = ln(mu^2 / kReferenceScale).
//
// Two parameter sets share H and the valence E:
// - gk2012: the set of Kroll, Moutarde, Sabatie (2013) with a
//   flavour-symmetric sea E, a three-term scale-dependent Htilde, a non-pole
//   Etilde and their pion pole with a monopole pi-N-N form factor; H, Htilde
//   and the sea E depend on the scale.
// - gk2009, the earlier set of this model: valence E only, a single-term
//   Htilde, a pure pion pole with an axial-dipole residue; only H depends on
//   the scale.

#include <array>

#include "PhysicsConstants.h"  // kProtonMass, used by the model (b_s scale, pion pole, t/4M^2)

namespace tostrel::gpd {

// The parameter set of the model.
enum class GpdSet { gk2012, gk2009 };

// ---- Scale -----------------------------------------------------------------
// Reference scale Q0^2 of the GK expansions [GeV^2].
inline constexpr double kReferenceScale = 4.0;
// Scale floor mu0^2 = (1.3 GeV)^2 [GeV^2], the CTEQ6 input scale: every
// Q^2-dependent quantity is taken at mu^2 = max(Q^2, kScaleFloor). Below it
// the GK fits are extrapolations (kappa_s has a pole at 0.585 GeV^2); the
// floor is our model choice, not part of the published model.
inline constexpr double kScaleFloor = 1.69;

// A coefficient linear in L: value = at4 + slope * L.
struct LinearInL {
  double at4;    // value at mu^2 = kReferenceScale
  double slope;  // d value / dL
};

// ---- Regge parameters (GK 2008, KMS 2013) ------------------------------------
// Intercept of the valence Regge trajectory: forward functions ~ x^-0.48.
inline constexpr double kValenceIntercept = 0.48;
// Slope alpha' of the valence trajectory for H and E [GeV^-2].
inline constexpr double kValenceSlopeH = 0.90;
// Slope alpha' for Htilde [GeV^-2].
inline constexpr double kValenceSlopeHt = 0.45;
// Slope alpha' of the sea trajectory [GeV^-2].
inline constexpr double kSeaSlope = 0.15;

// ---- H: valence u_v, d_v = x^-0.48 (1-x)^3 sum_j c_j x^(j/2) -----------------
inline constexpr int kExpansionTerms = 4;  // j = 0..3 in sum_j c_j x^(j/2)
inline constexpr std::array<LinearInL, kExpansionTerms> kCoeffUv{{
    {1.52, 0.248}, {2.88, -0.940}, {0.0, -0.095}, {0.0, 0.0}}};
inline constexpr std::array<LinearInL, kExpansionTerms> kCoeffDv{{
    {0.76, 0.248}, {3.11, -1.36}, {-3.99, 1.15}, {0.0, 0.0}}};

// ---- H: strange sea s = x^-delta_s (1-x)^5 sum_j c^s_j x^(j/2) ---------------
inline constexpr std::array<LinearInL, kExpansionTerms> kCoeffSea{{
    {0.123, 0.0003}, {-0.327, -0.004}, {0.692, -0.068}, {-0.486, 0.038}}};
// delta_s = alpha_sea(0) = c0 + c1 L + c2 L^2.
inline constexpr std::array<double, 3> kSeaInterceptPoly{1.10, 0.06, -0.0027};
// kappa_s = 1 + kKappaSeaA / (1 + kKappaSeaB L): u and d sea over strange sea.
inline constexpr double kKappaSeaA = 0.68;
inline constexpr double kKappaSeaB = 0.52;
// b_s = kSeaProfileB0 + kSeaProfileB1 ln(M^2 / (mu^2 + M^2)) [GeV^-2].
inline constexpr double kSeaProfileB0 = 2.58;
inline constexpr double kSeaProfileB1 = 0.25;

// ---- E: valence only, N_q x^-0.48 (1-x)^gamma_q (GK 2010) --------------------
// Anomalous magnetic moments kappa_u, kappa_d: int E^q_v dx.
inline constexpr double kKappaU = 1.67;
inline constexpr double kKappaD = -2.03;
// Large-x powers of E^u_v and E^d_v.
inline constexpr double kPowerEu = 4.0;
inline constexpr double kPowerEd = 5.6;

// ---- Htilde: valence, normalised to the axial charges eta_q ---------------------
// gk2009: a single term x^-0.48 (1-x)^3 (normalisation at t = 0 exact);
// gk2012: the three-term expansion below with the same charges.
inline constexpr double kAxialChargeU = 0.926;
inline constexpr double kAxialChargeD = -0.341;
inline constexpr double kPowerHt = 3.0;
// Large-x power of the valence H forward functions.
inline constexpr double kPowerHv = 3.0;

// ---- gk2009: Etilde, a pion pole with a PCAC axial-dipole residue ------------
// Axial coupling g_A = G_A(0).
inline constexpr double kAxialCoupling = 1.2670;
// Axial dipole mass M_A [GeV].
inline constexpr double kAxialMass = 1.026;
// Charged pion mass [GeV].
inline constexpr double kPionMass = 0.13957;

// ---- D-term subtraction constant (default on) ------------------------------
// Gegenbauer coefficients d1, d3, d5 of the chiral quark-soliton D-term
// (Kivel, Polyakov, Vanderhaeghen, PRD 63 (2001) 114014), shared equally among
// u, d, s; in BMK's CFF convention the constant is 4 sum_q e_q^2 sum_n d_n,
// i.e. (8/9)(d1 + d3 + d5).
inline constexpr double kDTermD1 = -4.0;
inline constexpr double kDTermD3 = -1.2;
inline constexpr double kDTermD5 = -0.4;
// t dependence (1 - t/M_D^2)^-alpha_D of the quark D-term extracted from
// Jefferson-Lab DVCS (Burkert, Elouadrhiri, Girod, Nature 557 (2018) 396).
inline constexpr double kDTermMass2 = 1.02;  // M_D^2 [GeV^2]
inline constexpr double kDTermPower = 2.76;  // alpha_D

// ---- gk2012: sea E (KMS 2013) ---------------------------------------------------
// E^s = E^ubar = E^dbar = E^u_sea = E^d_sea = N_E exp(b_E t) x^(-delta_s - 0.15 t) (1-x)^7,
// profile n = 2, with the H sea's delta_s(L); no kappa factor.
inline constexpr double kSeaENorm = -0.155;        // N_E
inline constexpr double kSeaESlopeRatio = 0.9;     // b_E / b_s
inline constexpr double kSeaEPower = 7.0;          // large-x power of the sea E

// ---- gk2012: Htilde valence (GK 2010, KMS 2013) -------------------------------
// Ht^q_v = eta_q / A_q(L) x^-0.48 (1-x)^3 [c~0 + c~1 x + c~2 x^2], with
// A_q(L) = sum_i c~_i B(0.52 + i, 4), so that int Ht^q_v dx = eta_q at every L
// (eta_q = kAxialChargeU, kAxialChargeD). Integer steps x^0, x^1, x^2.
inline constexpr int kHtTerms = 3;
inline constexpr std::array<LinearInL, kHtTerms> kCoeffHtU{{{0.17, 0.03}, {1.34, -0.02}, {0.12, -0.4}}};
// The third d coefficient equals the third strange-sea one; the model notes
// flag it as possibly a copying slip at the source, and use it as printed.
inline constexpr std::array<LinearInL, kHtTerms> kCoeffHtD{{{-0.32, -0.04}, {-1.427, -0.176}, {0.692, -0.068}}};

// ---- gk2012: Etilde non-pole part (GK 2010, KMS 2013) ---------------------------
// Et^q_np = N~_q exp(b~ t) x^(-0.48 - 0.45 t) (1-x)^5, valence-type, profile
// n = 1, no scale dependence.
inline constexpr double kEtNonPoleNormU = 14.0;  // N~_u
inline constexpr double kEtNonPoleNormD = 4.0;   // N~_d
inline constexpr double kEtNonPoleSlope = 0.9;   // b~ [GeV^-2]
inline constexpr double kEtNonPolePower = 5.0;   // large-x power

// ---- gk2012: Etilde pion pole (GK 2010, KMS 2013) -------------------------------
// Re Et_pole = 2 (1 + a2) M^2 g_A (Lambda^2 - m_pi^2) / [(m_pi^2 - t)(Lambda^2 - t) xi]:
// the pion propagator with a monopole pi-N-N form factor (Goldberger-Treiman)
// and a pion distribution amplitude with Gegenbauer coefficient a2.
inline constexpr double kPoleAxialCoupling = 1.267;  // g_A
inline constexpr double kPoleCutoff = 0.44;          // Lambda [GeV]
inline constexpr double kPolePionMass = 0.1396;      // m_pi [GeV]
inline constexpr double kPionDaA2 = 0.22;            // a2 of the pion DA

// ---- Quark charges squared -------------------------------------------------
inline constexpr double kChargeU2 = 4.0 / 9.0;
inline constexpr double kChargeD2 = 1.0 / 9.0;

}  // namespace tostrel::gpd
