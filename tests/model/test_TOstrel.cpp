// The public model object: reference values of the 2002 formulas, region,
// outputs and arguments (the exact-kinematics model's physics is in
// test_ExactModel.cpp).
#include "TOstrel.h"

#include "CffTables.h"
#include "GeneratorRegion.h"
#include "Km15Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Reference values printed to 10 significant digits (docs/physics.md, Bethe-Heitler):
// half a unit in the last digit is at most 5e-10 relative.
constexpr double kTenDigitTolerance = 1e-8;
// Values of docs/physics.md (DVCS and the interference; the D-term), printed
// to 7 significant digits.
constexpr double kSevenDigitTolerance = 1e-6;
constexpr int kBh = 0, kDvcs = 1, kInt = 2, kTotal = 3;

std::array<double, 4> average(TOstrel& model, double xB, double Q2, double t) {
  std::array<double, 4> s{};
  model.Kin(xB, Q2, t);
  model.GetSigma(0.0, 0, s.data());
  return s;
}

std::array<double, 4> atPhi(TOstrel& model, double phi) {
  std::array<double, 4> s{};
  model.SigmaAtPhi(phi, 0.0, s.data());
  return s;
}

std::string where(double Q2, double xB, double t) {
  return "Q2 " + std::to_string(Q2) + " xB " + std::to_string(xB) + " t " + std::to_string(t);
}

// The 2002 formulas with the given D-term and CFF choices, and the gk2009
// parameter set, which the reference values below were made with.
TOstrelOptions bmk2002(bool dTerm, bool tables) {
  TOstrelOptions o{dTerm, tables, TOstrelFormulas::kBmk2002};
  o.cffModel = TOstrelCffModel::kGk2009;
  return o;
}

TEST(TOstrel, BetheHeitlerReferenceValues) {
  struct Case {
    double Q2, xB, t, phi0, phi90, phi180, mean;
  };
  const Case cases[] = {
      {2.0, 0.30, -0.30, 2.818810378e-01, 4.020511948e-02, 1.425125073e-02, 8.239875238e-02},
      {1.5, 0.20, -0.60, 2.441620266e+01, 2.402148269e-02, 6.900229672e-03, 8.258985629e-01},
      {3.5, 0.45, -0.50, 2.789358147e-02, 6.418415083e-03, 2.931804068e-03, 1.018433242e-02},
  };
  TOstrel model(5.75);
  for (const auto& c : cases) {
    const auto mean = average(model, c.xB, c.Q2, c.t);
    const std::string w = where(c.Q2, c.xB, c.t);
    EXPECT_NEAR(mean[kBh] / c.mean, 1.0, kTenDigitTolerance) << w << " average";
    EXPECT_NEAR(atPhi(model, 0.0)[kBh] / c.phi0, 1.0, kTenDigitTolerance) << w << " phi 0";
    EXPECT_NEAR(atPhi(model, kPi / 2.0)[kBh] / c.phi90, 1.0, kTenDigitTolerance) << w << " phi pi/2";
    EXPECT_NEAR(atPhi(model, kPi)[kBh] / c.phi180, 1.0, kTenDigitTolerance) << w << " phi pi";
  }
}

TEST(TOstrel, BetheHeitlerColumnsOfTheDvcsTable) {
  struct Case {
    double Q2, xB, t, phiDeg, value;  // phiDeg < 0: the azimuthal average
  };
  const Case cases[] = {
      {1.20, 0.120, -0.800, -1, 7.295205e-02}, {1.50, 0.200, -0.150, -1, 8.963340e-01},
      {2.00, 0.250, -0.350, -1, 2.494337e-01}, {2.50, 0.360, -0.250, -1, 4.431622e-02},
      {3.00, 0.450, -0.600, -1, 6.727035e-03}, {4.00, 0.480, -0.950, -1, 5.124109e-03},
      {1.50, 0.200, -0.150, 90, 4.644356e-01}, {2.50, 0.360, -0.250, 0, 9.804295e-02},
      {2.50, 0.360, -0.250, 90, 3.368440e-02}, {4.00, 0.480, -0.950, 180, 4.833874e-04},
  };
  TOstrel model(5.75);
  for (const auto& c : cases) {
    const auto mean = average(model, c.xB, c.Q2, c.t);
    const double value = c.phiDeg < 0 ? mean[kBh] : atPhi(model, c.phiDeg * kPi / 180.0)[kBh];
    EXPECT_NEAR(value / c.value, 1.0, kSevenDigitTolerance) << where(c.Q2, c.xB, c.t) << " phi " << c.phiDeg;
  }
}

