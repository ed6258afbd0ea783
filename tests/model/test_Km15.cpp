// The KM15 model against the reference values of docs/cff-models.md (2.4, 2.9),
// its evolution against the laws it must obey, and the complex log-gamma and
// digamma against closed forms on complex arguments.

#include <gtest/gtest.h>

#include <boost/math/special_functions/digamma.hpp>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "ComplexGamma.h"
#include "DispersionIntegral.h"
#include "Km15.h"

using tostrel::ComptonFormFactors;
using namespace tostrel::km15;

namespace {

constexpr double kPi = std::numbers::pi;

// Values printed to 7 significant digits: 1e-6 relative covers their rounding
// (5e-7) and the evaluation.
constexpr double kSevenDigits = 1e-6;

void expectComplex(Complex got, Complex want, double relative, const std::string& what) {
  EXPECT_NEAR(got.real(), want.real(), relative * std::abs(want.real())) << "Re " << what;
  EXPECT_NEAR(got.imag(), want.imag(), relative * std::abs(want.imag())) << "Im " << what;
}

}  // namespace

// Closed forms on vertical lines, carried to the region the contour needs
// (Re z in [2, 8]) by the recurrences: |Gamma(1/2 + iy)|^2 = pi / cosh(pi y),
// |Gamma(1 + iy)|^2 = pi y / sinh(pi y), Im psi(1/2 + iy) = (pi/2) tanh(pi y),
// Im psi(1 + iy) = -1/(2y) + (pi/2) coth(pi y). On the real axis, the
// standard library's lgamma and Boost's digamma. The model needs 1e-13.
TEST(ComplexGamma, ClosedFormsAndRealAxis) {
  constexpr double kAccuracy = 1e-13;
  for (double y : {0.1, 1.0, 3.7, 10.0})
    for (int shift : {2, 4, 7}) {
      for (double base : {0.5, 1.0}) {
        const Complex z0(base, y);
        Complex product = 1.0, harmonic = 0.0;
        for (int k = 0; k < shift; ++k) {
          product *= z0 + static_cast<double>(k);
          harmonic += 1.0 / (z0 + static_cast<double>(k));
        }
        const Complex z = z0 + static_cast<double>(shift);
        const double logModulus2 = base == 0.5 ? std::log(kPi / std::cosh(kPi * y)) : std::log(kPi * y / std::sinh(kPi * y));
        const double imPsi0 = base == 0.5 ? 0.5 * kPi * std::tanh(kPi * y) : -0.5 / y + 0.5 * kPi / std::tanh(kPi * y);
        const std::string where = "z = " + std::to_string(z.real()) + " + " + std::to_string(y) + "i";
        // ln|Gamma(z)|^2 = ln|product|^2 + ln|Gamma(z0)|^2.
        EXPECT_NEAR(2.0 * tostrel::logGamma(z).real(), 2.0 * std::log(std::abs(product)) + logModulus2,
                    2.0 * kAccuracy * (1.0 + std::abs(logModulus2)))
            << where;
        const Complex psi = tostrel::digamma(z);
        EXPECT_NEAR(psi.imag(), imPsi0 + harmonic.imag(), kAccuracy * std::abs(psi)) << where;
      }
    }
  for (double x : {2.0, 2.35, 3.1, 5.5, 7.35, 12.0}) {
    EXPECT_NEAR(tostrel::logGamma(x).real(), std::lgamma(x), kAccuracy * std::max(1.0, std::lgamma(x))) << x;
    EXPECT_NEAR(tostrel::logGamma(x).imag(), 0.0, kAccuracy) << x;
    EXPECT_NEAR(tostrel::digamma(x).real(), boost::math::digamma(x), kAccuracy * boost::math::digamma(x)) << x;
  }
  // Across the switch to the asymptotic series (Re z = 10) the recurrences
  // hold: Gamma(z + 1) = z Gamma(z), psi(z + 1) = psi(z) + 1/z.
  for (const Complex z : {Complex(9.6, 0.4), Complex(9.1, -7.0), Complex(2.85, 10.0)}) {
    const Complex ratio = std::exp(tostrel::logGamma(z + 1.0) - tostrel::logGamma(z));
    EXPECT_NEAR(std::abs(ratio / z - 1.0), 0.0, kAccuracy * std::abs(z));
    EXPECT_NEAR(std::abs(tostrel::digamma(z + 1.0) - tostrel::digamma(z) - 1.0 / z), 0.0, kAccuracy);
  }
}

