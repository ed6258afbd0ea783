// The beam energy per call: Kin(xB, Q2, t, E) on a model built at another
// energy against a model built at E, to the last bit, for every component,
// both formulas, every CFF model and both beam helicities; the CFF tables
// under a per-call energy; points unphysical at that energy.
#include "TOstrel.h"

#include "GeneratorRegion.h"
#include "TableRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;
// The construction energies of the models under test [GeV] (the generator's
// default beam first) and the energies asked per call [GeV]: below and above them.
constexpr double kBuiltAt = 5.75;
constexpr double kConstructionEnergies[] = {kBuiltAt, 11.0};
constexpr double kEnergies[] = {2.0, 5.75, 8.0, 11.0};
// Azimuths [rad] and beam polarisations at which SigmaAtPhi is compared.
constexpr double kPhis[] = {0.0, 0.3, kPi / 2.0, kPi, 5.0};
constexpr double kHelicities[] = {-1.0, 1.0};

struct Point {
  double Q2, xB, t;  // [GeV^2], -, [GeV^2]
};
// Points physical at 2 GeV (low Q^2, large xB) and points of the generator's
// region that are unphysical at 2 GeV (y > 1 there): those must give 0 at 2
// GeV on both models, and their values at the other energies.
constexpr Point kPoints[] = {
    {1.2, 0.50, -0.30}, {1.0, 0.40, -0.25}, {1.5, 0.60, -0.60}, {2.0, 0.36, -0.25}, {3.5, 0.45, -0.50},
    {1.5, 0.20, -0.60},
};

std::string where(const std::string& options, double E, const Point& p) {
  return options + " E " + std::to_string(E) + " Q2 " + std::to_string(p.Q2) + " xB " + std::to_string(p.xB) +
         " t " + std::to_string(p.t);
}

// The four components of GetSigma and of SigmaAtPhi at every azimuth and
// helicity after one Kin, in one list.
std::vector<double> allValues(TOstrel& model) {
  std::vector<double> v;
  std::array<double, 4> s{};
  for (double lambda : kHelicities) {
    model.GetSigma(lambda, 0, s.data());
    v.insert(v.end(), s.begin(), s.end());
  }
  for (double phi : kPhis)
    for (double lambda : kHelicities) {
      model.SigmaAtPhi(phi, lambda, s.data());
      v.insert(v.end(), s.begin(), s.end());
    }
  return v;
}

struct Variant {
  const char* name;
  TOstrelOptions options;
};

TOstrelOptions options(TOstrelCffModel cff, TOstrelFormulas formulas, bool tables, bool vp = false) {
  TOstrelOptions o;
  o.cffModel = cff;
  o.formulas = formulas;
  o.cffTables = tables;
  o.vacuumPolarisation = vp;
  return o;
}

// A table region whose xB range lies above the backward limit at every
// energy of kEnergies (0.44 at 2 GeV and Q^2 = 1.5): its CFF box, and so its
// tables, are the same whatever the construction energy.
TOstrelOptions energyFreeTables(TOstrelFormulas formulas) {
  TOstrelOptions o = options(TOstrelCffModel::kGk2012, formulas, true);
  o.tableRegion = {1.0, 1.5, 0.45, 0.65, -1.0};
  return o;
}

// D: every option that changes the per-Kin work: both formulas, the three CFF
// models, tables (over an energy-independent region) and vacuum polarisation.
TEST(BeamEnergyPerCall, EqualsAModelBuiltAtThatEnergyToTheLastBit) {
  const Variant variants[] = {
      {"gk2012 exact direct", options(TOstrelCffModel::kGk2012, TOstrelFormulas::kExact, false)},
      {"gk2012 exact direct vp", options(TOstrelCffModel::kGk2012, TOstrelFormulas::kExact, false, true)},
      {"gk2009 bmk2002 direct", options(TOstrelCffModel::kGk2009, TOstrelFormulas::kBmk2002, false)},
      {"km15 exact direct", options(TOstrelCffModel::kKm15, TOstrelFormulas::kExact, false)},
      {"gk2012 exact tables", energyFreeTables(TOstrelFormulas::kExact)},
      {"gk2012 bmk2002 tables", energyFreeTables(TOstrelFormulas::kBmk2002)},
  };
  for (const Variant& v : variants)
    for (double builtAt : kConstructionEnergies) {
      TOstrel perCall(builtAt, v.options);
      for (double E : kEnergies) {
        TOstrel builtAtE(E, v.options);
        int nonZero = 0;
        for (const Point& p : kPoints) {
          const std::string w = where(v.name + std::string(" built at ") + std::to_string(builtAt), E, p);
          perCall.Kin(p.xB, p.Q2, p.t, E);
          builtAtE.Kin(p.xB, p.Q2, p.t);
          const std::vector<double> a = allValues(perCall);
          const std::vector<double> b = allValues(builtAtE);
          ASSERT_EQ(a.size(), b.size());
          for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_FALSE(std::isnan(a[i])) << w << " value " << i;
            EXPECT_EQ(a[i], b[i]) << w << " value " << i;
            nonZero += a[i] != 0.0;
          }
        }
        EXPECT_GT(nonZero, 0) << v.name << " E " << E << ": no physical point compared";
      }
    }
}