// Azimuthal averages of the full model with the 2002 formulas and the gk2009
// set at the reference points [nb/GeV^4]: without the D-term and with it
// (docs/physics.md, DVCS and the interference; the D-term).
struct AverageReference {
  double Q2, xB, t;
  double bh, dvcs, interference, total;
};
const AverageReference kWithoutDTerm[] = {
    {1.20, 0.120, -0.800, 7.295205e-02, 1.174960e-02, 2.046146e-02, 1.051631e-01},
    {1.50, 0.200, -0.150, 8.963340e-01, 8.868544e-02, -1.935020e-02, 9.656692e-01},
    {2.00, 0.250, -0.350, 2.494337e-01, 1.284656e-02, -9.956496e-03, 2.523238e-01},
    {2.50, 0.360, -0.250, 4.431622e-02, 6.319991e-03, -3.385520e-05, 5.060235e-02},
    {3.00, 0.450, -0.600, 6.727035e-03, 9.184460e-04, -4.396503e-04, 7.205830e-03},
    {4.00, 0.480, -0.950, 5.124109e-03, 1.362512e-04, -1.870985e-04, 5.073261e-03},
};
const AverageReference kWithDTerm[] = {
    {1.2, 0.12, -0.80, 7.295205e-2, 1.525572e-2, 2.883809e-2, 1.170459e-1},
    {1.5, 0.20, -0.15, 8.963340e-1, 9.840473e-2, -5.026031e-2, 9.444784e-1},
    {2.0, 0.25, -0.35, 2.494337e-1, 1.574317e-2, -1.934185e-2, 2.458350e-1},
    {2.5, 0.36, -0.25, 4.431622e-2, 7.784257e-3, -7.191997e-3, 4.490848e-2},
    {3.0, 0.45, -0.60, 6.727035e-3, 1.333154e-3, -1.873103e-3, 6.187086e-3},
    {4.0, 0.48, -0.95, 5.124109e-3, 2.183531e-4, -7.008060e-4, 4.641656e-3},
};

// Accuracy of the interpolated Compton form factors, relative to the largest
// part of each (the tables' tested bound).
constexpr double kTableCffAccuracy = tostrel::kTableAccuracy;

// With directly evaluated form factors (good to 1e-9) every component must
// reproduce the 7-digit references; so must the sum, which is the total.
TEST(TOstrel, Bmk2002AgainstReferenceAveragesWithDirectFormFactors) {
  for (bool dTerm : {false, true}) {
    TOstrel model(5.75, bmk2002(dTerm, false));
    for (const auto& r : dTerm ? kWithDTerm : kWithoutDTerm) {
      const auto s = average(model, r.xB, r.Q2, r.t);
      const std::string w = where(r.Q2, r.xB, r.t) + (dTerm ? " with" : " without") + " D-term";
      EXPECT_NEAR(s[kBh], r.bh, kSevenDigitTolerance * r.bh) << w;
      EXPECT_NEAR(s[kDvcs], r.dvcs, kSevenDigitTolerance * r.dvcs) << w;
      EXPECT_NEAR(s[kInt], r.interference, kSevenDigitTolerance * std::abs(r.interference)) << w;
      EXPECT_NEAR(s[kTotal], r.total, kSevenDigitTolerance * r.total) << w;
      EXPECT_EQ(s[kTotal], s[kBh] + s[kDvcs] + s[kInt]) << w;
    }
  }
}

