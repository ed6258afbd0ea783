// The gk2012 parameter set (Kroll, Moutarde, Sabatie 2013) against the
// reference values of an independent implementation (docs/cff-models.md, 1.2
// and 1.5), and its new pieces against quadrature of their definitions.

#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "ComptonFormFactors.h"
#include "Gk12OnLine.h"
#include "PhysicsConstants.h"

using tostrel::ComptonFormFactors;
using tostrel::evaluateCffs;
using tostrel::gpd::GpdSet;

namespace {

// The skewness of the reference values, xi = xB (1 + t/2Q^2)/(2 - xB + xB t/Q^2).
double referenceSkewness(double xB, double t, double Q2) {
  return xB * (1.0 + t / (2.0 * Q2)) / (2.0 - xB + xB * t / Q2);
}

// The eight real numbers of a CFF set.
struct Parts {
  double reH, imH, reE, imE, reHt, imHt, reEt, imEt;
};
Parts parts(const ComptonFormFactors& f) {
  return {f.H.real(), f.H.imag(), f.E.real(), f.E.imag(), f.Ht.real(), f.Ht.imag(), f.Et.real(), f.Et.imag()};
}

// Values printed to 7 significant digits: 1e-6 relative covers their rounding
// (5e-7) and the evaluation.
constexpr double kSevenDigits = 1e-6;

void expectParts(const Parts& got, const Parts& want, const std::string& where) {
  const double g[] = {got.reH, got.imH, got.reE, got.imE, got.reHt, got.imHt, got.reEt, got.imEt};
  const double w[] = {want.reH, want.imH, want.reE, want.imE, want.reHt, want.imHt, want.reEt, want.imEt};
  const char* const names[] = {"Re H", "Im H", "Re E", "Im E", "Re Ht", "Im Ht", "Re Et", "Im Et"};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(g[k], w[k], kSevenDigits * std::abs(w[k])) << names[k] << " at " << where;
}

struct Point {
  double Q2, xB, t;
};
std::string name(const Point& p) {
  return "Q2 = " + std::to_string(p.Q2) + ", xB = " + std::to_string(p.xB) + ", t = " + std::to_string(p.t);
}

// The six points of the exact-kinematics notes.
constexpr Point kPoints[] = {{1.20, 0.120, -0.800}, {1.50, 0.200, -0.150}, {2.00, 0.250, -0.350},
                             {2.50, 0.360, -0.250}, {3.00, 0.450, -0.600}, {4.00, 0.480, -0.950}};

}  // namespace

// Default setting (scale floor 1.69, D-term on), and Re H, Re E without the
// D-term; H must be that of gk2009 to the last bit (H is unchanged).
TEST(Gk12, ReferenceCffs) {
  const Parts withDTerm[] = {
      {-2.928306, 3.434851, -0.677406, -1.286109, 0.03848973, 1.108697, 19.12129, 12.2308},
      {-3.648352, 10.60752, 0.1735167, 0.1184634, 1.281824, 2.385274, 121.3226, 32.22686},
      {-2.875911, 5.490501, 0.4743141, 0.4661486, 0.7994298, 1.851178, 40.60328, 17.52826},
      {-2.233934, 4.584134, 1.757148, 0.8674157, 1.172179, 1.781635, 43.49864, 13.11628},
      {-1.340722, 2.005676, 1.102121, 0.5338466, 0.7291134, 1.220547, 12.57876, 4.964018},
      {-0.9220259, 1.119642, 0.6623457, 0.334376, 0.4721118, 0.9197949, 5.341488, 2.429233},
  };
  const double withoutDTerm[][2] = {{-1.921432, -1.68428},     {-0.2397292, -3.235107}, {-0.6708371, -1.73076},
                                    {0.4842179, -0.9610036},  {0.04766508, -0.2862658}, {-0.1128458, -0.1468344}};
  for (int i = 0; i < 6; ++i) {
    const Point& p = kPoints[i];
    const double xi = referenceSkewness(p.xB, p.t, p.Q2);
    const ComptonFormFactors on = evaluateCffs(xi, p.t, p.Q2, true);
    const ComptonFormFactors off = evaluateCffs(xi, p.t, p.Q2, false);
    expectParts(parts(on), withDTerm[i], name(p));
    EXPECT_NEAR(off.H.real(), withoutDTerm[i][0], kSevenDigits * std::abs(withoutDTerm[i][0])) << name(p);
    EXPECT_NEAR(off.E.real(), withoutDTerm[i][1], kSevenDigits * std::abs(withoutDTerm[i][1])) << name(p);
    EXPECT_EQ(on.H, evaluateCffs(xi, p.t, p.Q2, true, GpdSet::gk2009).H) << name(p);
  }
}