// The three-argument Kin is the per-call one at the construction energy.
TEST(BeamEnergyPerCall, ThreeArgumentKinIsTheConstructionEnergy) {
  TOstrel a(kBuiltAt), b(kBuiltAt);
  for (const Point& p : kPoints) {
    a.Kin(p.xB, p.Q2, p.t);
    b.Kin(p.xB, p.Q2, p.t, kBuiltAt);
    const std::vector<double> va = allValues(a), vb = allValues(b);
    for (std::size_t i = 0; i < va.size(); ++i) EXPECT_EQ(va[i], vb[i]) << where("default", kBuiltAt, p) << " " << i;
  }
}

// Below the construction energy the region a model's tables were built for
// shrinks (the backward limit of xB rises), so its CFF box still holds every
// point: the default region's box at each lower energy lies inside the one at
// 11 GeV, for both skewness choices.
TEST(BeamEnergyPerCall, LowerEnergiesStayInsideTheTables) {
  const TOstrelRegion r{};
  for (auto choice : {tostrel::SkewnessChoice::kExact, tostrel::SkewnessChoice::kBmk2002}) {
    const tostrel::CffBox top = tostrel::cffBoxOf({11.0, r.Q2Min, r.Q2Max, r.xBMin, r.xBMax, r.tMin}, choice);
    for (double E : {2.0, 5.75, 8.0, 10.6}) {
      const tostrel::CffBox box = tostrel::cffBoxOf({E, r.Q2Min, r.Q2Max, r.xBMin, r.xBMax, r.tMin}, choice);
      EXPECT_GE(box.xiMin, top.xiMin) << "E " << E;
      EXPECT_LE(box.xiMax, top.xiMax) << "E " << E;
      EXPECT_GE(box.tMin, top.tMin) << "E " << E;
      EXPECT_LE(box.mu2Max, top.mu2Max) << "E " << E;
    }
  }
}

// Above the construction energy, points below the construction energy's
// backward limit are outside the tables and evaluated directly: the values are
// those of a model without tables at that energy, to the last bit.
TEST(BeamEnergyPerCall, HigherEnergiesFallBackToDirectEvaluation) {
  const Point below2GeV[] = {{1.0, 0.10, -0.30}, {2.0, 0.15, -0.40}};  // backward limit at 2 GeV: 0.28 at Q^2 = 1
  for (auto formulas : {TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002}) {
    TOstrel tabled(2.0, options(TOstrelCffModel::kGk2012, formulas, true));
    TOstrel direct(11.0, options(TOstrelCffModel::kGk2012, formulas, false));
    for (const Point& p : below2GeV) {
      tabled.Kin(p.xB, p.Q2, p.t, 11.0);
      direct.Kin(p.xB, p.Q2, p.t);
      const std::vector<double> a = allValues(tabled), b = allValues(direct);
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << where(formulasName(formulas), 11.0, p) << " " << i;
      EXPECT_GT(b[1], 0.0) << "DVCS must be there to compare";
    }
  }
}