// The 2002 formulas with tables, to the accuracy the tables allow. DVCS is
// quadratic in the form factors: 2 kTableCffAccuracy relative. The
// interference is the cross term of the Bethe-Heitler amplitude with the DVCS
// amplitude, |I| <= 2 sqrt(BH DVCS) at each azimuth, so an error of relative
// size kTableCffAccuracy in the DVCS amplitude moves the average by at most
// 2 kTableCffAccuracy <sqrt(BH DVCS)> <= 2 kTableCffAccuracy sqrt(<BH> DVCS).
// (The interference itself can be far smaller than that scale: at
// Q2 = 2.5, xB = 0.36 its c0 and c1 parts cancel to 0.5 %.)
TEST(TOstrel, Bmk2002AgainstReferenceAveragesWithTables) {
  for (bool dTerm : {false, true}) {
    TOstrel model(5.75, bmk2002(dTerm, true));
    for (const auto& r : dTerm ? kWithDTerm : kWithoutDTerm) {
      const auto s = average(model, r.xB, r.Q2, r.t);
      const std::string w = where(r.Q2, r.xB, r.t) + (dTerm ? " with" : " without") + " D-term";
      const double interferenceTolerance = 2.0 * kTableCffAccuracy * std::sqrt(r.bh * r.dvcs);
      EXPECT_NEAR(s[kBh], r.bh, kSevenDigitTolerance * r.bh) << w;
      EXPECT_NEAR(s[kDvcs], r.dvcs, 2.0 * kTableCffAccuracy * r.dvcs) << w;
      EXPECT_NEAR(s[kInt], r.interference, interferenceTolerance) << w;
      EXPECT_NEAR(s[kTotal], r.total, 2.0 * kTableCffAccuracy * r.dvcs + interferenceTolerance) << w;
    }
  }
}

// The default model: exact kinematics and the km15 set, with the D-term
// and tables over the generator's region, for an electron beam.
TEST(TOstrel, DefaultModelIsExactWithTheDTermAndTables) {
  const TOstrelOptions defaults{};
  EXPECT_TRUE(defaults.dTerm);
  EXPECT_TRUE(defaults.cffTables);
  EXPECT_EQ(defaults.formulas, TOstrelFormulas::kExact);
  EXPECT_EQ(defaults.cffModel, TOstrelCffModel::kKm15);
  EXPECT_EQ(defaults.leptonCharge, -1);
  TOstrelOptions spelledOut{true, true, TOstrelFormulas::kExact};
  spelledOut.cffModel = TOstrelCffModel::kKm15;
  spelledOut.leptonCharge = -1;
  TOstrel byDefault(5.75), spelled(5.75, spelledOut);
  TOstrel old(5.75, bmk2002(true, true));
  const auto a = average(byDefault, 0.36, 2.5, -0.25);
  EXPECT_EQ(a, average(spelled, 0.36, 2.5, -0.25));
  EXPECT_NE(a[kDvcs], average(old, 0.36, 2.5, -0.25)[kDvcs]);
}

TEST(TOstrel, FormulaNames) {
  EXPECT_STREQ(formulasName(TOstrelFormulas::kExact), "exact");
  EXPECT_STREQ(formulasName(TOstrelFormulas::kBmk2002), "bmk2002");
  EXPECT_EQ(formulasFromName("exact"), TOstrelFormulas::kExact);
  EXPECT_EQ(formulasFromName("bmk2002"), TOstrelFormulas::kBmk2002);
  for (const char* bad : {"", "Exact", "bmk", "bmk2002 ", "BMK2002"}) EXPECT_FALSE(formulasFromName(bad)) << bad;
}