// The published setting without a scale floor changes the two points below
// 1.69 GeV^2 (H included); with the floor, every Q^2 below it gives the CFFs
// at the floor.
TEST(Gk12, ScaleFloor) {
  const Parts noFloor[] = {
      {-2.992818, 3.655092, -0.5655971, -1.055949, 0.006891279, 1.067204, 19.12129, 12.2308},
      {-3.639583, 10.80329, 0.2649819, 0.1974591, 1.243237, 2.370506, 121.3226, 32.22686},
  };
  const double noFloorWithoutDTerm[][2] = {{-1.985945, -1.572471}, {-0.2309599, -3.143641}};
  for (int i = 0; i < 2; ++i) {
    const Point& p = kPoints[i];
    const double xi = referenceSkewness(p.xB, p.t, p.Q2);
    expectParts(parts(evaluateCffs(xi, p.t, p.Q2, true, GpdSet::gk2012, 0.0)), noFloor[i], name(p) + ", no floor");
    const ComptonFormFactors off = evaluateCffs(xi, p.t, p.Q2, false, GpdSet::gk2012, 0.0);
    EXPECT_NEAR(off.H.real(), noFloorWithoutDTerm[i][0], kSevenDigits * std::abs(noFloorWithoutDTerm[i][0]));
    EXPECT_NEAR(off.E.real(), noFloorWithoutDTerm[i][1], kSevenDigits * std::abs(noFloorWithoutDTerm[i][1]));
  }
  const ComptonFormFactors atFloor = evaluateCffs(0.07, -0.15, tostrel::gpd::kScaleFloor);
  for (double Q2 : {0.8, 1.2, 1.6899}) {
    const ComptonFormFactors f = evaluateCffs(0.07, -0.15, Q2);
    EXPECT_EQ(f.H, atFloor.H) << "Q2 = " << Q2;
    EXPECT_EQ(f.E, atFloor.E) << "Q2 = " << Q2;
    EXPECT_EQ(f.Ht, atFloor.Ht) << "Q2 = " << Q2;
  }
  // Above the floor the sea E and Htilde follow the scale; the non-pole
  // Etilde does not.
  const ComptonFormFactors above = evaluateCffs(0.07, -0.15, 3.0);
  EXPECT_GT(std::abs(above.E - atFloor.E), 1e-3);
  EXPECT_GT(std::abs(above.Ht - atFloor.Ht), 1e-3);
  EXPECT_EQ(above.Et, atFloor.Et);
}

// The pieces at given (Q^2, xi, t), without the D-term: the valence E is
// gk2009's E, the sea E is the rest, Htilde, the pion pole and the non-pole
// Etilde (Etilde minus the pole). At xi = 0.07 the sea makes Im E negative.
TEST(Gk12, Pieces) {
  struct Case {
    double Q2, xi, t;
    std::complex<double> eValence, eSea, ht;
    double pole;
    std::complex<double> etNonPole;
  };
  const Case cases[] = {
      {2.0, 0.2, -0.3, {-0.02457414, 1.585309}, {-0.9301761, -0.756104}, {1.006613, 1.752099}, 15.02423,
       {22.48384, 12.87812}},
      {4.0, 0.33, -1.0, {0.01389801, 0.3568701}, {-0.1067521, -0.0533232}, {0.4799129, 0.8555314}, 1.180042,
       {3.393779, 1.960873}},
      {1.69, 0.07, -0.12, {-1.764102, 4.774816}, {-3.689167, -6.705323}, {1.511193, 2.731556}, 154.7536,
       {58.61961, 47.81625}},
  };
  auto expectComplex = [](std::complex<double> got, std::complex<double> want, const std::string& what) {
    EXPECT_NEAR(got.real(), want.real(), kSevenDigits * std::abs(want.real())) << "Re " << what;
    EXPECT_NEAR(got.imag(), want.imag(), kSevenDigits * std::abs(want.imag())) << "Im " << what;
  };
  for (const Case& c : cases) {
    const std::string where = " at Q2 = " + std::to_string(c.Q2) + ", xi = " + std::to_string(c.xi);
    const ComptonFormFactors f = evaluateCffs(c.xi, c.t, c.Q2, false);
    const ComptonFormFactors old = evaluateCffs(c.xi, c.t, c.Q2, false, GpdSet::gk2009);
    const double pole = tostrel::pionPoleEt(c.xi, c.t);
    expectComplex(old.E, c.eValence, "E valence" + where);
    expectComplex(f.E - old.E, c.eSea, "E sea" + where);
    expectComplex(f.Ht, c.ht, "Ht" + where);
    EXPECT_NEAR(pole, c.pole, kSevenDigits * c.pole) << "pion pole" << where;
    expectComplex(f.Et - pole, c.etNonPole, "Et non-pole" + where);
  }
  EXPECT_LT(evaluateCffs(0.07, -0.2, 2.0).E.imag(), 0.0);
  EXPECT_GT(evaluateCffs(0.07, -0.2, 2.0).Et.imag(), 0.0);
}

