#pragma once
// Kinematic functions of e p -> e' p' gamma in the notation of A.V. Belitsky,
// D. Mueller, A. Kirchner, Nucl. Phys. B629 (2002) 323 (BMK), eqs. (28)-(30):
// y, epsilon, K, J, the lepton propagators P1, P2 and the limits of t; and
// the few more of A.V. Belitsky, D. Mueller, Y. Ji, arXiv:1212.6674 (BMJ
// 2012) that its exact-kinematics harmonics use (K~, t', l_y, u_y).
// Massless electron, proton target at rest. t is negative and is used with its
// sign everywhere.

namespace tostrel {

// Why a kinematic point lies outside the physical region.
enum class KinematicsDefect {
  kNone,                      // inside the physical region
  kBeamEnergyNotPositive,     // E <= 0 or not a number
  kQ2NotPositive,             // Q^2 <= 0 or not a number
  kXBOutsideUnitInterval,     // xB outside (0, 1)
  kYNotBelowOne,              // y >= 1: energy transfer above the beam energy
  kBeyondBackwardScattering,  // 1 - y - y^2 eps^2 / 4 < 0: no real scattering angle
  kTAboveTMin,                // t above t_min
  kTBelowTMax,                // t below the backward limit t_max
};

// Everything about one (E, xB, Q^2, t) point that does not depend on the azimuth.
struct BmkKinematics {
  double beamEnergy;  // laboratory beam energy E [GeV]
  double xB;          // Bjorken variable
  double Q2;          // photon virtuality [GeV^2]
  double t;           // squared momentum transfer to the proton, negative [GeV^2]
  double tOverQ2;     // t / Q^2
  double y;           // lepton energy fraction nu / E
  double eps2;        // epsilon^2 = 4 xB^2 M^2 / Q^2
  double sqrtOnePlusEps2;  // sqrt(1 + eps^2)
  double ly;          // 1 - y - y^2 eps^2 / 4, clamped at 0 against rounding
  double tMin;        // t_min, the limit of t nearest zero [GeV^2]
  double K2;          // K^2, clamped at 0 against rounding
  double K;           // K >= 0
  double kTilde2;     // K~^2 / Q^2 = [xB(1 - xB) + eps^2/4](t_min - t)(t - t_max)/Q^4 >= 0 (BMJ 2012);
                      // K^2 = l_y K~^2/Q^2 (kept apart: K~ does not vanish with l_y)
  double tPrimeOverQ2;  // (t - t_min)/Q^2 <= 0
  double rootMinusOne;  // sqrt(1 + eps^2) - 1 = eps^2/(1 + sqrt(1 + eps^2)), free of cancellation
  double uy;          // 2 - 2y + y^2 + eps^2 y^2/2, BMJ 2012's DVCS lepton factor
  double J;           // J
  double tCollinear;  // t_c: P1 vanishes at phi_Trento = 0 when t = t_c [GeV^2]
  double kappa;       // kappa, with J^2 - 4K^2 = kappa (t - t_c)^2 [GeV^-4]
  double d;           // y (1 + eps^2), the scale of P1 and P2
  double a1;          // P1 = a1 + b cos(phi_BMK)
  double b;           // b = -2K / (y (1 + eps^2)) <= 0
  double bOverK;      // b / K = -2 / (y (1 + eps^2)), finite at K = 0
  double a2;          // P2 = a2 - b cos(phi_BMK)
  double s;           // s = a1 + a2 = P1 + P2 = 1 + t / Q^2
  double invS;        // 1 / s (infinite at s = 0)
  double a1SqMinusB2; // a1^2 - b^2 = kappa (t - t_c)^2 / (y (1 + eps^2))^2, free of cancellation
  double a2SqMinusB2; // a2^2 - b^2, far from zero (P2 > 0: the photon never runs along k')
  double prefactor;   // alpha^3 (hbar c)^2 / (32 pi M^2 E^2 xB sqrt(1 + eps^2)) [nb GeV^2]
};

// y = Q^2 / (2 M E xB) for beam energy E [GeV] and Q^2 [GeV^2].
double leptonY(double beamEnergy, double xB, double Q2);

// t_min [GeV^2], the limit of t nearest zero, computed without cancellation.
double tMinimum(double xB, double Q2);

// t_max [GeV^2], the most negative t (photon emitted backwards in the centre-of-mass frame).
double tMaximum(double xB, double Q2);

// t_c [GeV^2], where P1 touches zero at phi_Trento = 0 (photon along the beam).
double tCollinear(double xB, double Q2, double y);

// Why (E [GeV], xB, Q^2 [GeV^2], t [GeV^2]) is outside the physical region, or
// kNone. Points outside the limits by no more than rounding count as inside.
KinematicsDefect findDefect(double beamEnergy, double xB, double Q2, double t);

// Fills kin with the azimuth-independent functions and returns kNone, or
// returns why the point is outside the physical region (kin is then partly filled).
KinematicsDefect computeBmkKinematics(double beamEnergy, double xB, double Q2, double t, BmkKinematics& kin);

// The functions at a point known to be inside the physical region (throws
// std::domain_error otherwise).
BmkKinematics makeBmkKinematics(double beamEnergy, double xB, double Q2, double t);

// P1 = (k - q2)^2 / Q^2 at the Trento azimuth phiTrento [rad], written as
// (a1^2 - b^2)/(a1 + b) + 2b sin^2(phiTrento/2): two terms <= 0, so it keeps its
// digits next to the collinear curve at phiTrento = 0.
double p1AtPhi(const BmkKinematics& kin, double phiTrento);

// The same P1 from sinHalf2 = sin^2(phiTrento/2).
double p1AtSinHalf2(const BmkKinematics& kin, double sinHalf2);

// P2 = (k - Delta)^2 / Q^2 = s - P1 at the Trento azimuth phiTrento [rad].
double p2AtPhi(const BmkKinematics& kin, double phiTrento);

}  // namespace tostrel
