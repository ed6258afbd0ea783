// The exact-kinematics model (the default formulas) with the gk2009 CFFs
// through the public object: the reference values of docs/physics.md
// section 3(b), positivity and the
// Cauchy-Schwarz bound over the generator's region, parity, the sign of the
// beam-helicity difference, the large-Q^2 limit towards the 2002 formulas,
// and the effect of the D-term.
#include "TOstrel.h"

#include "GeneratorRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kProtonMass = 0.938272;  // [GeV], as the model's
constexpr int kBh = 0, kDvcs = 1, kInt = 2, kTotal = 3;
// Values of the formula sheet are printed to 7 significant digits.
constexpr double kSevenDigits = 1e-6;
// The full model with its CFF tables against the same values: the tables are
// good to 1e-5 of each form factor (CffTables.h), and so, at these points, is
// every component.
constexpr double kWithTables = 1e-5;

using Sigma = std::array<double, 4>;

Sigma average(TOstrel& model, double xB, double Q2, double t) {
  Sigma s{};
  model.Kin(xB, Q2, t);
  model.GetSigma(0.0, 0, s.data());
  return s;
}

Sigma atPhi(TOstrel& model, double phi, double lambda) {
  Sigma s{};
  model.SigmaAtPhi(phi, lambda, s.data());
  return s;
}

std::string where(double Q2, double xB, double t) {
  return "Q2 " + std::to_string(Q2) + " xB " + std::to_string(xB) + " t " + std::to_string(t);
}

// The values of the formula sheet are those of the gk2009 parameter set.
TOstrelOptions gk2009() {
  TOstrelOptions o;
  o.cffModel = TOstrelCffModel::kGk2009;
  return o;
}

TOstrelOptions directCffs() {
  TOstrelOptions o = gk2009();
  o.cffTables = false;
  return o;
}

// Section 3(b): azimuthal averages [nb/GeV^4].
struct AverageReference {
  double Q2, xB, t, bh, dvcs, interference, total;
};
const AverageReference kAverages[] = {
    {1.20, 0.120, -0.800, 7.295205e-02, 1.974001e-02, 3.379018e-02, 1.264822e-01},
    {1.50, 0.200, -0.150, 8.963340e-01, 9.868544e-02, -2.997865e-02, 9.650408e-01},
    {2.00, 0.250, -0.350, 2.494337e-01, 1.620088e-02, -6.344615e-03, 2.592900e-01},
    {2.50, 0.360, -0.250, 4.431622e-02, 7.412876e-03, -4.533011e-03, 4.719608e-02},
    {3.00, 0.450, -0.600, 6.727035e-03, 1.291123e-03, -8.261678e-04, 7.191990e-03},
    {4.00, 0.480, -0.950, 5.124109e-03, 2.211401e-04, -1.642071e-04, 5.181042e-03},
};

void expectAverages(TOstrel& model, double tolerance, const std::string& label) {
  for (const auto& r : kAverages) {
    const Sigma s = average(model, r.xB, r.Q2, r.t);
    const std::string w = where(r.Q2, r.xB, r.t) + label;
    EXPECT_NEAR(s[kBh], r.bh, kSevenDigits * r.bh) << w;
    EXPECT_NEAR(s[kDvcs], r.dvcs, tolerance * r.dvcs) << w;
    EXPECT_NEAR(s[kInt], r.interference, tolerance * std::abs(r.interference)) << w;
    EXPECT_NEAR(s[kTotal], r.total, tolerance * r.total) << w;
    EXPECT_EQ(s[kTotal], s[kBh] + s[kDvcs] + s[kInt]) << w;
  }
}

TEST(ExactModel, ReferenceAveragesWithDirectFormFactors) {
  TOstrel model(5.75, directCffs());
  expectAverages(model, kSevenDigits, " direct CFFs");
}

TEST(ExactModel, ReferenceAveragesOfTheDefaultModel) {
  TOstrel model(5.75, gk2009());
  expectAverages(model, kWithTables, " default (tables)");
}

