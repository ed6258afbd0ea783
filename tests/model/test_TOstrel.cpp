// The public model object: reference values, region, outputs and arguments.
#include "TOstrel.h"

#include "GeneratorRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Reference values printed to 10 significant digits (bethe-heitler notes):
// half a unit in the last digit is at most 5e-10 relative.
constexpr double kTenDigitTolerance = 1e-8;
// Bethe-Heitler columns of the DVCS notes, printed to 7 significant digits.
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

TEST(TOstrel, BetheHeitlerColumnsOfDvcsNotes) {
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

TEST(TOstrel, ComponentsOfTheBetheHeitlerOnlyModel) {
  // DVCS and interference are not modelled yet: 0, and the total is Bethe-Heitler.
  TOstrel model(5.75);
  const auto mean = average(model, 0.3, 2.0, -0.3);
  EXPECT_EQ(mean[kDvcs], 0.0);
  EXPECT_EQ(mean[kInt], 0.0);
  EXPECT_EQ(mean[kTotal], mean[kBh]);
  const auto one = atPhi(model, 1.0);
  EXPECT_EQ(one[kDvcs], 0.0);
  EXPECT_EQ(one[kInt], 0.0);
  EXPECT_EQ(one[kTotal], one[kBh]);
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
  model.GetSigma(0.0, 0, reference.data());
  for (double lambda : {-1.0, -0.4, 1.0}) {
    model.GetSigma(lambda, 0, s.data());
    EXPECT_EQ(s, reference) << "beam polarisation " << lambda;
  }
  std::array<double, 4> one{};
  model.SigmaAtPhi(1.0, 0.0, reference.data());
  model.SigmaAtPhi(1.0, 1.0, one.data());
  EXPECT_EQ(one, reference);
  for (int target : {1, -1, 2}) EXPECT_THROW(model.GetSigma(0.0, target, s.data()), std::invalid_argument) << target;
  for (double lambda : {1.5, -1.01, kNan}) {
    EXPECT_THROW(model.GetSigma(lambda, 0, s.data()), std::invalid_argument) << lambda;
    EXPECT_THROW(model.SigmaAtPhi(0.0, lambda, s.data()), std::invalid_argument) << lambda;
  }
}

TEST(TOstrel, BeamEnergyMustBePositive) {
  for (double e : {0.0, -5.75, kNan, std::numeric_limits<double>::infinity()})
    EXPECT_THROW(TOstrel{e}, std::invalid_argument) << e;
  EXPECT_NO_THROW(TOstrel(5.75, TOstrelOptions{false}));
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
