// The exact-kinematics harmonics (BmjHarmonics.h) with CFFs fed directly,
// apart from the CFF code: the reference values of docs/physics.md
// section 3(a), the closed-form azimuthal average against quadrature, the
// large-Q^2 limit towards the 2002 harmonics (section 5.2) and the ratios
// along -t/Q^2 (section 5.3).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "AzimuthalAverage.h"
#include "BetheHeitler.h"
#include "BmjHarmonics.h"
#include "BmkKinematics.h"
#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "DvcsReferenceInputs.h"
#include "FormFactors.h"
#include "PhysicsConstants.h"

using tostrel::BmkKinematics;
using tostrel::ComptonFormFactors;

// The model values of the formula sheet are those of the gk2009 parameter set.
using tostrel::gpd::GpdSet;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kE = 5.75;
// Values printed to 7 significant digits.
constexpr double kSevenDigits = 1e-6;

// The inputs of section 3(a): docs/physics.md's input table, taken exactly as printed.
ComptonFormFactors inputs(int i) { return reference::dvcsInputs(i); }

// The test CFFs of the formula sheet's sections 4 and 5.2.
const ComptonFormFactors kTestCffs{{2.0, 5.0}, {1.2, 2.0}, {1.5, 0.8}, {10.0, 3.0}};

// One point with its R1_xi pieces from CFFs f: the cross-section pieces in nb/GeV^4.
struct Pieces {
  BmkKinematics kin;
  tostrel::DiracPauli ff;
  std::array<double, 4> a;  // Trento cosines of the interference numerator
  std::array<double, 2> b;  // Trento sines
  double d0;
  double interferenceScale;  // prefactor / (xB y^3 t)

  Pieces(double xB, double Q2, double t, const ComptonFormFactors& f)
      : kin(tostrel::makeBmkKinematics(kE, xB, Q2, t)), ff(tostrel::protonFormFactors(-t)) {
    a = tostrel::conservingInterferenceCosines(kin, ff, f);
    b = tostrel::conservingInterferenceSines(kin, ff, f);
    d0 = tostrel::conservingDvcs(kin, f);
    interferenceScale = kin.prefactor / (xB * kin.y * kin.y * kin.y * t);
  }
  double dvcs() const { return kin.prefactor * d0 / (kin.y * kin.y * kin.Q2); }
  double p1p2(double phi) const {
    const double p1 = tostrel::p1AtPhi(kin, phi);
    return p1 * (kin.s - p1);
  }
  // The unpolarised interference and its helicity-odd part (lambda = +1) at the Trento azimuth.
  double interference(double phi) const {
    double n = 0.0;
    for (int k = 0; k < 4; ++k) n += a[k] * std::cos(k * phi);
    return interferenceScale * n / p1p2(phi);
  }
  double helicityOdd(double phi) const {
    return interferenceScale * (b[0] * std::sin(phi) + b[1] * std::sin(2.0 * phi)) / p1p2(phi);
  }
};

// The closed-form average of the interference as the model takes it: the
// numerator in c = cos(phi_BMK) over the powers of K.
double closedFormAverage(double xB, double Q2, double t, const ComptonFormFactors& f) {
  const BmkKinematics kin = tostrel::makeBmkKinematics(kE, xB, Q2, t);
  const tostrel::DiracPauli ff = tostrel::protonFormFactors(-t);
  const std::array<double, 4> a = tostrel::conservingInterferenceCosines(kin, ff, f, true);
  const tostrel::HarmonicNumerator n{a[0] - a[2], 3.0 * a[3] - a[1], 2.0 * a[2] / kin.K2, -4.0 * a[3] / kin.K2};
  return kin.prefactor / (xB * kin.y * kin.y * kin.y * t) * tostrel::averageOverPropagators(kin, n);
}

// The periodic trapezoid rule, exponentially convergent for this smooth periodic integrand.
template <class F>
double trapezoidAverage(const F& f) {
  constexpr int kNodes = 16384;
  double sum = 0.0;
  for (int i = 0; i < kNodes; ++i) sum += f(2.0 * kPi * i / kNodes);
  return sum / kNodes;
}

struct Point {
  double Q2, xB, t;
};
const Point kPoints[] = {{1.2, 0.12, -0.8}, {1.5, 0.2, -0.15}, {2.0, 0.25, -0.35},
                         {2.5, 0.36, -0.25}, {3.0, 0.45, -0.6}, {4.0, 0.48, -0.95}};

std::string where(const Point& p) {
  return "Q2 " + std::to_string(p.Q2) + " xB " + std::to_string(p.xB) + " t " + std::to_string(p.t);
}

}  // namespace

