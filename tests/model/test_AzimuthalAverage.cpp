// The closed-form azimuthal average against adaptive Gauss-Kronrod quadrature.
#include "AzimuthalAverage.h"
#include "BetheHeitler.h"
#include "GeneratorRegion.h"
#include "PhysicsConstants.h"
#include "TOstrel.h"

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tostrel;

constexpr double kE = region::kBeamEnergy;
// Agreement of closed form and quadrature: both are good to ~1e-14; the
// closed form loses up to ~-log10|s| digits just above its quadrature
// threshold, so allow 1e-12.
constexpr double kAverageTolerance = 1e-12;
// Quadrature: 61-point Kronrod rule, bisected up to this depth, to this relative error.
constexpr unsigned kQuadratureDepth = 10;
constexpr double kQuadratureTolerance = 1e-14;
// The collinear peak at phi = 0 is resolved by splitting [0, pi] at pi 2^-k.
constexpr int kPeakSplits = 45;

// int_lower^upper f, mapped onto [0, 1]: Boost's adaptive Gauss-Kronrod
// compares its unscaled error estimate with a tolerance scaled by the
// interval, so on short intervals it would bisect to full depth.
double integratePiece(const std::function<double(double)>& f, double lower, double upper) {
  using Rule = boost::math::quadrature::gauss_kronrod<double, 61>;
  const double width = upper - lower;
  const auto mapped = [&](double x) { return f(lower + width * x); };
  return width * Rule::integrate(mapped, 0.0, 1.0, kQuadratureDepth, kQuadratureTolerance);
}

// (1/2pi) int_0^2pi f(phi) dphi for f even in phi, i.e. (1/pi) int_0^pi.
double averageByQuadrature(const std::function<double(double)>& f) {
  double sum = 0.0;
  double upper = kPi;
  for (int k = 0; k < kPeakSplits; ++k) {
    const double lower = upper / 2.0;
    sum += integratePiece(f, lower, upper);
    upper = lower;
  }
  sum += integratePiece(f, 0.0, upper);
  return sum / kPi;
}

struct Point {
  std::string name;
  double Q2, xB, t;
};

std::string label(const std::string& what, double Q2, double xB, double t) {
  std::ostringstream s;
  s.precision(12);
  s << what << " (Q2 " << Q2 << " xB " << xB << " t " << t << ")";
  return s.str();
}

Point fromRegion(const std::string& what, double u, double v, double w) {
  const auto p = region::at(u, v, w);
  return {label(what, p.Q2, p.xB, p.t), p.Q2, p.xB, p.t};
}

Point nearCollinear(double Q2, double xB, double offset) {
  const double tc = tCollinear(xB, Q2, leptonY(kE, xB, Q2));
  return {label("t_c + " + std::to_string(offset), Q2, xB, tc + offset), Q2, xB, tc + offset};
}

std::vector<Point> points() {
  std::vector<Point> out{
      fromRegion("middle", 0.5, 0.5, 0.5),
      fromRegion("low Q2, low xB", 0.1, 0.1, 0.3),
      fromRegion("high Q2, high xB, t near -1", 0.9, 0.9, 0.02),
      fromRegion("t at its upper bound", 0.4, 0.6, 1.0),
      fromRegion("xB at its lower bound", 0.6, 0.0, 0.5),
      fromRegion("backward corner", 0.0, 0.0, 0.7),
      nearCollinear(1.5, 0.2, 1e-3),
      nearCollinear(1.5, 0.2, -1e-5),
      nearCollinear(2.5, 0.3, 1e-5),
      nearCollinear(2.5, 0.3, -1e-7),
  };
  // K = 0 exactly: t = t_min.
  out.push_back({label("K = 0", 2.0, 0.3, tMinimum(0.3, 2.0)), 2.0, 0.3, tMinimum(0.3, 2.0)});
  // s = 1 + t/Q^2 at the quadrature fallback (s = 0, 5e-4) and just above its threshold.
  for (double sValue : {0.0, 5e-4, 2e-3}) {
    const double Q2 = 1.0 / (1.0 - sValue);  // t = -1 gives s = 1 - 1/Q2
    out.push_back({label("s = " + std::to_string(sValue), Q2, 0.15, -1.0), Q2, 0.15, -1.0});
  }
  return out;
}