// A table region stated by the caller: points inside it cost no direct
// evaluation and agree with direct evaluation to the tables' accuracy; a
// nonsensical region is refused.
TEST(TOstrel, ConfiguredTableRegion) {
  TOstrelOptions wide;
  wide.cffModel = TOstrelCffModel::kGk2012;  // the GK tables' accuracy
  wide.tableRegion = TOstrelRegion{1.0, 8.0, 0.05, 0.6, -1.5};
  TOstrelOptions direct = wide;
  direct.cffTables = false;
  TOstrel tables(11.0, wide), exact(11.0, direct);
  for (const auto& p : {region::Point{6.0, 0.4, -1.4}, region::Point{1.5, 0.1, -0.3}, region::Point{7.5, 0.55, -1.0}}) {
    const auto a = average(tables, p.xB, p.Q2, p.t);
    const auto b = average(exact, p.xB, p.Q2, p.t);
    ASSERT_GT(b[kBh], 0.0) << where(p.Q2, p.xB, p.t);
    EXPECT_NEAR(a[kDvcs], b[kDvcs], 2.0 * kTableCffAccuracy * b[kDvcs]) << where(p.Q2, p.xB, p.t);
    EXPECT_NEAR(a[kInt], b[kInt], 2.0 * kTableCffAccuracy * std::sqrt(b[kBh] * b[kDvcs])) << where(p.Q2, p.xB, p.t);
  }
  const TOstrelRegion bad[] = {{0.0, 4.0, 0.0, 0.5, -1.0}, {2.0, 1.0, 0.0, 0.5, -1.0}, {1.0, 4.0, 0.5, 0.5, -1.0},
                               {1.0, 4.0, 0.0, 1.0, -1.0}, {1.0, 4.0, -0.1, 0.5, -1.0}, {1.0, 4.0, 0.0, 0.5, 0.0},
                               {1.0, kNan, 0.0, 0.5, -1.0}};
  for (const auto& r : bad) {
    TOstrelOptions o;
    o.tableRegion = r;
    EXPECT_THROW(TOstrel(5.75, o), std::invalid_argument) << r.Q2Min << " " << r.Q2Max << " " << r.xBMin << " "
                                                          << r.xBMax << " " << r.tMin;
  }
}

// Fixed Trento azimuth (docs/physics.md, DVCS and the interference; no D-term, direct form factors): the three
// components unpolarised, and the helicity-odd interference 1/2(sigma+ - sigma-)
// = sigma(lambda = +1) - sigma(lambda = 0).
TEST(TOstrel, Bmk2002AtFixedAzimuth) {
  struct Case {
    double Q2, xB, t, phiDeg, bh, dvcs, interference, helicityOdd;
  };
  const Case cases[] = {
      {1.50, 0.200, -0.150, 90, 4.644356e-01, 8.868544e-02, -2.425988e-02, 3.030193e-01},
      {2.50, 0.360, -0.250, 0, 9.804295e-02, 6.319991e-03, 1.163879e-02, 0},
      {2.50, 0.360, -0.250, 90, 3.368440e-02, 6.319991e-03, -2.626771e-03, 1.788794e-02},
      {4.00, 0.480, -0.950, 180, 4.833874e-04, 1.362512e-04, -1.343289e-04, 0},
  };
  TOstrel model(5.75, bmk2002(false, false));
  std::array<double, 4> plus{};
  for (const auto& c : cases) {
    model.Kin(c.xB, c.Q2, c.t);
    const double phi = c.phiDeg * kPi / 180.0;
    const auto s = atPhi(model, phi);
    model.SigmaAtPhi(phi, 1.0, plus.data());
    const std::string w = where(c.Q2, c.xB, c.t) + " phi " + std::to_string(c.phiDeg);
    EXPECT_NEAR(s[kBh], c.bh, kSevenDigitTolerance * c.bh) << w;
    EXPECT_NEAR(s[kDvcs], c.dvcs, kSevenDigitTolerance * c.dvcs) << w;
    EXPECT_NEAR(s[kInt], c.interference, kSevenDigitTolerance * std::abs(c.interference)) << w;
    EXPECT_EQ(s[kTotal], s[kBh] + s[kDvcs] + s[kInt]) << w;
    // At 0 and pi the odd part is sin(phi) ~ 1e-16 times its 90-degree size.
    EXPECT_NEAR(plus[kInt] - s[kInt], c.helicityOdd, std::max(kSevenDigitTolerance * c.helicityOdd, 1e-15)) << w;
  }
}