// One-loop a = alpha_s / (2 pi) at the notes' scales (7 digits).
TEST(Km15, Coupling) {
  const double cases[][2] = {{1.5, 0.06957388}, {2.0, 0.0642183}, {2.5, 0.0606}, {4.0, 0.05417118}, {8.0, 0.04684255}};
  for (const auto& c : cases) EXPECT_NEAR(coupling(c[0]), c[1], kSevenDigits * c[1]) << "Q2 = " << c[0];
  EXPECT_DOUBLE_EQ(kGluonNorm, 0.44796088791203994);
}

// The unit values of the notes at t = -0.2 and Q^2 = 2: the Wilson
// coefficient, the evolution operator's quark row, the moments, and the
// anomalous dimensions at n = 1.35 + 1i. They localise an error before the
// CFFs show it.
TEST(Km15, UnitValues) {
  struct Case {
    Complex j, wilson, eQQ, eQG, mQ, mG;
  };
  const Case cases[] = {
      {{0.35, 1.0}, {1.501097, 0.8413693}, {1.054753, 0.06573503}, {-0.06165363, 0.02878082},
       {-0.1389287, 0.07298049}, {-0.4083474, 0.1652951}},
      {{0.35, 5.0}, {-1.182485, 0.2657807}, {1.168474, 0.1569200}, {-0.02360302, 0.02452334},
       {-0.0003953307, -0.0005272786}, {0.0009383195, -0.002086805}},
  };
  const SeaModel model = km15SeaModel();
  for (const Case& c : cases) {
    const std::string at = " at j = " + std::to_string(c.j.real()) + " + " + std::to_string(c.j.imag()) + "i";
    const Evolution e = evolution(c.j, kInputScale, 2.0);
    expectComplex(wilsonCoefficient(c.j), c.wilson, kSevenDigits, "N" + at);
    expectComplex(e.qq, c.eQQ, kSevenDigits, "E_QQ" + at);
    expectComplex(e.qg, c.eQG, kSevenDigits, "E_QG" + at);
    expectComplex(conformalMoment(model.quark, c.j, -0.2), c.mQ, kSevenDigits, "M_Q" + at);
    expectComplex(conformalMoment(model.gluon, c.j, -0.2), c.mG, kSevenDigits, "M_G" + at);
  }
  const AnomalousDimensions g = anomalousDimensions({1.35, 1.0});
  expectComplex(g.qq, {2.756466, 3.138608}, kSevenDigits, "gamma_QQ");
  expectComplex(g.qg, {-2.447089, 1.690381}, kSevenDigits, "gamma_QG");
  expectComplex(g.gq, {-0.07280149, 3.270563}, kSevenDigits, "gamma_GQ");
  expectComplex(g.gg, {8.540229, 13.15285}, kSevenDigits, "gamma_GG");
}

