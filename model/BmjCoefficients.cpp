#include "BmjCoefficients.h"

#include <cmath>

namespace tostrel {
namespace {

// The variables of the formula sheet, in its names: x = xB, e2 = eps^2,
// r = sqrt(1 + eps^2), tq = t/Q^2, tpq = (t - t_min)/Q^2, kq = K~^2/Q^2,
// ly = l_y, uy = u_y; rm1 = r - 1 without cancellation.
struct Variables {
  double x, y, e2, r, rm1, tq, tpq, kq, K, ly, uy;
};

Variables variables(const BmkKinematics& k) {
  return {k.xB, k.y, k.eps2, k.sqrtOnePlusEps2, k.rootMinusOne, k.tOverQ2, k.tPrimeOverQ2, k.kTilde2, k.K, k.ly, k.uy};
}

}  // namespace

// The ++ set is evaluated on every trial: each formula of the sheet is
// rearranged here to avoid divisions, by identities that hold exactly
// (e2 = (r - 1)(r + 1), 2x (a + e2/(2x)) = 2x a + e2, a (1 + b/a) = a + b),
// and each harmonic's common factor is taken out (ir^4 = r ir^5); the tests
// check the values against the sheet's reference values and the Dirac-matrix
// oracle. These are the only copies of the ++ cosine formulas: the separate
// coefficients below are the combination at unit CFF combinations.
std::array<double, 4> conservingCosineCombination(const BmkKinematics& kin, double ri, double rv, double ra,
                                                  bool overK) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, rm1 = v.rm1, tq = v.tq, tpq = v.tpq, kq = v.kq, ly = v.ly,
               uy = v.uy;
  const double K = overK ? 1.0 : v.K;
  const double ir = 1.0 / r;
  const double ir2 = ir * ir;
  const double ir4 = ir2 * ir2;
  const double ir5 = ir4 * ir;
  const double ty = 2.0 - y;
  const double ty2 = ty * ty;
  const double onePlusR = 1.0 + r;
  const double w = onePlusR - 2.0 * x;            // 1 + r - 2x
  const double m = 1.0 - (1.0 - 2.0 * x) * tq;    // 1 - (1 - 2x) tq
  const double wide = 4.0 * x * (1.0 - x) + e2;
  const double kqIr = kq * ir;
  const double kqTy2Ir = kqIr * ty2;

  // n = 0: C(0) = -4 ty ir^4 A, C^V(0) = 8 ty x tq ir^4 B, C^A(0) = 8 ty tq ir^4 G.
  const double a0 = onePlusR * kqTy2Ir +
                    tq * ly * ((2.0 - x) * onePlusR + (2.0 * x * (2.0 - x + 0.5 * rm1) + e2) * tq + e2);
  const double b0 = kqTy2Ir + 0.5 * ly * (1.0 + tq) * (onePlusR + (rm1 + 2.0 * x) * tq);
  const double g0 =
      0.5 * kqTy2Ir * w - ly * (2.0 * kq - 0.5 * (onePlusR * (onePlusR - x) + (e2 + x * (3.0 + r - 2.0 * x)) * tq));
  const double c0 = 4.0 * ty * ir4 * (2.0 * tq * (x * b0 * rv + g0 * ra) - a0 * ri);
  // n = 1: C(1) = -4 K ir^5 (4 ly P + uy Q), C^V(1) = 16 K x tq ir^5 B, C^A(1) = -16 K tq ir^4 G.
  const double p1 = (x + 0.5 * (1.0 - x) * rm1 + 0.25 * e2) * tq - 0.75 * e2;
  const double q1 = (onePlusR - e2) * (1.0 - (1.0 - 3.0 * x) * tq) + (1.0 - r + 3.0 * e2) * x * tq;
  const double b1 = ty2 * m + 0.5 * ly * w * tpq;
  const double wideTpqIr = wide * tpq * ir;
  const double g1 = ly * (m + 0.25 * wideTpqIr) - ty2 * (1.0 - 0.5 * x + 0.25 * w * (1.0 - tq) + 0.5 * wideTpqIr);
  const double c1 = K * ir5 * (16.0 * tq * (x * b1 * rv - r * g1 * ra) - 4.0 * (4.0 * ly * p1 + uy * q1) * ri);
  // n = 2: C(2) = 8 ty ly ir^4 A, C^V(2) = 8 ty ly x tq ir^4 B, C^A(2) = 4 ty ly tq ir^4 G;
  // 2 e2 kq/(r + r^2) = 2 (r - 1) kq / r.
  const double a2 = 2.0 * rm1 * kqIr + tq * tpq * (x * (1.0 - x - 0.5 * rm1) + 0.5 * e2);
  const double b2 = 4.0 * kqIr + 0.5 * w * (1.0 + tq) * tpq;
  const double g2 = 4.0 * (1.0 - 2.0 * x) * kqIr - ((3.0 - r - 2.0 * x) * x + e2) * tpq;
  const double c2 = 4.0 * ty * ly * ir4 * (2.0 * a2 * ri + tq * (2.0 * x * b2 * rv + g2 * ra));
  // n = 3: C(3) = -8 K ly ir^5 A, C^V(3) = -8 K ly x tq ir^5 B, C^A(3) = 16 K ly tq tpq ir^5 G.
  const double a3 = rm1 * ((1.0 - x) * tq + 0.5 * rm1 * (1.0 + tq));
  const double b3 = rm1 + w * tq;
  const double g3 = x * (1.0 - x) + 0.25 * e2;
  const double c3 = 8.0 * K * ly * ir5 * (tq * (2.0 * tpq * g3 * ra - x * b3 * rv) - a3 * ri);
  return {c0, c1, c2, c3};
}

