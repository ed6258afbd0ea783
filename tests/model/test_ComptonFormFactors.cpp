// Direct evaluation of the Compton form factors of the gk2009 parameter set
// against the reference values of an independent implementation of the same
// GPD model (Python/scipy), in data/cff-reference-values.txt (described in
// docs/physics.md, Compton form factors),
// and the pieces of the computation against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ComptonFormFactors.h"
#include "DispersionIntegral.h"
#include "GpdOnLine.h"
#include "TestSupport.h"

using tostrel::ComptonFormFactors;
using tostrel::gpd::GpdSet;

namespace {

// The reference values of this file are those of the gk2009 parameter set.
ComptonFormFactors evaluateCffs(double xi, double t, double Q2, bool withDTerm = true) {
  return tostrel::evaluateCffs(xi, t, Q2, withDTerm, GpdSet::gk2009);
}

}  // namespace

namespace {

// The seven numbers Re H, Im H, Re E, Im E, Re Ht, Im Ht, Re Et of a set.
std::vector<double> parts(const ComptonFormFactors& f) {
  return {f.H.real(), f.H.imag(), f.E.real(), f.E.imag(), f.Ht.real(), f.Ht.imag(), f.Et.real()};
}
const char* const kPartNames[] = {"Re H", "Im H", "Re E", "Im E", "Re Ht", "Im Ht", "Re Et"};

struct GridRow {
  double Q2, xi, t;
  std::vector<double> values;  // the seven parts
};

// The grid of section 2 of the reference file: blocks headed "Q2 = ..." with
// rows "xi t ReH ImH ReE ImE ReHt ImHt ReEt", printed to 4 decimals.
std::vector<GridRow> readGrid() {
  // readFile throws for a missing file: no silent empty grid.
  std::istringstream in(testsupport::readFile(CFF_REFERENCE_FILE));
  std::vector<GridRow> rows;
  std::string line;
  double Q2 = -1.0;
  while (std::getline(in, line)) {
    if (line.rfind("Q2 = ", 0) == 0) {
      Q2 = std::stod(line.substr(5));
      continue;
    }
    if (Q2 < 0.0) continue;
    std::istringstream s(line);
    GridRow r{Q2, 0.0, 0.0, std::vector<double>(7)};
    if (!(s >> r.xi >> r.t)) continue;
    bool complete = true;
    for (double& v : r.values) complete = complete && static_cast<bool>(s >> v);
    if (complete) rows.push_back(r);
    if (line.find("=====") != std::string::npos) Q2 = -1.0;
  }
  return rows;
}

}  // namespace

// The full reference grid, Q2 = 1 (evaluated at the 1.69 GeV^2 floor), 2, 3, 4.
TEST(ComptonFormFactors, ReferenceGrid) {
  const std::vector<GridRow> rows = readGrid();
  ASSERT_EQ(rows.size(), 4u * 6u * 7u) << "reference file " << CFF_REFERENCE_FILE;
  // Printed to 4 decimals: half a unit of the last digit, plus the 1e-6
  // relative accuracy expected of the evaluation.
  constexpr double kPrintedHalfUnit = 0.5e-4;
  for (const GridRow& r : rows) {
    const std::vector<double> got = parts(evaluateCffs(r.xi, r.t, r.Q2, false));
    for (int k = 0; k < 7; ++k)
      EXPECT_NEAR(got[k], r.values[k], kPrintedHalfUnit + 1e-6 * std::abs(r.values[k]))
          << kPartNames[k] << " at Q2 = " << r.Q2 << ", xi = " << r.xi << ", t = " << r.t;
  }
}