// Section 3(a), azimuthal averages: DVCS and INT (BH is tested elsewhere).
TEST(BmjHarmonics, ReferenceAveragesWithCffsFedDirectly) {
  const double dvcs[6] = {1.159407e-02, 8.374327e-02, 1.219107e-02, 5.797159e-03, 8.622968e-04, 1.361083e-04};
  const double interference[6] = {2.143844e-02, -1.101981e-02, -3.232038e-03,
                                   -6.817026e-05, -2.258286e-04, -7.045547e-05};
  for (int i = 0; i < 6; ++i) {
    const Point& p = kPoints[i];
    const Pieces x(p.xB, p.Q2, p.t, inputs(i));
    EXPECT_NEAR(x.dvcs(), dvcs[i], kSevenDigits * dvcs[i]) << where(p);
    const double closed = closedFormAverage(p.xB, p.Q2, p.t, inputs(i));
    EXPECT_NEAR(closed, interference[i], kSevenDigits * std::abs(interference[i])) << where(p);
    // The closed form against quadrature of the fixed-azimuth values; the
    // scale is <|INT|> (at Q2 = 2.5 the average is a 1 % remainder).
    const double quadrature = trapezoidAverage([&](double phi) { return x.interference(phi); });
    const double magnitude = trapezoidAverage([&](double phi) { return std::abs(x.interference(phi)); });
    EXPECT_NEAR(closed, quadrature, 1e-13 * magnitude) << where(p);
    // The helicity-odd part averages to zero.
    const double oddMagnitude = trapezoidAverage([&](double phi) { return std::abs(x.helicityOdd(phi)); });
    EXPECT_NEAR(trapezoidAverage([&](double phi) { return x.helicityOdd(phi); }), 0.0, 1e-14 * oddMagnitude) << where(p);
  }
}

// Section 3(a) at fixed Trento azimuth: INT unpolarised and 1/2(sigma+ - sigma-).
TEST(BmjHarmonics, ReferenceValuesAtFixedAzimuthWithCffsFedDirectly) {
  const double phis[5] = {0.0, 0.5, kPi / 2, 2.5, kPi};
  const double interference[6][5] = {
      {3.842701e-02, 3.383636e-02, 1.831294e-02, 1.277487e-02, 1.185744e-02},
      {3.436164e-02, 1.109925e-02, -2.161894e-02, -2.296877e-02, -2.272412e-02},
      {-6.174332e-03, -4.259211e-03, -2.840949e-03, -2.389343e-03, -2.299172e-03},
      {8.823093e-03, 6.101992e-03, -2.088687e-03, -3.967424e-03, -4.170043e-03},
      {1.356086e-03, 5.325320e-04, -6.046244e-04, -6.217557e-04, -6.061006e-04},
      {4.977206e-04, -7.470523e-06, -1.497342e-04, -1.310105e-04, -1.256094e-04}};
  const double odd[6][3] = {{5.703601e-03, 3.951231e-03, 1.249060e-03}, {4.726676e-01, 2.598891e-01, 8.106189e-02},
                            {1.150672e-01, 3.155675e-02, 8.721876e-03}, {1.498653e-02, 1.461511e-02, 5.470986e-03},
                            {3.140795e-03, 1.691746e-03, 5.193624e-04}, {1.560759e-03, 4.317922e-04, 1.230715e-04}};
  for (int i = 0; i < 6; ++i) {
    const Point& p = kPoints[i];
    const Pieces x(p.xB, p.Q2, p.t, inputs(i));
    for (int k = 0; k < 5; ++k) {
      const std::string w = where(p) + " phi " + std::to_string(phis[k]);
      EXPECT_NEAR(x.interference(phis[k]), interference[i][k], kSevenDigits * std::abs(interference[i][k])) << w;
      const double expectedOdd = k == 0 || k == 4 ? 0.0 : odd[i][k - 1];
      EXPECT_NEAR(x.helicityOdd(phis[k]), expectedOdd,
                  std::max(kSevenDigits * expectedOdd, 1e-15 * std::abs(interference[i][k])))
          << w;
    }
  }
}

