#pragma once
// Bethe-Heitler amplitude squared of e p -> e' p' gamma on an unpolarised
// proton, leading-order QED, massless electron: the harmonic form of
// A.V. Belitsky, D. Mueller, A. Kirchner, Nucl. Phys. B629 (2002) 323, eqs. (25), (35)-(37).
// |T_BH|^2 / e^6 = [c0 + c1 cos(phi) + c2 cos(2 phi)] / [xB^2 y^2 (1 + eps^2)^2 t P1 P2]
// with phi = phi_BMK = pi - phi_Trento; no sine terms for either beam helicity.

#include "AzimuthalAverage.h"
#include "BmkKinematics.h"
#include "FormFactors.h"

namespace tostrel {

// The Fourier coefficients, with c1 and c2 over the powers of K they carry.
struct BhCoefficients {
  double c0;        // constant harmonic
  double c1OverK;   // c1 / K, first harmonic
  double c2OverK2;  // c2 / K^2, second harmonic
};

// c0, c1/K, c2/K^2 at the kinematics kin with the proton form factors ff.
BhCoefficients bhCoefficients(const BmkKinematics& kin, const DiracPauli& ff);

// The average's numerator (c0 - c2) + c1 c + 2 c2 c^2 over P1 P2, c = cos(phi_BMK).
HarmonicNumerator bhAverageNumerator(const BmkKinematics& kin, const BhCoefficients& c);

// 1 / [xB^2 y^2 (1 + eps^2)^2 t] [GeV^-2]: the harmonic form's factor besides N/(P1 P2).
double bhNormalisation(const BmkKinematics& kin);

// The numerator c0 + c1 cos(phi_BMK) + c2 cos(2 phi_BMK) at cosPhiTrento = cos(phi_Trento).
double bhNumeratorAt(const BmkKinematics& kin, const BhCoefficients& c, double cosPhiTrento);

// |T_BH|^2 / e^6 [GeV^-2], spin-averaged, at the Trento azimuth phiTrento [rad].
double bhAmplitudeSquared(const BmkKinematics& kin, const BhCoefficients& c, double phiTrento);

// Its azimuthal average (1/2pi) int dphi |T_BH|^2 / e^6 [GeV^-2], in closed form.
double bhAmplitudeSquaredAverage(const BmkKinematics& kin, const BhCoefficients& c);

}  // namespace tostrel