// Measured at Jefferson Lab (xB 0.2-0.45, Q2 1.5-2.5, -t 0.15-0.4): for an
// electron beam 1/2(sigma+ - sigma-) > 0 for 0 < phi < pi, and it vanishes at
// 0 and pi (sin phi). Both sets of formulas.
class HelicityDifference : public ::testing::TestWithParam<TOstrelFormulas> {};
INSTANTIATE_TEST_SUITE_P(Formulas, HelicityDifference,
                         ::testing::Values(TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002),
                         [](const ::testing::TestParamInfo<TOstrelFormulas>& p) {
                           return std::string(formulasName(p.param));
                         });
TEST_P(HelicityDifference, AtJeffersonLabKinematics) {
  TOstrelOptions options;
  options.formulas = GetParam();
  TOstrel model(5.75, options);
  std::array<double, 4> plus{}, minus{};
  for (double xB : {0.2, 0.28, 0.36, 0.45})
    for (double Q2 : {1.5, 2.0, 2.5})
      for (double t : {-0.15, -0.25, -0.4}) {
        model.Kin(xB, Q2, t);
        model.GetSigma(0.0, 0, plus.data());
        if (plus[kTotal] == 0.0) continue;  // outside the physical region
        const std::string w = where(Q2, xB, t);
        model.SigmaAtPhi(kPi / 2.0, 1.0, plus.data());
        model.SigmaAtPhi(kPi / 2.0, -1.0, minus.data());
        const double scale = 0.5 * (plus[kInt] - minus[kInt]);
        for (double phi : {0.05, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) {
          model.SigmaAtPhi(phi, 1.0, plus.data());
          model.SigmaAtPhi(phi, -1.0, minus.data());
          EXPECT_GT(0.5 * (plus[kTotal] - minus[kTotal]), 0.0) << w << " phi " << phi;
        }
        for (double phi : {0.0, kPi}) {
          model.SigmaAtPhi(phi, 1.0, plus.data());
          model.SigmaAtPhi(phi, -1.0, minus.data());
          // sin(pi) in double is 1.2e-16: a few ulps of the 90-degree size.
          EXPECT_NEAR(0.5 * (plus[kTotal] - minus[kTotal]), 0.0, 1e-15 * scale) << w << " phi " << phi;
        }
      }
}

TEST(TOstrel, GetSigmaWritesFourValuesAndNoMore) {
  TOstrel model(5.75);
  std::array<double, 6> buffer;
  buffer.fill(kNan);
  model.Kin(0.3, 2.0, -0.3);
  model.GetSigma(0.0, 0, buffer.data());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(buffer[i])) << "element " << i;
  EXPECT_TRUE(std::isnan(buffer[4]));
  EXPECT_TRUE(std::isnan(buffer[5]));
  buffer.fill(kNan);
  model.SigmaAtPhi(0.5, 0.0, buffer.data());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(buffer[i])) << "element " << i;
  EXPECT_TRUE(std::isnan(buffer[4]));
}

TEST(TOstrel, OutsideThePhysicalRegionEveryComponentIsZero) {
  const double tMin = region::tMinCentreOfMass(2.0, 0.3);
  struct Case {
    const char* name;
    double xB, Q2, t;
  };
  const Case cases[] = {
      {"xB 0", 0.0, 2.0, -0.3},       {"xB 1", 1.0, 2.0, -0.3},
      {"xB above 1", 1.2, 2.0, -0.3}, {"xB NaN", kNan, 2.0, -0.3},
      {"y above 1", 0.1, 2.0, -0.3},  {"no real electron angle", 0.188, 2.0, -0.3},
      {"t above t_min", 0.3, 2.0, tMin + 1e-6}, {"t positive", 0.3, 2.0, 0.2},
      {"t NaN", 0.3, 2.0, kNan},      {"Q2 negative", 0.3, -2.0, -0.3},
  };
  TOstrel model(5.75);
  for (const auto& c : cases) {
    model.Kin(0.3, 2.0, -0.3);  // a valid point first: nothing may carry over
    const auto mean = average(model, c.xB, c.Q2, c.t);
    const auto one = atPhi(model, 0.3);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(mean[i], 0.0) << c.name << " component " << i;
      EXPECT_EQ(one[i], 0.0) << c.name << " component " << i;
    }
  }
}