CosineCoefficients conservingCosines(const BmkKinematics& kin, bool overK) {
  return {conservingCosineCombination(kin, 1.0, 0.0, 0.0, overK), conservingCosineCombination(kin, 0.0, 1.0, 0.0, overK),
          conservingCosineCombination(kin, 0.0, 0.0, 1.0, overK)};
}

SineCoefficients conservingSines(const BmkKinematics& kin) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, rm1 = v.rm1, tq = v.tq, tpq = v.tpq, K = v.K, ly = v.ly;
  const double ir = 1.0 / r;
  const double ir2 = ir * ir;
  const double ir3 = ir2 * ir;
  const double ir4 = ir2 * ir2;
  const double ty = 2.0 - y;
  const double w = 1.0 + r - 2.0 * x;
  SineCoefficients s{};
  s.s[0] = 8.0 * K * ty * y * ir2 * (1.0 + (1.0 - x + 0.5 * rm1) * ir2 * tpq);
  s.sV[0] = -8.0 * K * ty * y * x * tq * ir4 * (rm1 + w * tq);
  s.sA[0] = 8.0 * K * ty * y * tq * ir2 * (1.0 - 0.5 * (1.0 - 2.0 * x) * w * ir2 * tpq);
  // (1 + r - 2x) [(e2 - x(r - 1))/(1 + r - 2x) - ...] = (e2 - x(r - 1)) - (1 + r - 2x) ...
  s.s[1] = -4.0 * ly * y * ir3 * tpq * ((e2 - x * rm1) - w * (2.0 * x + e2) * tpq * 0.5 * ir);
  s.sV[1] = -4.0 * ly * y * x * tq * ir4 * (1.0 - (1.0 - 2.0 * x) * tq) * (rm1 + w * tq);
  // (1 - x/2 + 3e2/4)(1 + b/(4 - 2x + 3e2) tq) = [(4 - 2x + 3e2) + b tq]/4.
  s.sA[1] = -2.0 * ly * y * tq * tpq * ir4 * w * ((4.0 - 2.0 * x + 3.0 * e2) + (4.0 * (1.0 - x) * x + e2) * tq);
  return s;
}