// Points given to 7 significant digits (reference file "Benchmark points", and
// the CFF inputs of docs/physics.md, DVCS and the interference, at
// xi = xB/(2 - xB)), without the D-term.
TEST(ComptonFormFactors, BenchmarkPoints) {
  struct Case {
    double Q2, xB, xi, t;
    double values[7];
  };
  // xB < 0: the point is given in xi.
  const Case cases[] = {
      {2.00, -1, 0.20, -0.30, {0.1789149, 4.495447, -0.02457414, 1.585309, 2.012585, 1.520184, 21.14427}},
      {2.00, -1, 0.15, -0.25, {-0.1281604, 6.274066, -0.3093127, 2.178386, 2.423385, 2.016928, 36.03822}},
      {1.20, -1, 0.07, -0.12, {-0.7220198, 16.37111, -1.764102, 4.774816, 4.183654, 3.924582, 184.1146}},
      {3.50, -1, 0.30, -0.60, {0.1485348, 1.861174, 0.07831607, 0.6752956, 1.107091, 0.8029617, 4.870009}},
      {4.00, -1, 0.33, -1.00, {-0.05389876, 0.9920683, 0.01389801, 0.3568701, 0.6323889, 0.5441297, 1.743894}},
      {1.20, 0.120, 0, -0.800, {-1.697543, 2.804685, -0.884461, 0.807870, 0.753236, 1.621746, 13.768701}},
      {1.50, 0.200, 0, -0.150, {-0.165477, 10.258757, -0.713224, 3.333411, 3.303616, 2.802128, 90.757157}},
      {2.00, 0.250, 0, -0.350, {-0.553397, 5.240653, -0.419629, 1.829598, 2.015615, 1.880468, 23.803794}},
      {2.50, 0.360, 0, -0.250, {0.526347, 4.465282, 0.106940, 1.598567, 2.129451, 1.463037, 24.626115}},
      {3.00, 0.450, 0, -0.600, {0.100737, 1.935502, 0.062807, 0.697006, 1.115992, 0.830724, 5.032342}},
      {4.00, 0.480, 0, -0.950, {-0.070063, 1.088113, 0.007205, 0.395473, 0.676864, 0.588904, 2.013241}},
  };
  for (const Case& c : cases) {
    const double xi = c.xB > 0 ? tostrel::skewness(c.xB) : c.xi;
    const std::vector<double> got = parts(evaluateCffs(xi, c.t, c.Q2, false));
    for (int k = 0; k < 7; ++k) {
      // 1e-6 relative; the 6-decimal values carry a rounding of 5e-7 absolute,
      // which dominates for the small ones (Re H, Re E near their zeros).
      const double tolerance = std::max(1e-6 * std::abs(c.values[k]), c.xB > 0 ? 5.1e-7 : 0.0);
      EXPECT_NEAR(got[k], c.values[k], tolerance)
          << kPartNames[k] << " at Q2 = " << c.Q2 << ", xi = " << xi << ", t = " << c.t;
    }
  }
}

// The D-term: Delta(t) and the shifted Re H, Re E of docs/physics.md's
// D-term table; everything else unchanged.
TEST(ComptonFormFactors, DTermSubtraction) {
  struct Case {
    double Q2, xB, t, delta, reH, reE;
  };
  const Case cases[] = {
      {1.2, 0.12, -0.80, -1.006874, -2.704417, 0.122412},
      {1.5, 0.20, -0.15, -3.408623, -3.574101, 2.695399},
      {2.0, 0.25, -0.35, -2.205074, -2.758471, 1.785445},
      {2.5, 0.36, -0.25, -2.718152, -2.191805, 2.825092},
      {3.0, 0.45, -0.60, -1.388387, -1.287650, 1.451194},
      {4.0, 0.48, -0.95, -0.809180, -0.879243, 0.816385},
  };
  // Printed to 6 decimals: half a unit is 5e-7.
  constexpr double kTolerance = 5.1e-7;
  for (const Case& c : cases) {
    const double xi = tostrel::skewness(c.xB);
    const ComptonFormFactors with = evaluateCffs(xi, c.t, c.Q2, true);
    const ComptonFormFactors without = evaluateCffs(xi, c.t, c.Q2, false);
    SCOPED_TRACE("Q2 = " + std::to_string(c.Q2) + ", xB = " + std::to_string(c.xB));
    EXPECT_NEAR(tostrel::dTermSubtraction(c.t), c.delta, kTolerance);
    EXPECT_NEAR(with.H.real(), c.reH, kTolerance);
    EXPECT_NEAR(with.E.real(), c.reE, kTolerance);
    EXPECT_EQ(with.H.imag(), without.H.imag());
    EXPECT_EQ(with.E.imag(), without.E.imag());
    EXPECT_EQ(with.Ht, without.Ht);
    EXPECT_EQ(with.Et, without.Et);
  }
  // At t = 0 the constant is (8/9)(d1 + d3 + d5) = (8/9)(-5.6).
  EXPECT_NEAR(tostrel::dTermSubtraction(0.0), -8.0 / 9.0 * 5.6, 1e-15);
}