TEST(TOstrel, TMinWithinRoundingIsInside) {
  // t_min from the centre-of-mass form, as a caller computes it: rounding
  // must not throw the point out. K = 0 there, so the value is finite.
  TOstrel model(5.75);
  const auto mean = average(model, 0.3, 2.0, region::tMinCentreOfMass(2.0, 0.3));
  EXPECT_GT(mean[kBh], 0.0);
  EXPECT_TRUE(std::isfinite(mean[kBh]));
}

TEST(TOstrel, BeforeKinEverythingIsZero) {
  TOstrel model(5.75);
  std::array<double, 4> s;
  s.fill(kNan);
  model.GetSigma(0.0, 0, s.data());
  for (double v : s) EXPECT_EQ(v, 0.0);
}

TEST(TOstrel, PolarisationArguments) {
  TOstrel model(5.75);
  model.Kin(0.3, 2.0, -0.3);
  std::array<double, 4> reference{}, s{};
  // The azimuthal average does not depend on the beam polarisation.
  model.GetSigma(0.0, 0, reference.data());
  for (double lambda : {-1.0, -0.4, 1.0}) {
    model.GetSigma(lambda, 0, s.data());
    EXPECT_EQ(s, reference) << "beam polarisation " << lambda;
  }
  // At one azimuth only the interference depends on it, linearly, through an
  // odd function of phi: sigma_lambda(phi) = sigma_-lambda(2 pi - phi).
  std::array<double, 4> plus{}, minus{}, mirrored{};
  model.SigmaAtPhi(1.0, 0.0, reference.data());
  model.SigmaAtPhi(1.0, 1.0, plus.data());
  model.SigmaAtPhi(1.0, -0.4, minus.data());
  model.SigmaAtPhi(2.0 * kPi - 1.0, -1.0, mirrored.data());
  EXPECT_EQ(plus[kBh], reference[kBh]);
  EXPECT_EQ(plus[kDvcs], reference[kDvcs]);
  EXPECT_GT(std::abs(plus[kInt] - reference[kInt]), 0.1 * std::abs(reference[kInt]));
  // Rounding of a few operations, and of 2 pi - 1 (1e-16 of the phase).
  EXPECT_NEAR(minus[kInt] - reference[kInt], -0.4 * (plus[kInt] - reference[kInt]), 1e-14 * std::abs(plus[kInt]));
  EXPECT_NEAR(mirrored[kTotal], plus[kTotal], 1e-14 * plus[kTotal]);
  for (int target : {1, -1, 2}) EXPECT_THROW(model.GetSigma(0.0, target, s.data()), std::invalid_argument) << target;
  for (double lambda : {1.5, -1.01, kNan}) {
    EXPECT_THROW(model.GetSigma(lambda, 0, s.data()), std::invalid_argument) << lambda;
    EXPECT_THROW(model.SigmaAtPhi(0.0, lambda, s.data()), std::invalid_argument) << lambda;
  }
}

TEST(TOstrel, BeamEnergyMustBePositive) {
  for (double e : {0.0, -5.75, kNan, std::numeric_limits<double>::infinity()})
    EXPECT_THROW(TOstrel{e}, std::invalid_argument) << e;
  EXPECT_NO_THROW(TOstrel(5.75, TOstrelOptions{false, true}));
  EXPECT_NO_THROW(TOstrel(5.75, bmk2002(false, true)));
}

TEST(TOstrel, EvenInTheAzimuth) {
  // sigma(phi) = sigma(2 pi - phi): no sine harmonics for an unpolarised target.
  // 2 pi - phi is rounded, and the collinear peak amplifies that: allow 1e-12.
  TOstrel model(5.75);
  for (const auto& p : {region::at(0.5, 0.5, 0.5), region::at(0.1, 0.9, 0.2), region::at(0.9, 0.1, 0.95)}) {
    model.Kin(p.xB, p.Q2, p.t);
    for (double phi : {0.1, 1.0, 2.0, 3.0}) {
      const double a = atPhi(model, phi)[kTotal];
      const double b = atPhi(model, 2.0 * kPi - phi)[kTotal];
      EXPECT_NEAR(a, b, 1e-12 * a) << where(p.Q2, p.xB, p.t) << " phi " << phi;
    }
  }
}