// The 0+ and -+ sets are not used by the model (prescription R1_xi sets
// F_0+ = F_-+ = 0); they serve the tests that map the explicit amplitude's
// CFFs onto all three sets, and are transcribed literally.
CosineCoefficients longitudinalCosines(const BmkKinematics& kin) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, tq = v.tq, tpq = v.tpq, kq = v.kq, K = v.K, ly = v.ly;
  const double sly = std::sqrt(ly);
  const double sq2 = std::sqrt(2.0);
  const double r4 = r * r * r * r;
  const double r5 = r4 * r;
  const double ty = 2.0 - y;
  CosineCoefficients c{};
  c.c[0] = 12.0 * sq2 * K * ty * sly / r5 * (e2 + (2.0 - 6.0 * x - e2) / 3.0 * tq);
  c.cV[0] = 24.0 * sq2 * K * ty * sly * x * tq / r5 * (1.0 - (1.0 - 2.0 * x) * tq);
  c.cA[0] = 4.0 * sq2 * K * ty * sly * tq / r5 * (8.0 - 6.0 * x + 5.0 * e2) *
            (1.0 - tq * (2.0 - 12.0 * x * (1.0 - x) - e2) / (8.0 - 6.0 * x + 5.0 * e2));
  c.c[1] = 8.0 * sq2 * sly / r4 *
           (ty * ty * tpq * (1.0 - x + ((1.0 - x) * x + e2 / 4.0) / r * tpq) +
            ly / r * (1.0 - (1.0 - 2.0 * x) * tq) * (e2 - 2.0 * (1.0 + e2 / (2.0 * x)) * x * tq));
  c.cV[1] = 16.0 * sq2 * sly * x * tq / r5 *
            (kq * ty * ty + (1.0 - (1.0 - 2.0 * x) * tq) * (1.0 - (1.0 - 2.0 * x) * tq) * ly);
  c.cA[1] = 8.0 * sq2 * sly * tq / r5 *
            (kq * (1.0 - 2.0 * x) * ty * ty +
             (1.0 - (1.0 - 2.0 * x) * tq) * ly * (4.0 - 2.0 * x + 3.0 * e2 + tq * (4.0 * x * (1.0 - x) + e2)));
  c.c[2] = -8.0 * sq2 * K * ty * sly / r5 * (1.0 + e2 / 2.0) *
           (1.0 + (1.0 + e2 / (2.0 * x)) / (1.0 + e2 / 2.0) * x * tq);
  c.cV[2] = 8.0 * sq2 * K * ty * sly * x * tq / r5 * (1.0 - (1.0 - 2.0 * x) * tq);
  c.cA[2] = 8.0 * sq2 * K * ty * sly * tq / r4 * (1.0 - x + tpq / 2.0 * (4.0 * x * (1.0 - x) + e2) / r);
  return c;
}

SineCoefficients longitudinalSines(const BmkKinematics& kin) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, tq = v.tq, kq = v.kq, K = v.K, ly = v.ly;
  const double sly = std::sqrt(ly);
  const double sq2 = std::sqrt(2.0);
  const double r4 = r * r * r * r;
  const double ty = 2.0 - y;
  SineCoefficients s{};
  s.s[0] = 8.0 * sq2 * ty * y * sly * kq / r4;
  s.sV[0] = 4.0 * sq2 * ty * y * sly * x * tq / r4 *
            (4.0 * (1.0 - x) * tq * (1.0 + x * tq) + e2 * (1.0 + tq) * (1.0 + tq));
  s.sA[0] = -8.0 * sq2 * ty * y * (1.0 - 2.0 * x) * sly * tq * kq / r4;
  s.s[1] = 8.0 * sq2 * K * y * sly * (1.0 + e2 / 2.0) / r4 *
           (1.0 + (1.0 + e2 / (2.0 * x)) / (1.0 + e2 / 2.0) * x * tq);
  s.sV[1] = -8.0 * sq2 * K * y * sly * x * tq / r4 * (1.0 - (1.0 - 2.0 * x) * tq);
  s.sA[1] = -2.0 * sq2 * K * y * sly * tq / r4 * (4.0 - 4.0 * x + 2.0 * e2 + 2.0 * tq * (4.0 * x * (1.0 - x) + e2));
  return s;
}