// The scale-dependent Htilde coefficients at the notes' nodes: A_q(L),
// eta_q / A_q(L) and b_E = 0.9 b_s (1.2 and 1.5 without the floor).
TEST(Gk12, HtildeNormalisationAndSeaSlope) {
  struct Case {
    double mu2, Au, etaOverAu, Ad, etaOverAd, bE;
  };
  const Case cases[] = {
      {1.20, 0.2651782, 3.491992, -0.3312855, 1.029324, 2.128507},
      {1.50, 0.2680479, 3.454607, -0.3432018, 0.9935845, 2.098197},
      {1.69, 0.2695816, 3.434952, -0.3495708, 0.9754821, 2.080918},
      {2.0, 0.2717475, 3.407575, -0.3585647, 0.9510139, 2.055298},
      {4.0, 0.2806616, 3.299347, -0.3955803, 0.8620248, 1.936654},
  };
  using namespace tostrel::gpd;
  for (const Case& c : cases) {
    const double L = std::log(c.mu2 / kReferenceScale);
    const double Au = htNormalisation(kCoeffHtU, L), Ad = htNormalisation(kCoeffHtD, L);
    SCOPED_TRACE("mu2 = " + std::to_string(c.mu2));
    EXPECT_NEAR(Au, c.Au, kSevenDigits * std::abs(c.Au));
    EXPECT_NEAR(Ad, c.Ad, kSevenDigits * std::abs(c.Ad));
    EXPECT_NEAR(kAxialChargeU / Au, c.etaOverAu, kSevenDigits * c.etaOverAu);
    EXPECT_NEAR(kAxialChargeD / Ad, c.etaOverAd, kSevenDigits * c.etaOverAd);
    EXPECT_NEAR(gk12ScaleParameters(scaleParameters(c.mu2, 0.0)).bE, c.bE, kSevenDigits * c.bE);
    // The normalisation holds by quadrature of the forward function at every L:
    // int_0^1 eta/A x^-0.48 (1-x)^3 sum_i c~_i x^i dx = eta.
    for (const auto* coeff : {&kCoeffHtU, &kCoeffHtD}) {
      const double A = htNormalisation(*coeff, L);
      auto forward = [&](double x) {
        double shape = 0.0;
        for (int i = 0; i < kHtTerms; ++i) shape += ((*coeff)[i].at4 + (*coeff)[i].slope * L) * std::pow(x, i);
        return std::pow(x, -kValenceIntercept) * std::pow(1.0 - x, 3) * shape / A;
      };
      boost::math::quadrature::tanh_sinh<double> integrator;
      EXPECT_NEAR(integrator.integrate(forward, 0.0, 1.0), 1.0, 1e-12);
    }
  }
}

