// Vacuum polarisation: the loops and the hadronic bands against the numbers of
// the radiative-corrections sheet (computed there by quadrature of the one-loop
// integral with mpmath, radiative/check_ir.out and refnumbers.out), and the
// factor of each piece of the cross-section when the option is on.
#include "TOstrel.h"

#include "VacuumPolarisation.h"
#include "VacuumPolarisationConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

using tostrel::vp::kElectronMass;
using tostrel::vp::kMuonMass;
using tostrel::vp::kTauMass;

// Half a unit in the last printed decimal of a reference number (the double
// computation itself is exact to ~1e-15 against them).
constexpr double halfUnitOf(int decimals) { return 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9); }

// The lepton loops against the one-loop integral at the sheet's two points
// (check_ir.out section 5, ten decimals) and the tau loop at Q^2 = 0.01,
// where Q^2/m_tau^2 = 3e-3 (seven significant digits there).
TEST(VacuumPolarisation, LeptonLoopsAgainstTheOneLoopIntegral) {
  struct Case {
    const char* name;
    double Q2, mass, pi, tolerance;
  };
  const Case cases[] = {
      {"e at Q2 = 2", 2.0, kElectronMass, 0.0109828846, halfUnitOf(10)},
      {"mu at Q2 = 2", 2.0, kMuonMass, 0.0027517691, halfUnitOf(10)},
      {"tau at Q2 = 2", 2.0, kTauMass, 0.0000920017, halfUnitOf(10)},
      {"e at Q2 = 0.25", 0.25, kElectronMass, 0.0093728331, halfUnitOf(10)},
      {"mu at Q2 = 0.25", 0.25, kMuonMass, 0.0012918577, halfUnitOf(10)},
      {"tau at Q2 = 0.25", 0.25, kTauMass, 0.0000121591, halfUnitOf(10)},
      {"tau at Q2 = 0.01", 0.01, kTauMass, 4.903096e-7, halfUnitOf(13)},
  };
  for (const Case& c : cases) EXPECT_NEAR(tostrel::leptonLoop(c.Q2, c.mass), c.pi, c.tolerance) << c.name;
}

// The small-Q^2 series takes over from the closed form at Q^2 = 1e-3 m^2
// without a step: the closed form is good to ~1e-8 there (its terms of size
// 4m^2/Q^2 = 4000 cancel), the series to ~1e-8 (its next term).
TEST(VacuumPolarisation, SeriesJoinsTheClosedForm) {
  for (double m : {kElectronMass, kMuonMass, kTauMass}) {
    const double edge = tostrel::vp::kSeriesBelowQ2OverM2 * m * m;
    const double below = tostrel::leptonLoop(edge * (1.0 - 1e-12), m);
    const double above = tostrel::leptonLoop(edge * (1.0 + 1e-12), m);
    EXPECT_NEAR(below / above, 1.0, 1e-7) << "m " << m;
  }
  EXPECT_EQ(tostrel::leptonLoop(0.0, kElectronMass), 0.0);
}

// The hadronic part, the sum and the factors of the three pieces at the
// sheet's reference point (refnumbers.out, six decimals): Q^2 = 2 GeV^2 for the
// DVCS photon, -t = 0.25 GeV^2 for the Bethe-Heitler one.
TEST(VacuumPolarisation, SumAndFactorsAtTheReferencePoint) {
  constexpr double kSix = halfUnitOf(6);
  EXPECT_NEAR(tostrel::hadronicVacuumPolarisation(2.0), 0.005013, kSix);
  EXPECT_NEAR(tostrel::hadronicVacuumPolarisation(0.25), 0.001598, kSix);
  EXPECT_NEAR(tostrel::vacuumPolarisationPi(2.0), 0.018840, kSix);
  EXPECT_NEAR(tostrel::vacuumPolarisationPi(0.25), 0.012275, kSix);
  const double vq = vacuumPolarisationFactor(2.0), vt = vacuumPolarisationFactor(0.25);
  EXPECT_NEAR(vq * vq, 1.038772, kSix);
  EXPECT_NEAR(vt * vt, 1.025010, kSix);
  EXPECT_NEAR(vt * vq, 1.031868, kSix);
  // The ends of the generator's ranges (refnumbers.out, five decimals).
  const double v5 = vacuumPolarisationFactor(5.2), v005 = vacuumPolarisationFactor(0.005);
  EXPECT_NEAR(v5 * v5, 1.04647, halfUnitOf(5));
  EXPECT_NEAR(v005 * v005, 1.01304, halfUnitOf(5));
}