// Conservation laws and the group law of the evolution: gamma_QQ(n = 1) = 0
// (quark number); at n = 2 the momentum eigenvalue is 0, so each column of
// E(j = 1) sums to 1; E(Q0^2 -> Q0^2) = 1; and E(Q0 -> Q2) = E(Q1 -> Q2) E(Q0 -> Q1).
TEST(Km15, EvolutionLaws) {
  constexpr double kRounding = 1e-13;
  EXPECT_NEAR(std::abs(anomalousDimensions(1.0).qq), 0.0, kRounding);
  const AnomalousDimensions g2 = anomalousDimensions(2.0);
  EXPECT_NEAR(std::abs(g2.qq + g2.gq), 0.0, kRounding);  // zero column sums: (1, 1) is a left eigenvector, eigenvalue 0
  EXPECT_NEAR(std::abs(g2.qg + g2.gg), 0.0, kRounding);
  for (double Q2 : {1.5, 8.0}) {
    const Evolution e = evolution(1.0, kInputScale, Q2);
    EXPECT_NEAR(std::abs(e.qq + e.gq - 1.0), 0.0, kRounding) << "Q2 = " << Q2;
    EXPECT_NEAR(std::abs(e.qg + e.gg - 1.0), 0.0, kRounding) << "Q2 = " << Q2;
  }
  for (const Complex j : {Complex(0.35, 0.2), Complex(2.35, 7.0)}) {
    const Evolution one = evolution(j, kInputScale, kInputScale);
    EXPECT_NEAR(std::abs(one.qq - 1.0), 0.0, kRounding);
    EXPECT_NEAR(std::abs(one.qg), 0.0, kRounding);
    const Evolution a = evolution(j, 4.0, 2.5), b = evolution(j, 2.5, 1.5), ab = evolution(j, 4.0, 1.5);
    EXPECT_NEAR(std::abs(b.qq * a.qq + b.qg * a.gq - ab.qq), 0.0, kRounding * std::abs(ab.qq));
    EXPECT_NEAR(std::abs(b.qq * a.qg + b.qg * a.gg - ab.qg), 0.0, kRounding * std::abs(ab.qq));
  }
}

// The CFFs at the notes' eight points (xi given directly), and the pieces of H.
// The point at Q^2 = 1.5 is the frozen scale.
TEST(Km15, ReferenceCffs) {
  struct Case {
    double xi, t, Q2;
    double reH, imH, reE, reHt, imHt, reEt;
    double reSea, imSea, reValence, imValence, delta;
  };
  const Case cases[] = {
      {0.01, -0.2, 4.0, 7.764978, 70.36191, 2.137444, 2.065522, 4.467572, 2544.278, 20.82201, 62.29458, -10.91959,
       8.067335, 2.137444},
      {0.1, -0.1, 2.0, -2.497361, 7.600203, 2.422189, 2.038275, 2.496138, 472.9814, 2.673816, 2.399247, -2.748988,
       5.200956, 2.422189},
      {0.2, -0.3, 1.8, -2.487613, 2.772950, 1.900110, 0.9869855, 1.408587, 86.34059, 0.555166, 0.2410122, -1.142669,
       2.531937, 1.900110},
      {0.22, -0.17, 2.2, -2.283027, 3.375645, 2.217354, 1.393361, 1.512700, 134.4454, 0.808568, 0.3344657,
       -0.8742402, 3.041180, 2.217354},
      {0.25, -0.37, 2.1, -2.201462, 2.207571, 1.756738, 0.8356288, 1.187480, 56.17857, 0.3696738, 0.1258241,
       -0.814397, 2.081747, 1.756738},
      {0.35, -0.5, 3.0, -1.773127, 1.595909, 1.530285, 0.6715738, 0.9076839, 29.61569, 0.1799494, 0.03739321,
       -0.4227908, 1.558516, 1.530285},
      {0.05, -0.6, 8.0, -1.911996, 4.698307, 1.384613, 0.08726045, 1.217607, 171.7629, 2.111098, 3.120569, -2.638482,
       1.577739, 1.384613},
      {0.4, -0.2, 1.5, -1.940223, 2.007332, 2.137444, 1.182600, 0.9724377, 63.60696, 0.1547941, -0.008186758,
       0.04242728, 2.015518, 2.137444},
  };
  const SeaModel model = km15SeaModel();
  for (const Case& c : cases) {
    const std::string at = " at xi = " + std::to_string(c.xi) + ", t = " + std::to_string(c.t) +
                           ", Q2 = " + std::to_string(c.Q2);
    const ComptonFormFactors f = evaluateKm15Cffs(c.xi, c.t, c.Q2);
    expectComplex(f.H, {c.reH, c.imH}, kSevenDigits, "H" + at);
    expectComplex(f.E, {c.reE, 0.0}, kSevenDigits, "E" + at);
    expectComplex(f.Ht, {c.reHt, c.imHt}, kSevenDigits, "Ht" + at);
    expectComplex(f.Et, {c.reEt, 0.0}, kSevenDigits, "Et" + at);
    expectComplex(seaH(model, c.xi, c.t, c.Q2), {c.reSea, c.imSea}, kSevenDigits, "H sea" + at);
    EXPECT_NEAR(valenceImaginaryPart(kValenceH, c.xi, c.t), c.imValence, kSevenDigits * c.imValence) << at;
    EXPECT_NEAR(subtractionConstant(c.t), c.delta, kSevenDigits * c.delta) << at;
    // Re H = Re H_sea + Re H_val - Delta_KM and E = +Delta_KM: the signs of the subtraction.
    EXPECT_NEAR(f.H.real(), c.reSea + c.reValence - c.delta, 3e-6) << at;
  }
  // The authors' published point, to the digits they give.
  const ComptonFormFactors published = evaluateKm15Cffs(0.01, -0.2, 4.0);
  EXPECT_NEAR(published.H.imag(), 70.3619128283078, 1e-9 * 70.36);
  EXPECT_NEAR(published.H.real(), 7.764977856195072, 1e-9 * 7.76);
}