// Section 3(b) at fixed Trento azimuth: BH, DVCS and INT unpolarised, and
// 1/2(sigma+ - sigma-).
struct AzimuthReference {
  double Q2, xB, t, phi, bh, dvcs, interference, helicityHalfDifference;
};
const AzimuthReference kAzimuths[] = {
    {1.20, 0.120, -0.800, 0.0, 1.893081e-01, 1.974001e-02, 6.013561e-02, 0},
    {1.20, 0.120, -0.800, 0.5, 1.501628e-01, 1.974001e-02, 5.304082e-02, 6.911451e-03},
    {1.20, 0.120, -0.800, kPi / 2, 4.759384e-02, 1.974001e-02, 2.896396e-02, 4.818440e-03},
    {1.20, 0.120, -0.800, 2.5, 2.415981e-02, 1.974001e-02, 2.031494e-02, 1.531844e-03},
    {1.20, 0.120, -0.800, kPi, 2.101623e-02, 1.974001e-02, 1.887586e-02, 0},
    {1.50, 0.200, -0.150, 0.0, 2.952406e+00, 9.868544e-02, -2.315847e-01, 0},
    {1.50, 0.200, -0.150, 0.5, 2.024454e+00, 9.868544e-02, -1.330732e-01, 4.884782e-01},
    {1.50, 0.200, -0.150, kPi / 2, 4.644356e-01, 9.868544e-02, 1.511212e-02, 2.685860e-01},
    {1.50, 0.200, -0.150, 2.5, 2.041184e-01, 9.868544e-02, 2.900941e-02, 8.377556e-02},
    {1.50, 0.200, -0.150, kPi, 1.705296e-01, 9.868544e-02, 2.974794e-02, 0},
    {2.00, 0.250, -0.350, 0.0, 1.546194e+00, 1.620088e-02, -8.700846e-02, 0},
    {2.00, 0.250, -0.350, 0.5, 5.229370e-01, 1.620088e-02, -2.029165e-02, 1.205032e-01},
    {2.00, 0.250, -0.350, kPi / 2, 6.149152e-02, 1.620088e-02, 5.410968e-03, 3.304796e-02},
    {2.00, 0.250, -0.350, 2.5, 2.538154e-02, 1.620088e-02, 5.257327e-03, 9.134123e-03},
    {2.00, 0.250, -0.350, kPi, 2.127140e-02, 1.620088e-02, 5.049790e-03, 0},
    {2.50, 0.360, -0.250, 0.0, 9.804295e-02, 7.412876e-03, -9.985579e-03, 0},
    {2.50, 0.360, -0.250, 0.5, 8.315766e-02, 7.412876e-03, -8.406064e-03, 1.538767e-02},
    {2.50, 0.360, -0.250, kPi / 2, 3.368440e-02, 7.412876e-03, -3.387393e-03, 1.500628e-02},
    {2.50, 0.360, -0.250, 2.5, 1.794423e-02, 7.412876e-03, -1.978478e-03, 5.617404e-03},
    {2.50, 0.360, -0.250, kPi, 1.554188e-02, 7.412876e-03, -1.783946e-03, 0},
    {3.00, 0.450, -0.600, 0.0, 2.207669e-02, 1.291123e-03, -2.082105e-03, 0},
    {3.00, 0.450, -0.600, 0.5, 1.514745e-02, 1.291123e-03, -1.513731e-03, 3.262093e-03},
    {3.00, 0.450, -0.600, kPi / 2, 3.461937e-03, 1.291123e-03, -5.617556e-04, 1.756924e-03},
    {3.00, 0.450, -0.600, 2.5, 1.610278e-03, 1.291123e-03, -4.064009e-04, 5.393288e-04},
    {3.00, 0.450, -0.600, kPi, 1.381100e-03, 1.291123e-03, -3.856232e-04, 0},
    {4.00, 0.480, -0.950, 0.0, 3.389909e-02, 2.211401e-04, -9.031371e-04, 0},
    {4.00, 0.480, -0.950, 0.5, 1.017078e-02, 2.211401e-04, -2.904561e-04, 1.613542e-03},
    {4.00, 0.480, -0.950, kPi / 2, 1.241516e-03, 2.211401e-04, -6.533239e-05, 4.463061e-04},
    {4.00, 0.480, -0.950, 2.5, 5.614291e-04, 2.211401e-04, -4.876884e-05, 1.271857e-04},
    {4.00, 0.480, -0.950, kPi, 4.833874e-04, 2.211401e-04, -4.660355e-05, 0},
};