TEST(AzimuthalAverage, BetheHeitlerClosedFormMatchesQuadrature) {
  for (const auto& p : points()) {
    const auto kin = makeBmkKinematics(kE, p.xB, p.Q2, p.t);
    const auto c = bhCoefficients(kin, protonFormFactors(-p.t));
    const double closed = bhAmplitudeSquaredAverage(kin, c);
    const double quadrature = averageByQuadrature([&](double phi) { return bhAmplitudeSquared(kin, c, phi); });
    EXPECT_NEAR(closed / quadrature, 1.0, kAverageTolerance) << p.name;
  }
}

TEST(AzimuthalAverage, EachHarmonicOfTheNumeratorMatchesQuadrature) {
  // The routine is generic in its numerator: check 1, c, c^2 and c^3
  // separately (in units where n1 = K, n2 = K^2, n3 = K^3), so that no
  // harmonic can hide behind another.
  const HarmonicNumerator numerators[] = {{1.0, 0.0, 0.0},      {0.0, 1.0, 0.0},       {0.0, 0.0, 1.0},
                                          {0.0, 0.0, 0.0, 1.0}, {0.7, -2.0, 3.0},      {0.7, -2.0, 3.0, -1.5}};
  for (const auto& p : points()) {
    const auto kin = makeBmkKinematics(kE, p.xB, p.Q2, p.t);
    if (kin.K == 0.0) continue;  // c and c^2 terms vanish; covered below
    for (const auto& n : numerators) {
      const double closed = averageOverPropagators(kin, n);
      const double quadrature = averageByQuadrature([&](double phi) {
        const double c = -std::cos(phi);
        const double p1 = p1AtPhi(kin, phi);
        return (n.n0 + n.n1OverK * kin.K * c + n.n2OverK2 * kin.K2 * c * c + n.n3OverK3 * kin.K2 * kin.K * c * c * c) /
               (p1 * (kin.s - p1));
      });
      // A single harmonic can be far smaller than the partial fractions that
      // give it (at small K, <K^2 c^2/(P1 P2)> ~ K^2 from terms of order
      // n2/b^2): the rounding scale is the larger of <|N|/|P1 P2|> and the
      // coefficients n1/b, n2/b^2.
      const double magnitude = averageByQuadrature([&](double phi) {
        const double c = -std::cos(phi);
        const double p1 = p1AtPhi(kin, phi);
        return (std::abs(n.n0) + std::abs(n.n1OverK * kin.K * c) + std::abs(n.n2OverK2 * kin.K2 * c * c) +
                std::abs(n.n3OverK3 * kin.K2 * kin.K * c * c * c)) /
               std::abs(p1 * (kin.s - p1));
      });
      const double b = kin.bOverK;
      // The cubic's partial fractions carry n3 (a2 - a1)/b^3 as well.
      const double scale = magnitude + std::abs(n.n1OverK / b) + std::abs(n.n2OverK2 / (b * b)) +
                           std::abs(n.n3OverK3 / (b * b * b)) * (1.0 + std::abs(kin.a2 - kin.a1));
      EXPECT_NEAR(closed, quadrature, kAverageTolerance * scale)
          << p.name << " numerator " << n.n0 << ", " << n.n1OverK << " K, " << n.n2OverK2 << " K^2, " << n.n3OverK3
          << " K^3";
    }
  }
}

// Within kCollinearScale of the collinear curve the exact-kinematics
// interference average loses digits like 1/|t - t_c|: its numerator nearly
// vanishes where P1 does, so the partial fraction over P1 (of order
// 1/|t - t_c|) is a remainder of larger terms. (1e-12 at 2e-4 GeV^2, 1e-9 at
// 2e-7 GeV^2; the formula sheet finds 7e-12 at 1e-4.)
constexpr double kCollinearScale = 2e-4;  // [GeV^2]