// Below the floor every Q^2 gives the CFFs of 1.69 GeV^2, exactly; above it
// H changes and E, Ht, Et do not depend on the scale.
TEST(ComptonFormFactors, ScaleFloor) {
  const ComptonFormFactors atFloor = evaluateCffs(0.07, -0.15, 1.69, false);
  for (double Q2 : {0.5, 1.0, 1.2, 1.689}) {
    const ComptonFormFactors f = evaluateCffs(0.07, -0.15, Q2, false);
    EXPECT_EQ(f.H, atFloor.H) << "Q2 = " << Q2;
    EXPECT_EQ(f.E, atFloor.E) << "Q2 = " << Q2;
  }
  // Reference file, "floor 1.69" column (5 decimals).
  EXPECT_NEAR(atFloor.H.real(), -0.96688, 0.5e-5);
  EXPECT_NEAR(atFloor.H.imag(), 15.09057, 0.5e-5);
  const ComptonFormFactors above = evaluateCffs(0.07, -0.15, 3.0, false);
  EXPECT_GT(std::abs(above.H - atFloor.H), 0.1);
  EXPECT_EQ(above.E, atFloor.E);
  EXPECT_EQ(above.Ht, atFloor.Ht);
  EXPECT_EQ(above.Et, atFloor.Et);
}

TEST(ComptonFormFactors, RejectsSkewnessOutsideUnitInterval) {
  for (double xi : {0.0, -0.1, 1.0, 1.5, std::nan("")})
    EXPECT_THROW(tostrel::evaluateCffs(xi, -0.3, 2.0), std::invalid_argument) << "xi = " << xi;
}

// The scale-dependent parameters at the scale nodes of docs/physics.md,
// Compton form factors (6 decimals), and the headers of the reference grid.
TEST(GpdParameters, ScaleDependence) {
  struct Case {
    double Q2, L, kappaS, bS, deltaS, cu0, cu1, cu2, cd0, cd1, cd2;
  };
  const Case cases[] = {
      {1.69, -0.861566, 2.231916, 2.312131, 1.046302, 1.306332, 3.689872, 0.081849, 0.546332, 4.281730, -4.980801},
      {1.00, -0.861566, 2.231916, 2.312131, 1.046302, 1.306332, 3.689872, 0.081849, 0.546332, 4.281730, -4.980801},
      {2.0, -0.693147, 2.063225, 2.283664, 1.057114, 1.348099, 3.531558, 0.065849, 0.588099, 4.052680, -4.787119},
      {4.0, 0, 1.68, 2.151838, 1.10, 1.52, 2.88, 0, 0.76, 3.11, -3.99},
  };
  constexpr double kTolerance = 5.1e-7;  // printed to 6 decimals
  for (const Case& c : cases) {
    const tostrel::gpd::ScaleParameters s = tostrel::gpd::scaleParameters(c.Q2);
    SCOPED_TRACE("Q2 = " + std::to_string(c.Q2));
    EXPECT_NEAR(s.L, c.L, kTolerance);
    EXPECT_NEAR(s.kappaS, c.kappaS, kTolerance);
    EXPECT_NEAR(s.bS, c.bS, kTolerance);
    EXPECT_NEAR(s.deltaS, c.deltaS, kTolerance);
    EXPECT_NEAR(s.cu[0], c.cu0, kTolerance);
    EXPECT_NEAR(s.cu[1], c.cu1, kTolerance);
    EXPECT_NEAR(s.cu[2], c.cu2, kTolerance);
    EXPECT_NEAR(s.cd[0], c.cd0, kTolerance);
    EXPECT_NEAR(s.cd[1], c.cd1, kTolerance);
    EXPECT_NEAR(s.cd[2], c.cd2, kTolerance);
  }
  // Q2 = 3 from the grid header.
  const tostrel::gpd::ScaleParameters s3 = tostrel::gpd::scaleParameters(3.0);
  EXPECT_NEAR(s3.kappaS, 1.799619, kTolerance);
  EXPECT_NEAR(s3.bS, 2.209161, kTolerance);
  EXPECT_NEAR(s3.deltaS, 1.082516, kTolerance);
}