void expectAzimuths(TOstrel& model, double tolerance, const std::string& label) {
  for (const auto& r : kAzimuths) {
    model.Kin(r.xB, r.Q2, r.t);
    const Sigma s = atPhi(model, r.phi, 0.0);
    const Sigma plus = atPhi(model, r.phi, 1.0);
    const Sigma minus = atPhi(model, r.phi, -1.0);
    const std::string w = where(r.Q2, r.xB, r.t) + " phi " + std::to_string(r.phi) + label;
    EXPECT_NEAR(s[kBh], r.bh, kSevenDigits * r.bh) << w;
    EXPECT_NEAR(s[kDvcs], r.dvcs, tolerance * r.dvcs) << w;
    EXPECT_NEAR(s[kInt], r.interference, tolerance * std::abs(r.interference)) << w;
    EXPECT_EQ(s[kTotal], s[kBh] + s[kDvcs] + s[kInt]) << w;
    // At 0 and pi the odd part is sin(phi) ~ 1e-16 times its size at 90 degrees.
    const double half = 0.5 * (plus[kTotal] - minus[kTotal]);
    EXPECT_NEAR(half, r.helicityHalfDifference,
                std::max(tolerance * r.helicityHalfDifference, 1e-15 * std::abs(s[kInt]) + 1e-18))
        << w;
    // DVCS squared depends neither on the azimuth nor on the helicity.
    EXPECT_EQ(plus[kDvcs], s[kDvcs]) << w;
    EXPECT_EQ(minus[kDvcs], s[kDvcs]) << w;
  }
}

TEST(ExactModel, ReferenceValuesAtFixedAzimuthWithDirectFormFactors) {
  TOstrel model(5.75, directCffs());
  expectAzimuths(model, kSevenDigits, " direct CFFs");
}

TEST(ExactModel, ReferenceValuesAtFixedAzimuthOfTheDefaultModel) {
  TOstrel model(5.75, gk2009());
  expectAzimuths(model, kWithTables, " default (tables)");
}

// The scan of section 5.1 over the generator's region, edges included: 13
// values of Q^2, 12 of xB and 12 of t, 64 azimuths, three beam helicities.
// The cross-section is the square of an amplitude at fixed helicity: never
// negative, and |INT| <= 2 sqrt(BH DVCS) (Cauchy-Schwarz), which a wrong
// coefficient usually breaks somewhere. The sheet's extremes are reproduced
// to the tables' accuracy. With it, section 5.4: the helicity difference
// 1/2(sigma+ - sigma-) is positive on (0, pi), zero at 0 and pi, and odd.
TEST(ExactModel, PositiveAndBoundedOverTheRegion) {
  constexpr int kQ2Values = 13, kXValues = 12, kTValues = 12, kPhiValues = 64;
  TOstrel model(5.75, gk2009());
  int negatives = 0, aboveBound = 0, wrongSign = 0, notOdd = 0, points = 0;
  double minRatio[3] = {1e300, 1e300, 1e300};  // total/(BH + DVCS) for lambda = -1, 0, +1
  double minRatioPhi[3] = {0, 0, 0};
  double minRatioQ2[3] = {0, 0, 0};
  double maxBound = 0.0;  // |INT|/(2 sqrt(BH DVCS)), lambda = +-1
  for (int i = 0; i < kQ2Values; ++i)
    for (int j = 0; j < kXValues; ++j)
      for (int k = 0; k < kTValues; ++k) {
        const auto p = region::at(double(i) / (kQ2Values - 1), double(j) / (kXValues - 1), double(k) / (kTValues - 1));
        model.Kin(p.xB, p.Q2, p.t);
        ++points;
        // The size of the helicity difference at the point, for the rounding at 0 and pi.
        double oddScale = 0.0;
        for (int n = 1; n < kPhiValues / 2; ++n) {
          const double phi = 2.0 * kPi * n / kPhiValues;
          oddScale = std::max(oddScale, std::abs(atPhi(model, phi, 1.0)[kInt] - atPhi(model, phi, 0.0)[kInt]));
        }
        for (int n = 0; n < kPhiValues; ++n) {
          const double phi = 2.0 * kPi * n / kPhiValues;
          Sigma s[3];
          for (int l = 0; l < 3; ++l) {
            s[l] = atPhi(model, phi, l - 1.0);
            const double ratio = s[l][kTotal] / (s[l][kBh] + s[l][kDvcs]);
            if (s[l][kTotal] < 0.0 && ++negatives <= 5)
              ADD_FAILURE() << where(p.Q2, p.xB, p.t) << " phi " << phi << " lambda " << l - 1 << ": " << s[l][kTotal];
            if (ratio < minRatio[l]) {
              minRatio[l] = ratio;
              minRatioPhi[l] = phi;
              minRatioQ2[l] = p.Q2;
            }
            if (l != 1) {
              const double bound = std::abs(s[l][kInt]) / (2.0 * std::sqrt(s[l][kBh] * s[l][kDvcs]));
              maxBound = std::max(maxBound, bound);
              if (bound > 1.0 && ++aboveBound <= 5) ADD_FAILURE() << where(p.Q2, p.xB, p.t) << " phi " << phi;
            }
          }
          const double half = 0.5 * (s[2][kTotal] - s[0][kTotal]);
          if (n > 0 && n < kPhiValues / 2 && !(half > 0.0) && ++wrongSign <= 5)
            ADD_FAILURE() << where(p.Q2, p.xB, p.t) << " phi " << phi << ": half difference " << half;
          if ((n == 0 || n == kPhiValues / 2) && std::abs(half) > 1e-15 * oddScale && ++notOdd <= 5)
            ADD_FAILURE() << where(p.Q2, p.xB, p.t) << " phi " << phi << ": half difference " << half;
          if (n > 0 && n < kPhiValues / 2) {
            // Odd in phi: the mirror point gives minus the difference.
            const double mirror = 0.5 * (atPhi(model, 2.0 * kPi - phi, 1.0)[kTotal] - atPhi(model, 2.0 * kPi - phi, -1.0)[kTotal]);
            // Rounding of 2 pi - phi and of the difference of two totals.
            if (std::abs(mirror + half) > 1e-12 * oddScale + 1e-14 * s[1][kTotal] && ++notOdd <= 5)
              ADD_FAILURE() << where(p.Q2, p.xB, p.t) << " phi " << phi << ": " << half << " and " << mirror;
          }
        }
      }
  EXPECT_EQ(points, 1872);
  EXPECT_EQ(negatives, 0);
  EXPECT_EQ(aboveBound, 0);
  EXPECT_EQ(wrongSign, 0);
  EXPECT_EQ(notOdd, 0);
  // The sheet: 0.474506 for lambda = -1 at Q^2 = 1.5, phi = 1.3744 (and for
  // +1 at 2 pi - 1.3744), 0.782369 for lambda = 0 at phi = pi, and a largest
  // Cauchy-Schwarz ratio of 0.906035.
  // Printed to 6 decimals; the tables move them by about 1e-6.
  constexpr double kExtremeTolerance = 2e-5;
  EXPECT_NEAR(minRatio[0], 0.474506, kExtremeTolerance);
  EXPECT_NEAR(minRatio[2], 0.474506, kExtremeTolerance);
  EXPECT_NEAR(minRatio[1], 0.782369, kExtremeTolerance);
  EXPECT_NEAR(minRatioPhi[0], 1.3744, 1e-4);
  EXPECT_NEAR(minRatioPhi[2], 2.0 * kPi - 1.3744, 1e-4);
  EXPECT_NEAR(minRatioPhi[1], kPi, 1e-12);
  EXPECT_NEAR(minRatioQ2[0], 1.5, 1e-12);
  EXPECT_NEAR(maxBound, 0.906035, kExtremeTolerance);
}