// The vertex box of radiative corrections (the radiative-corrections notes,
// section 3.4, at 5.75 GeV with their defaults: Q^2 in [0.9478, 5.2] GeV^2,
// W^2 >= 2.2370 GeV^2, so xB up to 0.7931 at Q^2 = 5.2) lies beyond the
// default tables. Tables built over it hold its points at vertex energies
// from half the beam to the beam: finite, interpolated (not evaluated
// directly after a miss), and equal to direct evaluation to the tables'
// accuracy (1e-5 of each CFF; 2e-5 of the sum of the components' sizes at an azimuth).
TEST(BeamEnergyPerCall, TablesOverTheRadiativeVertexBox) {
  constexpr double kE = 5.75, kM = 0.938272;
  constexpr double kQ2Low = 0.9478, kQ2High = 5.2, kW2Floor = 2.2370;
  // The GK12 tables: those of KM15 over this box, whose Q^2 reaches below
  // KM15's frozen scale of 1.5 GeV^2, miss this accuracy near Q^2 = 0.95 GeV^2
  // (by up to 6e-5 of the sum at t = -0.2 GeV^2), which the wiring of the
  // corrections into a run has to take up.
  TOstrelOptions tabled;
  tabled.cffModel = TOstrelCffModel::kGk2012;
  tabled.tableRegion = {kQ2Low, kQ2High, 0.0, 0.794, -1.0};
  TOstrelOptions direct;
  direct.cffModel = TOstrelCffModel::kGk2012;
  direct.cffTables = false;
  TOstrel a(kE, tabled), b(kE, direct);
  int compared = 0, fromTables = 0;
  constexpr int kSteps = 10;
  for (double z : {1.0, 0.8, 0.5})
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; j <= kSteps; ++j)
        for (int k = 0; k <= kSteps / 2; ++k) {
          const double Q2 = kQ2Low + (kQ2High - kQ2Low) * i / kSteps;
          const double xLow = Q2 * 2.0 * kE / ((4.0 * kE * kE - Q2) * kM) + 1e-5;
          const double xHigh = Q2 / (kW2Floor + Q2 - kM * kM) - 1e-5;
          const double xB = xLow + (xHigh - xLow) * j / kSteps;
          const double tHigh = region::tMinCentreOfMass(Q2, xB) - 1e-5;
          const double t = -1.0 + (tHigh + 1.0) * k / (kSteps / 2);
          if (!(t <= tHigh)) continue;
          a.Kin(xB, Q2, t, z * kE);
          b.Kin(xB, Q2, t, z * kE);
          std::array<double, 4> sa{}, sb{};
          for (double phi : {0.5, 2.5}) {
            a.SigmaAtPhi(phi, 1.0, sa.data());
            b.SigmaAtPhi(phi, 1.0, sb.data());
            const double size = std::abs(sb[0]) + std::abs(sb[1]) + std::abs(sb[2]);
            for (int c = 0; c < 4; ++c) {
              ASSERT_TRUE(std::isfinite(sa[c]));
              EXPECT_NEAR(sa[c], sb[c], 2e-5 * size) << where("z " + std::to_string(z), z * kE, {Q2, xB, t}) << " " << c;
            }
            compared += sb[0] > 0.0;
            fromTables += sa[1] != sb[1];
          }
        }
  EXPECT_GT(compared, 1000);
  // Interpolated values, not direct evaluation after a miss of the tables.
  EXPECT_GT(fromTables, compared * 9 / 10);
}

// A point unphysical at the energy of the call gives 0 for every component
// (never NaN), with or without vacuum polarisation; the first three are
// physical at the construction energy (11 GeV). A physical Kin before each
// shows that nothing carries over.
TEST(BeamEnergyPerCall, UnphysicalAtThatEnergyIsZero) {
  struct Case {
    const char* name;
    Point p;
    double E;  // [GeV]
  };
  const Case cases[] = {
      {"E' <= 0 (y > 1)", {4.0, 0.30, -0.50}, 2.0},
      {"y = 1 exactly", {2.0, 0.36, -0.25}, 2.0 / (2.0 * 0.938272 * 0.36)},
      {"4 E E' < Q2 (no real electron angle)", {1.0, 0.30, -0.30}, 1.85},
      {"t above t_min", {2.0, 0.36, -0.001}, 8.0},
      {"E = 0", {2.0, 0.36, -0.25}, 0.0},
      {"E negative", {2.0, 0.36, -0.25}, -5.75},
      {"E NaN", {2.0, 0.36, -0.25}, kNan},
      {"E infinite", {2.0, 0.36, -0.25}, std::numeric_limits<double>::infinity()},
  };
  for (bool vp : {false, true}) {
    TOstrel model(11.0, options(TOstrelCffModel::kGk2012, TOstrelFormulas::kExact, true, vp));
    for (const Case& c : cases) {
      model.Kin(0.36, 2.0, -0.25);  // a physical point first: nothing may carry over
      model.Kin(c.p.xB, c.p.Q2, c.p.t, c.E);
      for (double v : allValues(model)) EXPECT_EQ(v, 0.0) << c.name << (vp ? " vp" : "");
    }
  }
}

}  // namespace
