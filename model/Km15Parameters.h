#pragma once
// Parameters of the KM15 global fit of Kumericki and Mueller
// (arXiv:1512.09014; model class of Kumericki, Mueller, NPB 841 (2010) 1,
// arXiv:0904.0458, and Kumericki, Mueller, Murray, arXiv:1301.1230): the
// fifteen fitted values to the precision the fit gives them, and the fixed
// ones. Units GeV^2 for masses squared and scales, GeV^-2 for Regge slopes.

#include <array>

namespace tostrel::km15 {

// ---- Sea quarks and gluons: conformal moments at the input scale ---------------
// Normalisation n_Q of the singlet-quark moments (fixed) and the momentum sum
// rule n_G = 0.6 - n_Q.
inline constexpr double kMomentumFraction = 0.6;
inline constexpr double kSeaNorm = 0.15203911208796006;          // n_Q (fixed)
inline constexpr double kGluonNorm = kMomentumFraction - kSeaNorm;  // n_G
inline constexpr double kSeaIntercept = 1.1575060246398083;      // alpha_Q(0) (fixed)
inline constexpr double kSeaSlope = 0.15;                        // alpha'_Q (fixed)
inline constexpr double kSeaMass2 = 0.4818827240886959;          // m_Q^2, dipole mass^2 (fitted)
inline constexpr double kGluonIntercept = 1.247316701070471;     // alpha_G(0) (fixed)
inline constexpr double kGluonSlope = 0.15;                      // alpha'_G (fixed)
inline constexpr double kGluonMass2 = 0.7;                       // m_G^2 (fixed)
// Large-x Pochhammer lengths p = beta + 1 of the moments (beta = 8 quarks, 6 gluons).
inline constexpr int kSeaPochhammer = 9;
inline constexpr int kGluonPochhammer = 7;
// Strengths s_nu of the SO(3) partial waves nu = 0, 1, 2 (s_0 = 1; fitted).
inline constexpr std::array<double, 3> kSeaWaves{1.0, 1.0707825621025808, -0.36618269477432946};
inline constexpr std::array<double, 3> kGluonWaves{1.0, -2.990809378821039, 0.9052207712570559};

// ---- Valence H and Htilde on the line x = xi -----------------------------------
// Im F_val = pi/(1+x) N r z^-(alpha + alpha' t) ((1-x)/(1+x))^b / (1 - (1-x)/(1+x) t/M^2).
struct ValenceParameters {
  double norm;       // N (fixed)
  double skewRatio;  // r (fitted)
  double intercept;  // alpha (fixed)
  double slope;      // alpha' [GeV^-2] (fixed)
  double power;      // b (fitted)
  double mass2;      // M^2 [GeV^2] (fitted)
};
inline constexpr ValenceParameters kValenceH{1.35, 0.918393047884448, 0.43, 0.85, 0.40000206775282354,
                                             0.6228490959696493};
inline constexpr ValenceParameters kValenceHt{0.6, 0.881085721967267, 0.43, 0.85, 0.4000000003259146,
                                              15.94293227053628};

// ---- Subtraction constant: Delta_KM(t) = C / (1 - t/m_C^2)^2 (fitted) ------------
inline constexpr double kSubtraction = 2.7678681812890016;  // C
inline constexpr double kSubtractionMass2 = 1.4497411858248308;  // m_C^2

// ---- Pion pole: Etilde = r_pi 2.16444 / [(m_pi^2 - t)(1 - t/M_pi^2)^2 xi] --------
inline constexpr double kPionPoleStrength = 2.6463144464701536;  // r_pi (fitted)
inline constexpr double kPionPoleMass2 = 15.999998816676918;     // M_pi^2 (fitted, at its limit 16)
inline constexpr double kPionPoleNorm = 2.16444;                 // fixed normalisation
inline constexpr double kPionMass2 = 0.0196;                     // m_pi^2 as the fit uses it

// ---- Evolution: LO, n_f = 4 at every scale, no thresholds ------------------------
inline constexpr double kInputScale = 4.0;        // Q0^2 of the moments
inline constexpr double kCouplingRefScale = 2.5;  // mu_r^2 of the coupling
inline constexpr double kCouplingAtRef = 0.0606;  // a = alpha_s/(2 pi) at mu_r^2
inline constexpr int kFlavours = 4;               // n_f
// Lower end of the fit's declared range; below it the sea's scale is frozen
// here (our choice, not the authors': backward evolution turns Im H_sea
// negative below about 1.2 GeV^2 at xi = 0.2).
inline constexpr double kScaleFreeze = 1.5;

// ---- Numerics of the fit (its reference values use exactly these) ----------------
// Mellin-Barnes contour j = c + i y, y in [0, 10], split at these points, with
// kContourOrder Gauss-Legendre nodes per piece.
inline constexpr double kContourAbscissa = 0.35;  // c
inline constexpr std::array<double, 13> kContourSplits{0.0, 0.01, 0.08, 0.15, 0.3, 0.5, 1.0,
                                                       1.5, 2.0, 4.0, 6.0, 8.0, 10.0};
inline constexpr int kContourOrder = 8;
// Valence dispersion integral: x = u^kValenceMapPower, one rule of kValenceOrder nodes.
inline constexpr int kValenceMapPower = 10;
inline constexpr int kValenceOrder = 18;

}  // namespace tostrel::km15