// Parity: sigma(phi, lambda) = sigma(2 pi - phi, -lambda), the unpolarised
// part even; 2 pi - phi is rounded, and the collinear peak amplifies that.
TEST(ExactModel, Parity) {
  TOstrel model(5.75, gk2009());
  for (const auto& p : {region::at(0.5, 0.5, 0.5), region::at(0.1, 0.9, 0.2), region::at(0.9, 0.1, 0.95),
                        region::at(0.0, 0.0, 0.0), region::at(1.0, 1.0, 1.0)}) {
    model.Kin(p.xB, p.Q2, p.t);
    for (double phi : {0.1, 1.0, 2.0, 3.0, 4.0})
      for (double lambda : {-1.0, -0.3, 0.0, 1.0}) {
        const double a = atPhi(model, phi, lambda)[kTotal];
        const double b = atPhi(model, 2.0 * kPi - phi, -lambda)[kTotal];
        EXPECT_NEAR(a, b, 1e-12 * a) << where(p.Q2, p.xB, p.t) << " phi " << phi << " lambda " << lambda;
      }
  }
}

// Section 5.2: at xB = 0.36, t = -0.25, y = 0.55 (beam energy from Q^2), the
// averaged DVCS, interference and total of the full models (both with the
// D-term, directly evaluated CFFs, each at its own xi) tend to the 2002
// values like 1/Q^2.
TEST(ExactModel, LargeQ2LimitTowardsThe2002Formulas) {
  struct Case {
    double Q2, dvcs, interference, total;  // exact / 2002
  };
  const Case cases[] = {{2.0, 0.93156, 0.59277, 1.087349},
                        {10.0, 0.98449, 0.90175, 1.004016},
                        {100.0, 0.99889, 0.98864, 1.000036},
                        {1000.0, 0.99999, 0.99820, 1.000000}};
  const double xB = 0.36, t = -0.25, y = 0.55;
  for (const auto& c : cases) {
    const double beamEnergy = c.Q2 / (2.0 * kProtonMass * xB * y);
    TOstrelOptions exact = directCffs();
    TOstrelOptions old = exact;
    old.formulas = TOstrelFormulas::kBmk2002;
    TOstrel a(beamEnergy, exact), b(beamEnergy, old);
    const Sigma sa = average(a, xB, c.Q2, t), sb = average(b, xB, c.Q2, t);
    const std::string w = "Q2 " + std::to_string(c.Q2);
    // The sheet's 5 and 6 digits, half a unit of the last.
    EXPECT_NEAR(sa[kDvcs] / sb[kDvcs], c.dvcs, 5e-6) << w;
    EXPECT_NEAR(sa[kInt] / sb[kInt], c.interference, 5e-6) << w;
    EXPECT_NEAR(sa[kTotal] / sb[kTotal], c.total, 5e-7) << w;
    EXPECT_EQ(sa[kBh], sb[kBh]) << w;
  }
}