// The evolution test model of the notes (a conformal-moment sea with E, no
// valence part) at xi = 0.01, t = -0.2: Q^2 = 4 is the input scale, 8 and 2
// exercise forward and backward evolution, the contour and alpha_s.
TEST(Km15, EvolutionTestModel) {
  const double nQ = 0.152039;
  const SeaModel model{{nQ, 1.15751, 0.15, 0.478391, kSeaPochhammer, {1.0, -0.15152, 0.0}, 0.7},
                       {kMomentumFraction - nQ, 1.24732, 0.15, 0.7, kGluonPochhammer, {1.0, -0.81217, 0.0}, -0.2}};
  struct Case {
    double Q2;
    Complex h, e;
  };
  const Case cases[] = {{4.0, {18.95401, 60.16222}, {13.26781, 42.11355}},
                        {8.0, {26.99892, 66.52583}, {13.53007, 43.60266}},
                        {2.0, {22.44237, 68.09006}, {11.22318, 37.62887}}};
  for (const Case& c : cases) {
    const std::string at = " at Q2 = " + std::to_string(c.Q2);
    expectComplex(seaH(model, 0.01, -0.2, c.Q2), c.h, kSevenDigits, "H" + at);
    expectComplex(seaH(model, 0.01, -0.2, c.Q2, true), c.e, kSevenDigits, "E" + at);
  }
}

// Below Q^2 = 1.5 GeV^2 the sea's scale is frozen: every lower Q^2 gives the
// CFFs at 1.5 (the notes: H = -2.636244 + 3.229764i at xi = 0.2, t = -0.2).
TEST(Km15, ScaleFrozenBelowDeclaredRange) {
  const ComptonFormFactors at15 = evaluateKm15Cffs(0.2, -0.2, kScaleFreeze);
  expectComplex(at15.H, {-2.636244, 3.229764}, kSevenDigits, "H at Q2 = 1.5");
  for (double Q2 : {0.8, 1.0, 1.2, 1.4999}) {
    const ComptonFormFactors f = evaluateKm15Cffs(0.2, -0.2, Q2);
    EXPECT_EQ(f.H, at15.H) << "Q2 = " << Q2;
    EXPECT_EQ(f.Ht, at15.Ht) << "Q2 = " << Q2;
  }
  EXPECT_TRUE(inDeclaredRange(0.3, -0.3, 2.0));
  EXPECT_FALSE(inDeclaredRange(0.12, -0.8, 1.2));   // -t > Q^2/4 and Q^2 < 1.5
  EXPECT_FALSE(inDeclaredRange(0.3, -0.6, 2.0));    // -t > Q^2/4
  EXPECT_FALSE(inDeclaredRange(0.3, -0.2, 1.4));    // below the scale range
  EXPECT_THROW(evaluateKm15Cffs(0.0, -0.2, 2.0), std::invalid_argument);
  EXPECT_THROW(evaluateKm15Cffs(1.0, -0.2, 2.0), std::invalid_argument);
}

