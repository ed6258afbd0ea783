// The azimuthally averaged cross-sections of the gk2012 and KM15 CFF models
// with the exact-kinematics formulas against the reference values of
// docs/cff-models.md (1.5 and 2.9): E = 5.75 GeV, Kelly form factors, nb/GeV^4.
#include "TOstrel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "CffTables.h"
#include "Km15Tables.h"

namespace {

// Printed to 7 significant digits.
constexpr double kSevenDigits = 1e-6;
constexpr int kBh = 0, kDvcs = 1, kInt = 2, kTotal = 3;

struct Reference {
  double Q2, xB, t;
  double bh, dvcs, interference, total;
};

// gk2012, scale floor 1.69, D-term on (the default) and off.
constexpr Reference kGk2012[] = {
    {1.20, 0.120, -0.800, 7.295205e-02, 1.808834e-02, 3.745139e-02, 1.284918e-01},
    {1.50, 0.200, -0.150, 8.963340e-01, 9.379869e-02, -2.343896e-02, 9.666937e-01},
    {2.00, 0.250, -0.350, 2.494337e-01, 1.536559e-02, -4.823895e-03, 2.599754e-01},
    {2.50, 0.360, -0.250, 4.431622e-02, 7.519115e-03, -4.055102e-03, 4.778023e-02},
    {3.00, 0.450, -0.600, 6.727035e-03, 1.397910e-03, -7.259083e-04, 7.399036e-03},
    {4.00, 0.480, -0.950, 5.124109e-03, 2.488592e-04, -1.451144e-04, 5.227853e-03},
};
constexpr Reference kGk2012WithoutDTerm[] = {
    {1.20, 0.120, -0.800, 7.295205e-02, 1.459532e-02, 2.861508e-02, 1.161624e-01},
    {1.50, 0.200, -0.150, 8.963340e-01, 8.488668e-02, -5.017637e-03, 9.762030e-01},
    {2.00, 0.250, -0.350, 2.494337e-01, 1.270220e-02, -1.910334e-03, 2.602256e-01},
    {2.50, 0.360, -0.250, 4.431622e-02, 6.285372e-03, 3.373119e-04, 5.093890e-02},
    {3.00, 0.450, -0.600, 6.727035e-03, 1.052670e-03, -1.491076e-04, 7.630597e-03},
    {4.00, 0.480, -0.950, 5.124109e-03, 1.765256e-04, -5.623997e-05, 5.244394e-03},
};
// KM15 at its own xi = xB/(2 - xB); the first point has its sea frozen at 1.5 GeV^2.
constexpr Reference kKm15[] = {
    {1.20, 0.120, -0.800, 7.295205e-02, 1.590577e-02, 2.543671e-02, 1.142945e-01},
    {1.50, 0.200, -0.150, 8.963340e-01, 5.788680e-02, -2.215086e-02, 9.320699e-01},
    {2.00, 0.250, -0.350, 2.494337e-01, 1.401945e-02, -4.560632e-03, 2.588925e-01},
    {2.50, 0.360, -0.250, 4.431622e-02, 9.609087e-03, -4.131735e-03, 4.979357e-02},
    {3.00, 0.450, -0.600, 6.727035e-03, 3.222092e-03, -8.857866e-04, 9.063340e-03},
    {4.00, 0.480, -0.950, 5.124109e-03, 9.097962e-04, -1.889480e-04, 5.844957e-03},
};

std::array<double, 4> average(TOstrel& model, const Reference& r) {
  std::array<double, 4> s{};
  model.Kin(r.xB, r.Q2, r.t);
  model.GetSigma(0.0, 0, s.data());
  return s;
}

std::string where(const Reference& r, const char* model) {
  return std::string(model) + " at Q2 = " + std::to_string(r.Q2) + ", xB = " + std::to_string(r.xB) +
         ", t = " + std::to_string(r.t);
}

}  // namespace

// Every component of the model's averages to the printed digits.
void expectReferences(TOstrel& model, const Reference* references, const char* label) {
  for (int i = 0; i < 6; ++i) {
    const Reference& r = references[i];
    const auto s = average(model, r);
    const std::string w = where(r, label);
    EXPECT_NEAR(s[kBh], r.bh, kSevenDigits * r.bh) << w;
    EXPECT_NEAR(s[kDvcs], r.dvcs, kSevenDigits * r.dvcs) << w;
    EXPECT_NEAR(s[kInt], r.interference, kSevenDigits * std::abs(r.interference)) << w;
    EXPECT_NEAR(s[kTotal], r.total, kSevenDigits * r.total) << w;
  }
}

// With directly evaluated CFFs: gk2012 with and without the D-term, and KM15
// at its own argument and without the project's D-term whatever the option says.
TEST(CffModelCrossSections, DirectFormFactors) {
  for (bool dTerm : {true, false}) {
    TOstrelOptions o;
    o.cffModel = TOstrelCffModel::kGk2012;
    o.dTerm = dTerm;
    o.cffTables = false;
    TOstrel gk2012(5.75, o);
    expectReferences(gk2012, dTerm ? kGk2012 : kGk2012WithoutDTerm, dTerm ? "gk2012" : "gk2012 without D-term");
    o.cffModel = TOstrelCffModel::kKm15;
    TOstrel km15(5.75, o);
    expectReferences(km15, kKm15, dTerm ? "km15" : "km15, D-term option off");
  }
}

// gk2012 and the default model (KM15) through their tables, to the
// accuracy the tables allow: DVCS is quadratic in the CFFs, 2a relative for
// tables good to a; the interference is bounded by 2 sqrt(BH DVCS) at each
// azimuth, so it moves by at most 2a sqrt(<BH> DVCS); plus the rounding of
// the printed values.
TEST(CffModelCrossSections, WithTables) {
  struct Case {
    TOstrelCffModel model;
    const Reference* references;
    double accuracy;
  };
  const Case cases[] = {{TOstrelCffModel::kGk2012, kGk2012, tostrel::kTableAccuracy},
                        {TOstrelCffModel::kKm15, kKm15, tostrel::kKm15TableAccuracy}};
  for (const Case& c : cases) {
    TOstrelOptions o;
    o.cffModel = c.model;
    TOstrel model(5.75, o);
    for (int i = 0; i < 6; ++i) {
      const Reference& r = c.references[i];
      const auto s = average(model, r);
      const std::string w = where(r, cffModelName(c.model));
      const double dvcsTolerance = 2.0 * c.accuracy * r.dvcs + kSevenDigits * r.dvcs;
      const double interferenceTolerance =
          2.0 * c.accuracy * std::sqrt(r.bh * r.dvcs) + kSevenDigits * std::abs(r.interference);
      EXPECT_NEAR(s[kBh], r.bh, kSevenDigits * r.bh) << w;
      EXPECT_NEAR(s[kDvcs], r.dvcs, dvcsTolerance) << w;
      EXPECT_NEAR(s[kInt], r.interference, interferenceTolerance) << w;
      EXPECT_NEAR(s[kTotal], r.total, dvcsTolerance + interferenceTolerance + kSevenDigits * r.total) << w;
    }
  }
}