// G1, G2 and the Gauss series against the reference implementation's direct
// quadrature of the double distribution (self-checks of the reference file,
// printed to 8 decimals).
TEST(GpdOnLine, ClosedFormsAgainstQuadrature) {
  using tostrel::gpd::crossoverProfile1;
  using tostrel::gpd::crossoverProfile2;
  using tostrel::gpd::hypergeometric2F1;
  constexpr double kTolerance = 0.51e-8;
  EXPECT_NEAR(crossoverProfile1(0.15, -0.2, 3.0), 1.00105808, kTolerance);
  EXPECT_NEAR(crossoverProfile2(0.15, -1.2), 7.46402956, kTolerance);
  EXPECT_NEAR(crossoverProfile1(0.15, -0.2, 5.6), 0.71722609, kTolerance);
  EXPECT_NEAR(hypergeometric2F1(-2.6, 1.8, 3.8, 0.30 / 1.15), 0.71646800, kTolerance);
  EXPECT_NEAR(crossoverProfile1(0.33, 0.4, 3.0), 0.21043091, kTolerance);
  EXPECT_NEAR(crossoverProfile2(0.33, -0.6), 0.48549831, kTolerance);
  EXPECT_NEAR(crossoverProfile1(0.33, 0.4, 5.6), 0.09672635, kTolerance);
  EXPECT_NEAR(hypergeometric2F1(-2.6, 2.4, 4.4, 0.66 / 1.33), 0.45965846, kTolerance);
  // gamma = 4: the series terminates at 1 - z (m+2)/(m+4).
  EXPECT_NEAR(hypergeometric2F1(-1.0, 1.8, 3.8, 0.4), 1.0 - 0.4 * 1.8 / 3.8, 1e-15);
  // Gauss's theorem at z = 1: 2F1(a,b;c;1) = G(c)G(c-a-b)/(G(c-a)G(c-b)); the
  // series converges like k^-5.6 there, the slowest case of the model.
  const double gauss = std::tgamma(3.8) * std::tgamma(4.6) / (std::tgamma(6.4) * std::tgamma(2.0));
  EXPECT_NEAR(hypergeometric2F1(-2.6, 1.8, 3.8, 1.0), gauss, 1e-12);
}

// The Gauss-Legendre rule integrates polynomials of degree 2N - 1 exactly.
TEST(DispersionIntegral, GaussLegendreRuleIsExactForPolynomials) {
  const tostrel::GaussLegendreRule& rule = tostrel::gaussLegendreRule();
  for (int degree = 0; degree < 2 * tostrel::kDispersionOrder; ++degree) {
    double sum = 0.0;
    for (int i = 0; i < tostrel::kDispersionOrder; ++i)
      sum += rule.weights[i] * std::pow(rule.nodes[i], degree);
    // A sum of 32 positive terms of size <= 1: a few ulp each.
    EXPECT_NEAR(sum, 1.0 / (degree + 1), 1e-14) << "x^" << degree;
  }
}