// The D-term's effect on the unpolarised interference at xB = 0.343,
// Q^2 = 1.82, t = -0.172 (the comment on TOstrelOptions::dTerm): it changes
// its sign near phi = 0, where the interference is largest, not near phi = pi.
TEST(ExactModel, DTermChangesTheInterferenceSignNearPhiZero) {
  for (TOstrelFormulas formulas : {TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002}) {
    TOstrelOptions with = directCffs(), without = directCffs();
    with.formulas = without.formulas = formulas;
    without.dTerm = false;
    TOstrel a(5.75, with), b(5.75, without);
    a.Kin(0.343, 1.82, -0.172);
    b.Kin(0.343, 1.82, -0.172);
    const double forward = 7.5 * kPi / 180.0, backward = 172.5 * kPi / 180.0;
    const std::string w = formulasName(formulas);
    EXPECT_LT(atPhi(a, forward, 0.0)[kInt], 0.0) << w;
    EXPECT_GT(atPhi(b, forward, 0.0)[kInt], 0.0) << w;
    EXPECT_LT(atPhi(a, backward, 0.0)[kInt], 0.0) << w;
    EXPECT_LT(atPhi(b, backward, 0.0)[kInt], 0.0) << w;
    if (formulas == TOstrelFormulas::kBmk2002) {
      // The values quoted on TOstrelOptions::dTerm, pb/GeV^4 to the printed 0.1.
      EXPECT_NEAR(1e3 * atPhi(a, forward, 0.0)[kInt], -41.0, 0.05);
      EXPECT_NEAR(1e3 * atPhi(b, forward, 0.0)[kInt], 26.1, 0.05);
    }
  }
}

// The exact formulas stay finite up to the corner 1 + t/Q^2 -> 0 (there are no
// kinematic poles at t = -Q^2 in this prescription), and the average keeps to
// the azimuth there.
TEST(ExactModel, FiniteTowardsTEqualsMinusQ2) {
  TOstrel model(5.75, gk2009());
  for (double ratio : {0.9, 0.99, 0.999, 0.9999}) {
    const double Q2 = 1.0 / ratio;  // t = -1
    const Sigma s = average(model, 0.15, Q2, -1.0);
    for (double v : s) EXPECT_TRUE(std::isfinite(v)) << ratio;
    EXPECT_GT(s[kTotal], 0.0) << ratio;
    for (double phi : {0.0, 1.0, kPi})
      for (double lambda : {-1.0, 1.0}) {
        const Sigma p = atPhi(model, phi, lambda);
        EXPECT_TRUE(std::isfinite(p[kTotal]) && p[kTotal] > 0.0) << ratio << " phi " << phi;
      }
  }
}

// Where the exact skewness is not positive (t <= -2 Q^2, reachable at a
// higher beam energy) the CFFs are undefined: Bethe-Heitler alone, no throw.
TEST(ExactModel, BetheHeitlerAloneWhereTheSkewnessIsNotPositive) {
  TOstrel model(11.0, gk2009());
  TOstrelOptions old = gk2009();
  old.formulas = TOstrelFormulas::kBmk2002;
  TOstrel reference(11.0, old);
  for (double t : {-2.0, -2.5}) {
    const Sigma s = average(model, 0.3, 1.0, t);
    ASSERT_GT(s[kBh], 0.0) << t;
    EXPECT_EQ(s[kDvcs], 0.0) << t;
    EXPECT_EQ(s[kInt], 0.0) << t;
    EXPECT_EQ(s[kBh], average(reference, 0.3, 1.0, t)[kBh]) << t;
    EXPECT_EQ(atPhi(model, 1.0, 1.0)[kInt], 0.0) << t;
  }
}

}  // namespace
