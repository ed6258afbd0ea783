#pragma once
// Kinematic coefficient functions of the DVCS-Bethe-Heitler interference in
// exact kinematics: A.V. Belitsky, D. Mueller, Y. Ji, arXiv:1212.6674 (BMJ
// 2012), for an unpolarised proton and a longitudinally polarised electron,
// written in photon-helicity Compton form factors F_ab (a: virtual, b: real
// photon helicity; ab = ++, 0+, -+). Transcribed from the formula sheet
// docs/physics.md, section 2.6. With c_n^I, s_n^I the harmonics in the
// BMK angle phi_B = pi - phi_Trento,
//   c_n^I = sum_ab [C_ab(n) Re C^I(F_ab) + C^V_ab(n) Re C^{I,V}(F_ab) + C^A_ab(n) Re C^{I,A}(F_ab)],
//   s_n^I = sum_ab [S_ab(n) Im C^I(F_ab) + S^V_ab(n) Im C^{I,V}(F_ab) + S^A_ab(n) Im C^{I,A}(F_ab)],
// for n = 0..3 (cosines) and n = 1, 2 (sines); the CFF combinations are in
// BmjHarmonics.h. Every coefficient is an exact function of (xB, Q^2, t, y):
// nothing is expanded in t/Q^2 or M^2/Q^2. They contain xB, never xi.

#include <array>

#include "BmkKinematics.h"

namespace tostrel {

// The cosine coefficients of one helicity set, index n = 0..3.
struct CosineCoefficients {
  std::array<double, 4> c;   // C_ab(n): multiplies Re C^I(F_ab)
  std::array<double, 4> cV;  // C^V_ab(n): multiplies Re C^{I,V}(F_ab)
  std::array<double, 4> cA;  // C^A_ab(n): multiplies Re C^{I,A}(F_ab)
};

// The sine coefficients of one helicity set, index n - 1 for n = 1, 2 (no s_0, s_3).
struct SineCoefficients {
  std::array<double, 2> s;   // S_ab(n): multiplies Im C^I(F_ab)
  std::array<double, 2> sV;  // S^V_ab(n): multiplies Im C^{I,V}(F_ab)
  std::array<double, 2> sA;  // S^A_ab(n): multiplies Im C^{I,A}(F_ab)
};

// Helicity-conserving set ++, at a point inside the physical region. With
// overK the n = 1 and n = 3 coefficients are given divided by K, a factor
// they all carry explicitly (finite where K = 0; the azimuthal average needs them so).
CosineCoefficients conservingCosines(const BmkKinematics& kin, bool overK = false);

// The same set combined, in one pass: c_n = C_++(n) ri + C^V_++(n) rv + C^A_++(n) ra
// (BMK angle), ri, rv, ra the real parts of C^I, C^{I,V}, C^{I,A} of F_++.
std::array<double, 4> conservingCosineCombination(const BmkKinematics& kin, double ri, double rv, double ra,
                                                  bool overK = false);
SineCoefficients conservingSines(const BmkKinematics& kin);

// Longitudinal set 0+ (C_0+(3) = 0).
CosineCoefficients longitudinalCosines(const BmkKinematics& kin);
SineCoefficients longitudinalSines(const BmkKinematics& kin);

// Transverse helicity flip -+.
CosineCoefficients flipCosines(const BmkKinematics& kin);
SineCoefficients flipSines(const BmkKinematics& kin);

}  // namespace tostrel