TEST(TOstrel, FiniteAndPositiveOverDenseScanOfTheRegion) {
  // Grid over the generator's region, edges included (Q^2 = 1 with t = -1 is
  // the corner where 1 + t/Q^2 = 0; t at its upper bound; xB at both bounds).
  constexpr int kSteps = 48;
  TOstrel model(5.75);
  std::array<double, 4> s{};
  int failures = 0;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= kSteps; ++j)
      for (int k = 0; k <= kSteps; ++k) {
        const auto p = region::at(double(i) / kSteps, double(j) / kSteps, double(k) / kSteps);
        model.Kin(p.xB, p.Q2, p.t);
        model.GetSigma(0.0, 0, s.data());
        bool good = std::isfinite(s[kTotal]) && s[kTotal] > 0.0;
        for (double phi : {0.0, 1.7, kPi}) {
          model.SigmaAtPhi(phi, 0.0, s.data());
          good = good && std::isfinite(s[kTotal]) && s[kTotal] > 0.0;
        }
        if (!good && ++failures <= 5) ADD_FAILURE() << where(p.Q2, p.xB, p.t);
      }
  EXPECT_EQ(failures, 0);
}

}  // namespace

// The CFF-model switch: names as users write them, and every model through
// the public object with the exact formulas, tables against direct form
// factors at the reference points (tolerances as for the 2002 formulas above). KM15 carries its own
// subtraction constant, so the D-term option leaves it unchanged.
TEST(TOstrel, CffModelSwitch) {
  for (TOstrelCffModel m : {TOstrelCffModel::kGk2012, TOstrelCffModel::kGk2009, TOstrelCffModel::kKm15})
    EXPECT_EQ(cffModelFromName(cffModelName(m)), m) << cffModelName(m);
  EXPECT_STREQ(cffModelName(TOstrelCffModel::kKm15), "km15");
  for (const char* bad : {"", "KM15", "gk", "gk2012 "}) EXPECT_FALSE(cffModelFromName(bad).has_value()) << bad;

  std::array<double, 4> dvcs{};
  for (TOstrelCffModel m : {TOstrelCffModel::kGk2012, TOstrelCffModel::kGk2009, TOstrelCffModel::kKm15}) {
    TOstrelOptions withTables;
    withTables.cffModel = m;
    TOstrelOptions direct = withTables;
    direct.cffTables = false;
    TOstrel tables(5.75, withTables), exact(5.75, direct);
    for (int i = 0; i < 3; ++i) {
      const auto& r = kWithDTerm[i];
      const std::string w = where(r.Q2, r.xB, r.t) + " " + std::string(cffModelName(m));
      const auto a = average(tables, r.xB, r.Q2, r.t), b = average(exact, r.xB, r.Q2, r.t);
      EXPECT_NEAR(a[kBh], r.bh, kSevenDigitTolerance * r.bh) << w;
      const double accuracy = m == TOstrelCffModel::kKm15 ? tostrel::kKm15TableAccuracy : kTableCffAccuracy;
      EXPECT_NEAR(a[kDvcs], b[kDvcs], 2.0 * accuracy * b[kDvcs]) << w;
      EXPECT_NEAR(a[kInt], b[kInt], 2.0 * accuracy * std::sqrt(b[kBh] * b[kDvcs])) << w;
      if (i == 0) dvcs[static_cast<int>(m)] = b[kDvcs];
    }
  }
  // The three models differ, by more than the tables' accuracy.
  EXPECT_GT(std::abs(dvcs[0] / dvcs[1] - 1.0), 0.05);
  EXPECT_GT(std::abs(dvcs[2] / dvcs[0] - 1.0), 0.05);
  TOstrelOptions km15;
  km15.cffModel = TOstrelCffModel::kKm15;
  km15.cffTables = false;
  TOstrelOptions km15NoDTerm = km15;
  km15NoDTerm.dTerm = false;
  TOstrel km15With(5.75, km15), km15Without(5.75, km15NoDTerm);
  EXPECT_EQ(average(km15With, 0.36, 2.5, -0.25), average(km15Without, 0.36, 2.5, -0.25));
}