// The bands of the parametrisation meet at their edges (sqrt(Q^2) = 0.7, 2,
// 4, 10 GeV) to 1e-7 (check_ir.out); a mistyped coefficient breaks that by 1e-4 or more.
TEST(VacuumPolarisation, HadronicBandsAreContinuous) {
  for (double edge : {0.7, 2.0, 4.0, 10.0}) {
    const double below = tostrel::hadronicVacuumPolarisation(edge * edge * (1.0 - 1e-12));
    const double above = tostrel::hadronicVacuumPolarisation(edge * edge * (1.0 + 1e-12));
    EXPECT_NEAR(below, above, 1e-6) << "edge " << edge << " GeV";
  }
}

TEST(VacuumPolarisation, PublicFactorArguments) {
  EXPECT_EQ(vacuumPolarisationFactor(0.0), 1.0);
  EXPECT_THROW(vacuumPolarisationFactor(-1.0), std::invalid_argument);
  EXPECT_THROW(vacuumPolarisationFactor(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(vacuumPolarisationFactor(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// One factor per propagator: the ratio of each component with the option on
// to the same without it is V(-t)^2 for Bethe-Heitler, V(Q^2)^2 for DVCS and
// V(-t)V(Q^2) for the interference, in GetSigma and at every azimuth and
// helicity, for both formulas and with a per-call beam energy. At the
// reference point the ratios are the sheet's numbers (six decimals);
// elsewhere the factors of the public function, to rounding.
TEST(VacuumPolarisation, EachPieceTakesItsPropagatorsFactor) {
  struct Case {
    double Q2, xB, t, E;      // [GeV^2], -, [GeV^2], [GeV]
    double bh, dvcs, inter;   // expected ratios; 0: from vacuumPolarisationFactor
    double tolerance;
  };
  const Case cases[] = {
      {2.0, 0.36, -0.25, 5.75, 1.025010, 1.038772, 1.031868, halfUnitOf(6)},
      {2.0, 0.36, -0.25, 10.6, 1.025010, 1.038772, 1.031868, halfUnitOf(6)},
      {1.2, 0.20, -0.60, 5.75, 0.0, 0.0, 0.0, 1e-13},
      {3.8, 0.48, -0.90, 4.5, 0.0, 0.0, 0.0, 1e-13},
  };
  for (auto formulas : {TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002}) {
    TOstrelOptions off;
    off.formulas = formulas;
    TOstrelOptions on = off;
    on.vacuumPolarisation = true;
    TOstrel born(5.75, off), withVp(5.75, on);
    for (const Case& c : cases) {
      const double vt = vacuumPolarisationFactor(-c.t), vq = vacuumPolarisationFactor(c.Q2);
      const std::array<double, 3> expected = {c.bh > 0 ? c.bh : vt * vt, c.dvcs > 0 ? c.dvcs : vq * vq,
                                              c.inter > 0 ? c.inter : vt * vq};
      born.Kin(c.xB, c.Q2, c.t, c.E);
      withVp.Kin(c.xB, c.Q2, c.t, c.E);
      const std::string w = std::string(formulasName(formulas)) + " Q2 " + std::to_string(c.Q2) + " xB " +
                            std::to_string(c.xB) + " t " + std::to_string(c.t) + " E " + std::to_string(c.E);
      std::array<double, 4> a{}, b{};
      born.GetSigma(0.0, 0, a.data());
      withVp.GetSigma(0.0, 0, b.data());
      for (int i = 0; i < 3; ++i) {
        ASSERT_NE(a[i], 0.0) << w << " component " << i;
        EXPECT_NEAR(b[i] / a[i], expected[i], c.tolerance) << w << " average, component " << i;
      }
      EXPECT_NEAR(b[3], b[0] + b[1] + b[2], 1e-15 * std::abs(b[3])) << w;
      for (double phi : {0.2, 1.5, 3.0, 4.4})
        for (double lambda : {-1.0, 1.0}) {
          born.SigmaAtPhi(phi, lambda, a.data());
          withVp.SigmaAtPhi(phi, lambda, b.data());
          for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(b[i] / a[i], expected[i], c.tolerance)
                << w << " phi " << phi << " lambda " << lambda << " component " << i;
        }
    }
  }
}

}  // namespace