// Principal-value integrals with known closed forms, both kernels:
// vector  PV int_0^1 g(x) 2x/(xi^2-x^2) dx, axial PV int_0^1 g(x) 2xi/(xi^2-x^2) dx.
TEST(DispersionIntegral, PrincipalValuesOfPolynomials) {
  for (double xi : {0.04, 0.2, 0.36}) {
    const tostrel::DispersionNodes nodes(xi);
    std::vector<double> gx(tostrel::DispersionNodes::kCount), gx2(gx.size());
    for (int k = 0; k < tostrel::DispersionNodes::kCount; ++k) {
      gx[k] = nodes.x(k);
      gx2[k] = gx[k] * gx[k];
    }
    const double logVector = std::log(xi * xi / (1.0 - xi * xi));
    const double logAxial = std::log((1.0 + xi) / (1.0 - xi));
    SCOPED_TRACE("xi = " + std::to_string(xi));
    // g = x: vector -2 + xi ln((1+xi)/(1-xi)), axial xi ln(xi^2/(1-xi^2)).
    // g = x^2: vector -1 + xi^2 ln(xi^2/(1-xi^2)), axial -2xi + xi^2 ln((1+xi)/(1-xi)).
    // The subtracted integrand is a smooth rational function: 1e-12.
    EXPECT_NEAR(nodes.vectorRealPart(gx.data(), xi), -2.0 + xi * logAxial, 1e-12);
    EXPECT_NEAR(nodes.axialRealPart(gx.data(), xi), xi * logVector, 1e-12);
    EXPECT_NEAR(nodes.vectorRealPart(gx2.data(), xi * xi), -1.0 + xi * xi * logVector, 1e-12);
    EXPECT_NEAR(nodes.axialRealPart(gx2.data(), xi * xi), -2.0 * xi + xi * xi * logAxial, 1e-12);
  }
}

// Several real parts at once are each the single one to the last bit, for
// either kernel and for counts that fill the side-by-side groups or leave a
// remainder (the tables are built with them; the direct evaluation without).
TEST(DispersionIntegral, RealPartsSideBySideAreTheSingleOnes) {
  using Kernel = tostrel::DispersionNodes::Kernel;
  constexpr int kCount = tostrel::DispersionNodes::kCount;
  constexpr std::size_t kStride = kCount + 3;  // the tables' rows are longer than one line's samples
  const tostrel::DispersionNodes nodes(0.11);
  for (int lines : {1, 4, 7, 29}) {
    // Line l: g(x) = (1 - x)^(l % 5 + 1) x^(-0.3 l / lines), at the points and at xi.
    std::vector<double> g(static_cast<std::size_t>(lines) * kStride);
    for (int l = 0; l < lines; ++l) {
      auto f = [&](double x) { return std::pow(1.0 - x, l % 5 + 1) * std::pow(x, -0.3 * l / lines); };
      for (int k = 0; k < kCount; ++k) g[l * kStride + k] = f(nodes.x(k));
      g[l * kStride + kCount] = f(nodes.xi());
    }
    for (Kernel kernel : {Kernel::kVector, Kernel::kAxial}) {
      SCOPED_TRACE(std::to_string(lines) + (kernel == Kernel::kVector ? " lines, vector" : " lines, axial"));
      std::vector<double> out(lines);
      nodes.realParts(kernel, g.data(), kStride, lines, out.data());
      for (int l = 0; l < lines; ++l) {
        const double* line = &g[l * kStride];
        const double single = kernel == Kernel::kVector ? nodes.vectorRealPart(line, line[kCount])
                                                        : nodes.axialRealPart(line, line[kCount]);
        EXPECT_EQ(out[l], single) << "line " << l;
      }
    }
  }
}