// The closed forms on the line with exponents shifted by whole units, which
// carry the sea E ((1-x)^7, profile 2) and the non-pole Etilde ((1-x)^5,
// profile 1), against direct quadrature of the double-distribution integral
//   g(xi) = int_0^z dbeta / xi  f(beta) w_n(beta, 1 - beta/xi),  z = 2xi/(1+xi).
TEST(Gk12, ShiftedClosedFormsAgainstQuadrature) {
  using tostrel::gpd::crossoverProfile1;
  using tostrel::gpd::crossoverProfile2;
  // m: the sea exponent -delta_s - 0.15 t (down to -1.11) for profile 2, and
  // m + 0.6 (the range of -0.48 - 0.45 t) for profile 1.
  struct Case {
    double xi, m;
  };
  const Case cases[] = {{0.07, -1.05}, {0.2, -0.9}, {0.33, -0.3}, {0.2, 0.1}};
  for (const Case& c : cases) {
    const double z = 2.0 * c.xi / (1.0 + c.xi);
    auto doubleDistribution = [&](int profile, double m, double power) {
      auto integrand = [&](double beta) {
        const double alpha = 1.0 - beta / c.xi;
        const double room = (1.0 - beta) * (1.0 - beta) - alpha * alpha;
        const double w = profile == 1 ? 0.75 * room / std::pow(1.0 - beta, 3)
                                      : 15.0 / 16.0 * room * room / std::pow(1.0 - beta, 5);
        return std::pow(beta, m) * std::pow(1.0 - beta, power) * w / c.xi;
      };
      return boost::math::quadrature::gauss_kronrod<double, 61>::integrate(integrand, 0.0, z, 15, 1e-13);
    };
    const double m1 = c.m + 0.6;
    const double sea = crossoverProfile2(c.xi, c.m) - 2.0 * crossoverProfile2(c.xi, c.m + 1.0) +
                       crossoverProfile2(c.xi, c.m + 2.0);
    const double nonPole = crossoverProfile1(c.xi, m1, 3.0) - 2.0 * crossoverProfile1(c.xi, m1 + 1.0, 3.0) +
                           crossoverProfile1(c.xi, m1 + 2.0, 3.0);
    SCOPED_TRACE("xi = " + std::to_string(c.xi) + ", m = " + std::to_string(c.m));
    const double seaQuadrature = doubleDistribution(2, c.m, 7.0);
    const double nonPoleQuadrature = doubleDistribution(1, m1, 5.0);
    EXPECT_NEAR(sea, seaQuadrature, 1e-9 * std::abs(seaQuadrature));
    EXPECT_NEAR(nonPole, nonPoleQuadrature, 1e-9 * std::abs(nonPoleQuadrature));
  }
}

// The pion pole of gk2012 against the convolution of its GPD,
//   Re Et = sum_q e_q^2 int_-xi^xi dx [1/(xi-x) + 1/(xi+x)] Et^q(x),
//   Et^u = -Et^d = F_P(t)/(4 xi) phi((x+xi)/(2xi)),  phi(z) = 6z(1-z)[1 + a2 C2^(3/2)(2z-1)],
// with F_P = 4 M^2 g_A (Lambda^2 - m_pi^2)/[(m_pi^2 - t)(Lambda^2 - t)]: the
// distribution amplitude vanishes at both ends, so there is no principal value.
TEST(Gk12, PionPoleIsTheConvolutionOfItsGpd) {
  using namespace tostrel::gpd;
  for (double xi : {0.05, 0.2, 0.33})
    for (double t : {-0.1, -0.6}) {
      const double lambda2 = kPoleCutoff * kPoleCutoff, pion2 = kPolePionMass * kPolePionMass;
      const double fP = 4.0 * tostrel::kProtonMass * tostrel::kProtonMass * kPoleAxialCoupling * (lambda2 - pion2) /
                        ((pion2 - t) * (lambda2 - t));
      auto integrand = [&](double x) {
        const double z = (x + xi) / (2.0 * xi), y = 2.0 * z - 1.0;
        const double phi = 6.0 * z * (1.0 - z) * (1.0 + kPionDaA2 * (15.0 * y * y - 3.0) / 2.0);
        const double isovector = (kChargeU2 - kChargeD2) * fP / (4.0 * xi) * phi;
        return (1.0 / (xi - x) + 1.0 / (xi + x)) * isovector;
      };
      const double convolution =
          boost::math::quadrature::gauss_kronrod<double, 61>::integrate(integrand, -xi, xi, 10, 1e-13);
      EXPECT_NEAR(tostrel::pionPoleEt(xi, t), convolution, 1e-10 * convolution) << "xi = " << xi << ", t = " << t;
    }
}
