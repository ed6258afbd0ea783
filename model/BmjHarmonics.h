#pragma once
// DVCS squared and its interference with Bethe-Heitler in exact kinematics
// (A.V. Belitsky, D. Mueller, Y. Ji, arXiv:1212.6674, "BMJ 2012"), for an
// unpolarised proton and a longitudinally polarised electron beam, from
// photon-helicity Compton form factors: the CFF combinations and the
// harmonics in the Trento angle. Formula sheet: docs/physics.md, sections
// 2.3-2.7. Cross-section, as for Bethe-Heitler,
//   d^4 sigma/(dxB dQ^2 d|t| dphi) = prefactor [|T_BH|^2 + |T_DVCS|^2 + I]/e^6,
//   x y^3 t P1 P2 I/e^6      = sum_{n=0}^{3} a_n cos(n phi) + lambda (b_1 sin phi + b_2 sin 2 phi),
//   y^2 Q^2 |T_DVCS|^2 / e^6 = d_0 + d_1 cos phi + d_2 cos 2 phi + lambda e_1 sin phi,
// phi the Trento azimuth, lambda the electron helicity (for a positron beam I
// changes sign), P1, P2 the lepton propagators of BmkKinematics.h (t P1 P2 > 0).
//
// The model uses the prescription R1_xi of the sheet: F_++ = the twist-two
// CFFs (at xi = exactSkewness), F_0+ = F_-+ = 0. Then the DVCS square is d_0
// alone (no azimuthal or helicity dependence), and the "conserving" functions
// below give the harmonics without the zero sets. The general function takes
// all three sets, for the tests.

#include <array>
#include <complex>

#include "BmkKinematics.h"
#include "ComptonFormFactors.h"
#include "FormFactors.h"

namespace tostrel {

// The three photon-helicity sets of CFFs for an unpolarised target.
struct HelicityCffs {
  ComptonFormFactors conserving;    // F_++: helicity conserving
  ComptonFormFactors longitudinal;  // F_0+: longitudinal virtual photon
  ComptonFormFactors flip;          // F_-+: transverse helicity flip by two units
};

// The CFF combinations of the interference for one set F, with
// x/D = xB/(2 - xB + xB t/Q^2) the weight of Htilde (Etilde does not enter):
// C^I = F1 H - t/(4M^2) F2 E + x/D (F1 + F2) Ht, C^{I,V} = x/D (F1 + F2)(H + E),
// C^{I,A} = x/D (F1 + F2) Ht.
struct InterferenceCombinations {
  std::complex<double> cI;
  std::complex<double> cIV;
  std::complex<double> cIA;
};
InterferenceCombinations interferenceCombinations(const BmkKinematics& kin, const DiracPauli& ff,
                                                  const ComptonFormFactors& f);

// The DVCS bilinear C^VCS(F, G*) of two sets (Hermitian in F, G; at t/Q^2,
// eps^2 -> 0 BMK's C^DVCS).
std::complex<double> vcsBilinear(const BmkKinematics& kin, const ComptonFormFactors& f, const ComptonFormFactors& g);

// The harmonics of the numerators above, in the Trento angle.
struct ExactHarmonics {
  std::array<double, 4> a;  // a_0..a_3: cos(n phi) of the interference numerator
  std::array<double, 2> b;  // b_1, b_2: lambda sin(n phi) of the interference numerator
  std::array<double, 3> d;  // d_0..d_2: cos(n phi) of the DVCS numerator
  double e1;                // lambda sin(phi) of the DVCS numerator
};

// All harmonics from the three helicity sets, at a point inside the physical
// region, with the proton form factors ff at its t.
ExactHarmonics exactHarmonics(const BmkKinematics& kin, const DiracPauli& ff, const HelicityCffs& f);

// R1_xi: the cosine harmonics a_0..a_3 of the interference numerator from
// F_++ = f alone. With overK, a_1 and a_3 come divided by K (finite at K = 0).
std::array<double, 4> conservingInterferenceCosines(const BmkKinematics& kin, const DiracPauli& ff,
                                                    const ComptonFormFactors& f, bool overK = false);

// R1_xi: the sine harmonics b_1, b_2 of the interference numerator.
std::array<double, 2> conservingInterferenceSines(const BmkKinematics& kin, const DiracPauli& ff,
                                                  const ComptonFormFactors& f);

// R1_xi: d_0 = 2 u_y C^VCS(F, F*)/(1 + eps^2), the whole DVCS numerator.
double conservingDvcs(const BmkKinematics& kin, const ComptonFormFactors& f);

}  // namespace tostrel