// The model's path (++ set alone) is the general function's with zero 0+ and -+ sets.
TEST(BmjHarmonics, ConservingPathIsTheGeneralOneWithoutFlips) {
  for (int i = 0; i < 6; ++i) {
    const Point& p = kPoints[i];
    const Pieces x(p.xB, p.Q2, p.t, inputs(i));
    const tostrel::ExactHarmonics h = tostrel::exactHarmonics(x.kin, x.ff, {inputs(i), {}, {}});
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(h.a[n], x.a[n], 1e-15 * std::abs(x.a[0]) + 1e-15 * std::abs(x.a[1])) << n;
    for (int n = 0; n < 2; ++n) EXPECT_NEAR(h.b[n], x.b[n], 1e-15 * std::abs(x.b[0])) << n;
    EXPECT_NEAR(h.d[0], x.d0, 1e-15 * x.d0);
    EXPECT_EQ(h.d[1], 0.0);
    EXPECT_EQ(h.d[2], 0.0);
    EXPECT_EQ(h.e1, 0.0);
    // Over K: a_1 and a_3 divided by K.
    const std::array<double, 4> overK = tostrel::conservingInterferenceCosines(x.kin, x.ff, inputs(i), true);
    EXPECT_NEAR(overK[1] * x.kin.K, x.a[1], 1e-15 * std::abs(x.a[1])) << where(p);
    EXPECT_NEAR(overK[3] * x.kin.K, x.a[3], 1e-14 * std::abs(x.a[3])) << where(p);
    EXPECT_EQ(overK[0], x.a[0]);
    EXPECT_EQ(overK[2], x.a[2]);
  }
}

// C^VCS(F, G*) is Hermitian; C^VCS(F, F*) is real.
TEST(BmjHarmonics, VcsBilinearIsHermitian) {
  const BmkKinematics kin = tostrel::makeBmkKinematics(kE, 0.3, 2.0, -0.4);
  const ComptonFormFactors g{{0.3, -1.0}, {2.0, 0.5}, {-0.7, 0.2}, {4.0, -1.5}};
  const std::complex<double> fg = tostrel::vcsBilinear(kin, kTestCffs, g);
  const std::complex<double> gf = tostrel::vcsBilinear(kin, g, kTestCffs);
  EXPECT_NEAR(fg.real(), gf.real(), 1e-14 * std::abs(fg));
  EXPECT_NEAR(fg.imag(), -gf.imag(), 1e-14 * std::abs(fg));
  EXPECT_NEAR(tostrel::vcsBilinear(kin, g, g).imag(), 0.0, 1e-15 * std::abs(tostrel::vcsBilinear(kin, g, g)));
}

// In the prescription R1_xi the numerator coefficients vanish like K^n at
// t_min: a_2/K^2 and (a_3/K)/K^2 tend to constants (the model divides by K^2).
TEST(BmjHarmonics, HarmonicsVanishLikePowersOfK) {
  const double xB = 0.3, Q2 = 2.0;
  const double tMin = tostrel::tMinimum(xB, Q2);
  double previous2 = 0.0, previous3 = 0.0;
  for (double gap : {1e-3, 1e-4, 1e-5, 1e-6}) {
    const BmkKinematics kin = tostrel::makeBmkKinematics(kE, xB, Q2, tMin - gap);
    const auto ff = tostrel::protonFormFactors(-(tMin - gap));
    const std::array<double, 4> a = tostrel::conservingInterferenceCosines(kin, ff, kTestCffs, true);
    const double r2 = a[2] / kin.K2, r3 = a[3] / kin.K2;
    if (gap < 1e-3) {
      // Each step moves the ratio by O(gap) relative.
      EXPECT_NEAR(r2 / previous2, 1.0, 200.0 * gap) << gap;
      EXPECT_NEAR(r3 / previous3, 1.0, 200.0 * gap) << gap;
    }
    EXPECT_TRUE(std::isfinite(a[1]) && std::isfinite(r2) && std::isfinite(r3));
    previous2 = r2;
    previous3 = r3;
  }
}