// The lepton charge: Bethe-Heitler (two lepton-photon vertices) and DVCS
// squared are even in it, the interference (one vertex more on the
// Bethe-Heitler side) odd, at every azimuth and both helicities. At the
// reference points, for both sets of formulas and two CFF models:
// sigma(e+) + sigma(e-) = 2 (BH + DVCS) and sigma(e-) - sigma(e+) = 2 INT(e-)
// to rounding, a few units in the last place of the largest term.
TEST(TOstrel, LeptonChargeReversesTheInterferenceAlone) {
  constexpr double kRounding = 8.0 * std::numeric_limits<double>::epsilon();
  struct Setting {
    TOstrelFormulas formulas;
    TOstrelCffModel cff;
  };
  const Setting settings[] = {{TOstrelFormulas::kExact, TOstrelCffModel::kKm15},
                              {TOstrelFormulas::kExact, TOstrelCffModel::kGk2012},
                              {TOstrelFormulas::kBmk2002, TOstrelCffModel::kKm15},
                              {TOstrelFormulas::kBmk2002, TOstrelCffModel::kGk2009}};
  for (const Setting& setting : settings) {
    TOstrelOptions electronBeam;
    electronBeam.formulas = setting.formulas;
    electronBeam.cffModel = setting.cff;
    TOstrelOptions positronBeam = electronBeam;
    positronBeam.leptonCharge = 1;
    TOstrel electron(5.75, electronBeam), positron(5.75, positronBeam);
    for (const auto& r : kWithDTerm) {
      const std::string w =
          where(r.Q2, r.xB, r.t) + " " + formulasName(setting.formulas) + " " + cffModelName(setting.cff);
      std::array<double, 4> e{}, p{};
      electron.Kin(r.xB, r.Q2, r.t);
      positron.Kin(r.xB, r.Q2, r.t);
      const auto check = [&](const std::string& label) {
        ASSERT_GT(e[kDvcs], 0.0) << label;
        ASSERT_NE(e[kInt], 0.0) << label;
        EXPECT_EQ(p[kBh], e[kBh]) << label;
        EXPECT_EQ(p[kDvcs], e[kDvcs]) << label;
        const double scale = kRounding * (e[kBh] + e[kDvcs] + std::abs(e[kInt]));
        EXPECT_NEAR(p[kTotal] + e[kTotal], 2.0 * (e[kBh] + e[kDvcs]), scale) << label;
        EXPECT_NEAR(e[kTotal] - p[kTotal], 2.0 * e[kInt], scale) << label;
      };
      electron.GetSigma(0.0, 0, e.data());
      positron.GetSigma(0.0, 0, p.data());
      check(w + " average");
      for (double phi : {0.0, 1.0, 2.5, 4.0})
        for (double helicity : {1.0, -1.0}) {
          electron.SigmaAtPhi(phi, helicity, e.data());
          positron.SigmaAtPhi(phi, helicity, p.data());
          check(w + " phi " + std::to_string(phi) + " helicity " + std::to_string(helicity));
        }
      // The helicity-odd part changes sign with the charge too.
      std::array<double, 4> ePlus{}, eMinus{}, pPlus{}, pMinus{};
      electron.SigmaAtPhi(1.0, 1.0, ePlus.data());
      electron.SigmaAtPhi(1.0, -1.0, eMinus.data());
      positron.SigmaAtPhi(1.0, 1.0, pPlus.data());
      positron.SigmaAtPhi(1.0, -1.0, pMinus.data());
      ASSERT_NE(ePlus[kInt], eMinus[kInt]) << w;
      EXPECT_NEAR(pPlus[kInt] - pMinus[kInt], -(ePlus[kInt] - eMinus[kInt]), kRounding * std::abs(ePlus[kInt])) << w;
    }
  }
}

TEST(TOstrel, LeptonChargeOtherThanOneIsRefused) {
  for (int charge : {0, 2, -2}) {
    TOstrelOptions o;
    o.leptonCharge = charge;
    EXPECT_THROW(TOstrel(5.75, o), std::invalid_argument) << charge;
  }
}