class InterferenceAverage : public ::testing::TestWithParam<TOstrelFormulas> {};
INSTANTIATE_TEST_SUITE_P(Formulas, InterferenceAverage,
                         ::testing::Values(TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002),
                         [](const ::testing::TestParamInfo<TOstrelFormulas>& p) {
                           return std::string(formulasName(p.param));
                         });

TEST_P(InterferenceAverage, OfTheModelMatchesQuadrature) {
  // GetSigma's interference (closed form) against quadrature of SigmaAtPhi's
  // over the azimuth. The interference changes sign over phi and its average
  // can be a small remainder of its harmonics: the rounding scale is <|I|>.
  TOstrelOptions options;
  options.formulas = GetParam();
  TOstrel model(kE, options);
  std::array<double, 4> sigma{};
  std::vector<Point> all = points();
  // The formula sheet's reference points, and 1e-4 GeV^2 from the collinear curve.
  for (const Point& r : {Point{"reference 1", 1.2, 0.12, -0.8}, Point{"reference 2", 1.5, 0.2, -0.15},
                         Point{"reference 3", 2.0, 0.25, -0.35}, Point{"reference 4", 2.5, 0.36, -0.25},
                         Point{"reference 5", 3.0, 0.45, -0.6}, Point{"reference 6", 4.0, 0.48, -0.95}})
    all.push_back(r);
  all.push_back(nearCollinear(2.0, 0.25, 1e-4));
  all.push_back(nearCollinear(2.0, 0.25, -1e-4));
  for (const auto& p : all) {
    model.Kin(p.xB, p.Q2, p.t);
    model.GetSigma(0.0, 0, sigma.data());
    const double closed = sigma[2];
    const auto at = [&](double phi) {
      model.SigmaAtPhi(phi, 0.0, sigma.data());
      return sigma[2];
    };
    const double quadrature = averageByQuadrature(at);
    const double magnitude = averageByQuadrature([&](double phi) { return std::abs(at(phi)); });
    ASSERT_GT(magnitude, 0.0) << p.name;
    const double distance = std::abs(p.t - tCollinear(p.xB, p.Q2, leptonY(kE, p.xB, p.Q2)));
    const double collinear = GetParam() == TOstrelFormulas::kExact ? std::max(1.0, kCollinearScale / distance) : 1.0;
    EXPECT_NEAR(closed, quadrature, kAverageTolerance * collinear * magnitude) << p.name;
  }
}

TEST(AzimuthalAverage, KZeroLimitIsConstantOverProduct) {
  // At K = 0 the propagators do not depend on the azimuth: <N/(P1 P2)> = n0/(a1 a2),
  // whatever the (finite) n1/K and n2/K^2. Rounding of a few operations.
  const auto kin = makeBmkKinematics(kE, 0.3, 2.0, tMinimum(0.3, 2.0));
  ASSERT_EQ(kin.K, 0.0);
  const double expected = 1.3 / (kin.a1 * kin.a2);
  EXPECT_NEAR(averageOverPropagators(kin, {1.3, 5.0, -7.0}), expected, 1e-14 * std::abs(expected));
}

TEST(AzimuthalAverage, CollinearDivergenceIsOneOverDistance) {
  // <1/P1> = -y(1+eps^2)/(sqrt(kappa)|t - t_c|): halving the distance to the
  // collinear curve doubles the average of 1/(P1 P2) to leading order.
  const double Q2 = 2.5, xB = 0.3;
  const double tc = tCollinear(xB, Q2, leptonY(kE, xB, Q2));
  const auto near = makeBmkKinematics(kE, xB, Q2, tc + 2e-7);
  const auto nearer = makeBmkKinematics(kE, xB, Q2, tc + 1e-7);
  const double ratio = averageOverPropagators(nearer, {1.0, 0.0, 0.0}) / averageOverPropagators(near, {1.0, 0.0, 0.0});
  EXPECT_NEAR(ratio, 2.0, 1e-5);  // corrections of relative order |t - t_c| / |t_c|
}

}  // namespace