// Section 5.2: xB = 0.36, t = -0.25, y = 0.55, the test CFFs; BMJ over BMK for
// a_0 (= c_0^I), a_1 (the cos phi_T term, -c_1^I), b_1 (s_1^I) and d_0
// (c_0^DVCS), and the harmonics BMK has not, relative to n = 1.
TEST(BmjHarmonics, LargeQ2LimitTowardsThe2002Harmonics) {
  struct Case {
    double Q2, a0, a1, b1, d0, a2OverA1, a3OverA1, b2OverB1;
  };
  const Case cases[] = {
      {2, 0.58574, 0.61152, 0.78469, 0.86697, 2.2e-2, -9.6e-4, -8.4e-3},
      {5, 0.37510, 0.80965, 0.90422, 0.94006, 5.3e-3, -1.3e-4, -2.1e-3},
      {20, 1.02980, 0.94667, 0.97463, 0.98400, 6.3e-4, -7.6e-6, -2.5e-4},
      {100, 1.00234, 0.98899, 0.99485, 0.99674, 5.6e-5, -3.0e-7, -2.2e-5},
      {1000, 1.00018, 0.99889, 0.99948, 0.99967, 1.8e-6, -2.9e-9, -7.0e-7},
      {1e4, 1.00002, 0.99989, 0.99995, 0.99997, 5.6e-8, -2.9e-11, -2.2e-8},
  };
  const double xB = 0.36, t = -0.25, y = 0.55;
  for (const auto& c : cases) {
    const double beamEnergy = c.Q2 / (2.0 * tostrel::kProtonMass * xB * y);
    const BmkKinematics kin = tostrel::makeBmkKinematics(beamEnergy, xB, c.Q2, t);
    const auto ff = tostrel::protonFormFactors(-t);
    const std::array<double, 4> a = tostrel::conservingInterferenceCosines(kin, ff, kTestCffs);
    const std::array<double, 2> b = tostrel::conservingInterferenceSines(kin, ff, kTestCffs);
    const tostrel::InterferenceHarmonics old =
        tostrel::interferenceHarmonics(xB, kin.y, c.Q2, t, kin.K, ff.F1, ff.F2, kTestCffs, 1.0);
    const std::string w = "Q2 " + std::to_string(c.Q2);
    // Five printed digits: half a unit of the fifth decimal.
    EXPECT_NEAR(a[0] / old.c0, c.a0, 5e-6) << w;
    EXPECT_NEAR(a[1] / -old.c1, c.a1, 5e-6) << w;
    EXPECT_NEAR(b[0] / old.s1, c.b1, 5e-6) << w;
    EXPECT_NEAR(tostrel::conservingDvcs(kin, kTestCffs) / tostrel::dvcsHarmonic0(xB, kin.y, t, kTestCffs), c.d0, 5e-6)
        << w;
    // Two printed digits.
    EXPECT_NEAR(a[2] / a[1], c.a2OverA1, 0.03 * std::abs(c.a2OverA1)) << w;
    EXPECT_NEAR(a[3] / a[1], c.a3OverA1, 0.03 * std::abs(c.a3OverA1)) << w;
    EXPECT_NEAR(b[1] / b[0], c.b2OverB1, 0.03 * std::abs(c.b2OverB1)) << w;
  }
}

// Section 5.3: Q^2 = 1, xB = 0.15, the GPD model with the D-term. The DVCS
// ratio to BMK with the same CFFs (at xB/(2 - xB)) stays flat and finite up
// to t -> -Q^2; with each model at its own xi it grows, because the new xi is
// smaller; the sin(phi) harmonic goes to zero roughly like 1 + t/Q^2.
TEST(BmjHarmonics, RatiosAlongMinusTOverQ2) {
  struct Case {
    double ratio, dvcsSame, dvcsOwn, b1Same, b1Own, xiRatio;
  };
  const Case cases[] = {
      {0.05, 0.9442, 0.9785, 0.9038, 0.9209, 0.9790}, {0.10, 0.9450, 1.0128, 0.8637, 0.8961, 0.9578},
      {0.20, 0.9467, 1.0786, 0.7817, 0.8389, 0.9148}, {0.50, 0.9505, 1.2371, 0.5181, 0.6040, 0.7817},
      {0.80, 0.9520, 1.3111, 0.2188, 0.2736, 0.6416}, {0.90, 0.9520, 1.3170, 0.1081, 0.1439, 0.5933},
      {0.95, 0.9520, 1.3172, 0.0502, 0.0758, 0.5688}, {0.99, 0.9519, 1.3162, 0.0025, 0.0199, 0.5491},
  };
  const double Q2 = 1.0, xB = 0.15;
  for (const auto& c : cases) {
    const double t = -c.ratio * Q2;
    const BmkKinematics kin = tostrel::makeBmkKinematics(kE, xB, Q2, t);
    const auto ff = tostrel::protonFormFactors(-t);
    const ComptonFormFactors same = tostrel::evaluateCffs(tostrel::skewness(xB), t, Q2, true, GpdSet::gk2009);
    const ComptonFormFactors own = tostrel::evaluateCffs(tostrel::exactSkewness(xB, t, Q2), t, Q2, true, GpdSet::gk2009);
    const double oldDvcs = tostrel::dvcsHarmonic0(xB, kin.y, t, same);
    const double oldB1 = tostrel::interferenceHarmonics(xB, kin.y, Q2, t, kin.K, ff.F1, ff.F2, same, 1.0).s1;
    const std::string w = "-t/Q2 " + std::to_string(c.ratio);
    // Four printed digits.
    EXPECT_NEAR(tostrel::conservingDvcs(kin, same) / oldDvcs, c.dvcsSame, 5e-5) << w;
    EXPECT_NEAR(tostrel::conservingDvcs(kin, own) / oldDvcs, c.dvcsOwn, 5e-5) << w;
    EXPECT_NEAR(tostrel::conservingInterferenceSines(kin, ff, same)[0] / oldB1, c.b1Same, 5e-5) << w;
    EXPECT_NEAR(tostrel::conservingInterferenceSines(kin, ff, own)[0] / oldB1, c.b1Own, 5e-5) << w;
    EXPECT_NEAR(tostrel::exactSkewness(xB, t, Q2) / tostrel::skewness(xB), c.xiRatio, 5e-5) << w;
  }
}

