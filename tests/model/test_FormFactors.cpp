#include "FormFactors.h"
#include "PhysicsConstants.h"

#include <gtest/gtest.h>

namespace {

using tostrel::protonFormFactors;

// Reference values of docs/physics.md (Elastic form factors) are given to 16 digits; a few ulps of
// rounding in the rational function and the Sachs-to-Dirac step.
constexpr double kReferenceTolerance = 1e-14;

TEST(FormFactors, ReferenceValuesAtMinusTPointThree) {
  const auto ff = protonFormFactors(0.30);
  EXPECT_NEAR(ff.F1, 0.5487517104716183, kReferenceTolerance * 0.55);
  EXPECT_NEAR(ff.F2, 0.8106312671567638, kReferenceTolerance * 0.81);
}

TEST(FormFactors, ChargeAndAnomalousMomentAtZero) {
  // F1(0) = charge 1, F2(0) = anomalous magnetic moment mu_p - 1: exact in any fit.
  const auto ff = protonFormFactors(0.0);
  EXPECT_DOUBLE_EQ(ff.F1, 1.0);
  EXPECT_DOUBLE_EQ(ff.F2, tostrel::kMuProton - 1.0);
}

TEST(FormFactors, SachsFormFactorsRecovered) {
  // G_E = F1 - tau F2 and G_M = F1 + F2 invert the Sachs-to-Dirac step;
  // checked against Kelly's G at tau directly. Tolerance: a few ulps.
  for (double minusT : {0.01, 0.2, 0.5, 1.0}) {
    const double tau = minusT / (4.0 * tostrel::kProtonMass * tostrel::kProtonMass);
    const auto ff = protonFormFactors(minusT);
    const double gE = tostrel::kellyForm(tostrel::kKellyElectric, tau);
    const double gM = tostrel::kMuProton * tostrel::kellyForm(tostrel::kKellyMagnetic, tau);
    EXPECT_NEAR(ff.F1 - tau * ff.F2, gE, 1e-15 * 4) << "-t = " << minusT;
    EXPECT_NEAR(ff.F1 + ff.F2, gM, 1e-15 * 12) << "-t = " << minusT;
  }
}

TEST(FormFactors, KellyFormAgainstHandEvaluation) {
  // G_E at tau = 0.5 by hand: (1 - 0.12) / (1 + 5.49 + 3.205 + 2.74625).
  EXPECT_NEAR(tostrel::kellyForm(tostrel::kKellyElectric, 0.5), 0.88 / 12.44125, 1e-16);
}

}  // namespace