// The contour quadrature, by an independent sum: tripling the nodes per
// piece (8 -> 24) changes H_sea at xi >= 0.05 by at most 2e-13 (notes); and
// moving the contour to c = 0.5, still between the moments' poles (j < 0.25)
// and the first pole of tan(pi j/2) (j = 1), changes it only by the
// truncation at y = 10, about 1e-6 at xi >= 0.2 (notes).
TEST(Km15, ContourConvergedAndFreeToMove) {
  const SeaModel model = km15SeaModel();
  const tostrel::GaussLegendreNodes rule = tostrel::gaussLegendre(24);
  auto integral = [&](double c, double xi, double t, double Q2) {
    Complex sum = 0.0;
    for (std::size_t piece = 0; piece + 1 < kContourSplits.size(); ++piece) {
      const double lo = kContourSplits[piece], width = kContourSplits[piece + 1] - lo;
      for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
        const Complex j(c, lo + width * rule.nodes[i]);
        Complex f = 0.0;
        for (int nu = 0; nu < 3; ++nu) {
          const Evolution e = evolution(j + 2.0 * nu, kInputScale, Q2);
          const Complex wilson = wilsonCoefficient(j + 2.0 * nu);
          f += 5.0 / 18.0 * wilson *
               (model.quark.waves[nu] * e.qq * conformalMoment(model.quark, j, t) +
                model.gluon.waves[nu] * e.qg * conformalMoment(model.gluon, j, t));
        }
        const Complex power = std::exp(-(j + 1.0) * std::log(xi));
        sum += width * rule.weights[i] * Complex((power * std::tan(0.5 * kPi * j) * f).real(), (power * f).real());
      }
    }
    return sum;
  };
  for (double xi : {0.05, 0.2, 0.35}) {
    const double t = -0.3, Q2 = 2.5;
    const Complex h = seaH(model, xi, t, Q2);
    EXPECT_NEAR(std::abs(h - integral(kContourAbscissa, xi, t, Q2)), 0.0, 1e-11 * std::abs(h)) << "xi = " << xi;
    if (xi >= 0.2) {
      EXPECT_NEAR(std::abs(h - integral(0.5, xi, t, Q2)), 0.0, 1e-5) << "c = 0.5, xi = " << xi;
    }
  }
}

// The CFFs that enter the cross-sections at the six points of the
// exact-kinematics notes, at KM15's own argument xi = xB/(2 - xB); the first
// point (Q^2 = 1.2) has its sea frozen at 1.5. Im E = Im Et = 0 throughout.
TEST(Km15, CffsAtTheCrossSectionPoints) {
  struct Case {
    double Q2, xB, t, xi, reH, imH, reE, reHt, imHt, reEt;
  };
  const Case cases[] = {
      {1.20, 0.120, -0.800, 0.06382979, -2.406701, 1.717388, 1.149374, -0.07068987, 0.8361217, 99.30773},
      {1.50, 0.200, -0.150, 0.1111111, -3.160889, 5.474688, 2.273144, 1.663224, 2.207901, 298.3311},
      {2.00, 0.250, -0.350, 0.1428571, -2.673479, 3.140061, 1.796000, 0.8225181, 1.531202, 103.8861},
      {2.50, 0.360, -0.250, 0.2195122, -2.282894, 2.953051, 2.013542, 1.128958, 1.408551, 93.82999},
      {3.00, 0.450, -0.600, 0.2903226, -1.863080, 1.520330, 1.384613, 0.5058505, 0.9313769, 29.58139},
      {4.00, 0.480, -0.950, 0.3157895, -1.521495, 0.9928592, 1.010177, 0.2337946, 0.7144144, 16.66853},
  };
  for (const Case& c : cases) {
    const double xi = tostrel::skewness(c.xB);
    const std::string at = " at Q2 = " + std::to_string(c.Q2) + ", xB = " + std::to_string(c.xB);
    EXPECT_NEAR(xi, c.xi, 5e-7 * c.xi) << at;  // printed to 7 digits
    const ComptonFormFactors f = evaluateKm15Cffs(xi, c.t, c.Q2);
    expectComplex(f.H, {c.reH, c.imH}, kSevenDigits, "H" + at);
    expectComplex(f.E, {c.reE, 0.0}, kSevenDigits, "E" + at);
    expectComplex(f.Ht, {c.reHt, c.imHt}, kSevenDigits, "Ht" + at);
    expectComplex(f.Et, {c.reEt, 0.0}, kSevenDigits, "Et" + at);
  }
}