// The CFFs at the new xi (section 3(b) of the sheet): the GPDs on the line, the
// dispersion pole and Re Etilde = G_P/(2 xi) all at xi = exactSkewness; the
// D-term depends on t alone.
TEST(BmjHarmonics, FormFactorsAtTheExactSkewness) {
  struct Case {
    double Q2, xB, t, xi, delta, reH, imH, reE, imE, reHt, imHt, reEt, reHNoD, reENoD;
  };
  const Case cases[] = {
      {1.20, 0.120, -0.800, 0.04444444, -1.006874, -2.928306, 3.434851, -0.09080419, 0.7917107, 0.7091924, 1.789632,
       19.7742, -1.921432, -1.097678},
      {1.50, 0.200, -0.150, 0.1067416, -3.408623, -3.648352, 10.60752, 2.618496, 3.422883, 3.351044, 2.880856,
       94.47236, -0.2397292, -0.7901275},
      {2.00, 0.250, -0.350, 0.1336996, -2.205074, -2.875911, 5.490501, 1.70334, 1.903039, 2.048595, 1.967983,
       25.43419, -0.6708371, -0.5017345},
      {2.50, 0.360, -0.250, 0.213217, -2.718152, -2.233934, 4.584134, 2.799355, 1.642056, 2.152223, 1.503342,
       25.3532, 0.4842179, 0.08120284},
      {3.00, 0.450, -0.600, 0.2773973, -1.388387, -1.340722, 2.005676, 1.428445, 0.7268975, 1.127795, 0.8695118,
       5.266824, 0.04766508, 0.0400575},
      {4.00, 0.480, -0.950, 0.3008535, -0.8091801, -0.9220259, 1.119642, 0.7994257, 0.4109254, 0.6785759, 0.616856,
       2.113189, -0.1128458, -0.009754364},
  };
  for (const auto& c : cases) {
    const double xi = tostrel::exactSkewness(c.xB, c.t, c.Q2);
    const std::string w = "Q2 " + std::to_string(c.Q2);
    EXPECT_NEAR(xi, c.xi, 5e-7 * c.xi) << w;
    const double delta = tostrel::dTermSubtraction(c.t);
    EXPECT_NEAR(delta, c.delta, kSevenDigits * std::abs(c.delta)) << w;
    const ComptonFormFactors f = tostrel::evaluateCffs(xi, c.t, c.Q2, true, GpdSet::gk2009);
    const ComptonFormFactors g = tostrel::evaluateCffs(xi, c.t, c.Q2, false, GpdSet::gk2009);
    // Printed to 7 significant digits (6 for Re Etilde).
    auto near = [&](double got, double want, const char* what, double digits = kSevenDigits) {
      EXPECT_NEAR(got, want, digits * std::abs(want)) << w << " " << what;
    };
    near(f.H.real(), c.reH, "Re H");
    near(f.H.imag(), c.imH, "Im H");
    near(f.E.real(), c.reE, "Re E");
    near(f.E.imag(), c.imE, "Im E");
    near(f.Ht.real(), c.reHt, "Re Ht");
    near(f.Ht.imag(), c.imHt, "Im Ht");
    near(f.Et.real(), c.reEt, "Re Et", 1e-5);
    EXPECT_EQ(f.Et.imag(), 0.0) << w;
    near(g.H.real(), c.reHNoD, "Re H without D-term");
    near(g.E.real(), c.reENoD, "Re E without D-term");
    // The D-term alone moves Re H and Re E, by +-Delta(t) whatever xi.
    EXPECT_NEAR(f.H.real() - g.H.real(), delta, 1e-14) << w;
    EXPECT_NEAR(f.E.real() - g.E.real(), -delta, 1e-14) << w;
    EXPECT_EQ(f.H.imag(), g.H.imag()) << w;
    EXPECT_EQ(f.Et, g.Et) << w;
    EXPECT_EQ(f.Et.real(), tostrel::pionPoleEt(xi, c.t, GpdSet::gk2009)) << w;
  }
}