CosineCoefficients flipCosines(const BmkKinematics& kin) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, tq = v.tq, tpq = v.tpq, kq = v.kq, K = v.K, ly = v.ly,
               uy = v.uy;
  const double r2 = r * r;
  const double r3 = r2 * r;
  const double r4 = r2 * r2;
  const double r5 = r4 * r;
  const double ty = 2.0 - y;
  const double ty2 = ty * ty;
  CosineCoefficients c{};
  c.c[0] = 8.0 * ty / r3 *
           (ty2 * (r - 1.0) / (2.0 * r2) * kq + ly / r * (1.0 - x - (r - 1.0) / 2.0 + e2 / (2.0 * x)) * x * tq * tpq);
  c.cV[0] = 4.0 * ty * x * tq / r5 *
            (2.0 * kq * uy - (1.0 - (1.0 - 2.0 * x) * tq) * ly * (r - 1.0 + (r + 1.0 - 2.0 * x) * tq));
  c.cA[0] = 4.0 * ty * tq / r4 *
            (tpq * ly * (2.0 * x * x - e2 - 3.0 * x + x * r) +
             kq / r * (4.0 - 2.0 * x * ty2 - 4.0 * y + y * y - y * y * r3));
  c.c[1] = 8.0 * K / r3 *
           (ty2 * (2.0 - r) / r2 * ((r - 1.0 + e2) / (2.0 * (2.0 - r)) * (1.0 - tq) - x * tq) +
            2.0 * ly / r * ((1.0 - r + e2 / 2.0) / (2.0 * r) + tq * (1.0 - 3.0 * x / 2.0 + (x + e2 / 2.0) / (2.0 * r))));
  c.cV[1] = 8.0 * K * x * tq / r5 *
            (2.0 * (1.0 - (1.0 - 2.0 * x) * tq) * uy + ly * (3.0 - r - (3.0 * (1.0 - 2.0 * x) + r) * tq));
  c.cA[1] = 4.0 * K * tq / r5 *
            (uy * (5.0 - 4.0 * x + 3.0 * e2 - r - tq * (1.0 - e2 - r - 2.0 * x * (4.0 - 4.0 * x - r))) +
             ly * (8.0 + 5.0 * e2 - 6.0 * x + 2.0 * x * r - tq * (2.0 - e2 + 2.0 * r - 4.0 * x * (3.0 - 3.0 * x + r))));
  c.c[2] = 4.0 * ty * ly * (1.0 + r) / r5 *
           ((2.0 - 3.0 * x) * tq + (1.0 - 2.0 * x + 2.0 * (1.0 - x) / (1.0 + r)) * x * tq * tq +
            (1.0 + (r + x + (1.0 - x) * tq) / (1.0 + r) * tq) * e2);
  c.cV[2] = 4.0 * ty * ly * x * tq / r5 *
            (4.0 * kq + 1.0 + r + tq * ((1.0 - 2.0 * x) * (1.0 - 2.0 * x - r) * tq - 2.0 + 4.0 * x + 2.0 * x * r));
  c.cA[2] = 16.0 * ty * ly * tq / r3 *
            (kq * (1.0 - 2.0 * x) / r2 -
             (1.0 - x) / (4.0 * x * (1.0 - x) + e2) * (2.0 * x * x - e2 - 3.0 * x - x * r) -
             tpq * (2.0 * x * x - e2 - 3.0 * x - x * r) / (4.0 * r));
  c.c[3] = -8.0 * K * ly * (1.0 + r + e2 / 2.0) / r5 *
           (1.0 + (1.0 + r + e2 / (2.0 * x)) / (1.0 + r + e2 / 2.0) * x * tq);
  c.cV[3] = 8.0 * K * ly * x * tq / r5 * (1.0 + r) * (1.0 - tq * (1.0 - 2.0 * x - r) / (1.0 + r));
  c.cA[3] = 16.0 * K * ly * tq / r4 * (1.0 - x + tpq * (4.0 * x * (1.0 - x) + e2) / (4.0 * r));
  return c;
}

SineCoefficients flipSines(const BmkKinematics& kin) {
  const Variables v = variables(kin);
  const double x = v.x, y = v.y, e2 = v.e2, r = v.r, tq = v.tq, K = v.K, ly = v.ly;
  const double r4 = r * r * r * r;
  const double ty = 2.0 - y;
  SineCoefficients s{};
  s.s[0] = 4.0 * K * ty * y / r4 * (1.0 - r + 2.0 * e2 - 2.0 * (1.0 + (r - 1.0) / (2.0 * x)) * x * tq);
  s.sV[0] = 8.0 * K * ty * y * x * tq / r4 * (1.0 + r) * (1.0 - tq * (1.0 - 2.0 * x - r) / (1.0 + r));
  s.sA[0] = 4.0 * K * ty * y * tq / r4 *
            (3.0 + 2.0 * e2 + r - 2.0 * x * (1.0 + r) - tq * (1.0 - 2.0 * x) * (1.0 - 2.0 * x - r));
  s.s[1] = 2.0 * y * ly * (1.0 + r) / r4 * (e2 - 2.0 * (1.0 + e2 / (2.0 * x)) * x * tq) *
           (1.0 + (r - 1.0 + 2.0 * x) / (1.0 + r) * tq);
  s.sV[1] = 4.0 * y * ly * x * tq / r4 * (1.0 + r) * (1.0 - (1.0 - 2.0 * x) * tq) *
            (1.0 - tq * (1.0 - 2.0 * x - r) / (1.0 + r));
  s.sA[1] = 2.0 * y * ly * tq / r4 * (4.0 - 2.0 * x + 3.0 * e2 + tq * (4.0 * x * (1.0 - x) + e2)) *
            (1.0 + r - tq * (1.0 - 2.0 * x - r));
  return s;
}

}  // namespace tostrel
