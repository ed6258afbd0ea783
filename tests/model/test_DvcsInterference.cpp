// DVCS and interference coefficients against the reference cross-sections of
// docs/physics.md (DVCS and the interference) and of its D-term table. The
// kinematic functions (y, eps, t_min, K, J, P1, P2), the Kelly form factors
// and the cross-section prefactor are computed here in the test, from their
// definitions of docs/physics.md (Kinematics), independently of the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "ComptonFormFactors.h"
#include "DvcsInterference.h"
#include "DvcsReferenceInputs.h"

using tostrel::ComptonFormFactors;

namespace {

// Constants of the reference values (docs/physics.md, Kinematics).
constexpr double kAlpha = 1.0 / 137.035999;   // fine-structure constant
constexpr double kHbarC2 = 0.3893794e6;       // (hbar c)^2 [nb GeV^2]
constexpr double kM = 0.938272;               // proton mass [GeV]
constexpr double kBeamEnergy = 5.75;          // [GeV]
constexpr double kMuProton = 2.7928473;       // proton magnetic moment

// The kinematics of one (xB, Q2, t) point with E = 5.75 GeV.
struct Point {
  double xB, Q2, t;
  double y, eps2, tMin, K, J;
  double prefactor;  // alpha^3/(32 pi M^2 E^2 xB sqrt(1+eps^2)) (hbar c)^2 [nb GeV^2]
  double F1, F2;     // Kelly form factors at t
};

// Kelly's fit G(tau) = (1 + a1 tau)/(1 + b1 tau + b2 tau^2 + b3 tau^3).
double kelly(double tau, double a1, double b1, double b2, double b3) {
  return (1.0 + a1 * tau) / (1.0 + tau * (b1 + tau * (b2 + tau * b3)));
}

Point makePoint(double xB, double Q2, double t) {
  Point p{xB, Q2, t, 0, 0, 0, 0, 0, 0, 0, 0};
  const double x = xB;
  p.y = Q2 / (2.0 * kM * kBeamEnergy * x);
  p.eps2 = 4.0 * x * x * kM * kM / Q2;
  const double y = p.y, e2 = p.eps2, root = std::sqrt(1.0 + e2);
  const double tMin = p.tMin = -Q2 * (2.0 * (1.0 - x) * (1.0 - root) + e2) / (4.0 * x * (1.0 - x) + e2);
  const double K2 = -(t / Q2) * (1.0 - x) * (1.0 - y - y * y * e2 / 4.0) * (1.0 - tMin / t) *
                    (root + (4.0 * x * (1.0 - x) + e2) / (4.0 * (1.0 - x)) * (t - tMin) / Q2);
  p.K = std::sqrt(std::max(K2, 0.0));
  p.J = (1.0 - y - y * e2 / 2.0) * (1.0 + t / Q2) - (1.0 - x) * (2.0 - y) * t / Q2;
  p.prefactor = kAlpha * kAlpha * kAlpha /
                (32.0 * std::numbers::pi * kM * kM * kBeamEnergy * kBeamEnergy * x * root) * kHbarC2;
  const double tau = -t / (4.0 * kM * kM);
  const double gE = kelly(tau, -0.24, 10.98, 12.82, 21.97);
  const double gM = kMuProton * kelly(tau, 0.12, 10.97, 18.86, 6.55);
  p.F1 = (gE + tau * gM) / (1.0 + tau);
  p.F2 = (gM - gE) / (1.0 + tau);
  return p;
}

// The lepton propagators P1 P2 at the Trento azimuth, phi_BMK = pi - phi_T.
double propagators(const Point& p, double phiTrento) {
  const double cosBmk = -std::cos(phiTrento);
  const double P1 = -(p.J + 2.0 * p.K * cosBmk) / (p.y * (1.0 + p.eps2));
  const double P2 = 1.0 + p.t / p.Q2 - P1;
  return P1 * P2;
}

// The interference cross-section [nb/GeV^4] at the Trento azimuth: the
// unpolarised part (lambda = 0) or the helicity-odd part alone.
double interference(const Point& p, const ComptonFormFactors& f, double phiTrento, bool helicityOdd) {
  const tostrel::InterferenceHarmonics h =
      tostrel::interferenceHarmonics(p.xB, p.y, p.Q2, p.t, p.K, p.F1, p.F2, f, helicityOdd ? 1.0 : 0.0);
  const double cosBmk = -std::cos(phiTrento);
  const double sinBmk = std::sin(phiTrento);
  const double numerator = helicityOdd ? h.s1 * sinBmk : h.c0 + h.c1 * cosBmk;
  return p.prefactor * numerator / (p.xB * p.y * p.y * p.y * p.t * propagators(p, phiTrento));
}

// Azimuthal average of the unpolarised interference by the trapezoidal rule,
// which converges exponentially for a smooth periodic integrand (P1 stays
// away from zero at these points).
double averagedInterference(const Point& p, const ComptonFormFactors& f) {
  constexpr int kSteps = 4096;
  double sum = 0.0;
  for (int i = 0; i < kSteps; ++i)
    sum += interference(p, f, 2.0 * std::numbers::pi * i / kSteps, false);
  return sum / kSteps;
}

double dvcsCrossSection(const Point& p, const ComptonFormFactors& f) {
  return p.prefactor * tostrel::dvcsSquared(p.xB, p.y, p.Q2, p.t, f);
}

ComptonFormFactors modelCffs(const Point& p, bool withDTerm) {
  return tostrel::evaluateCffs(tostrel::skewness(p.xB), p.t, p.Q2, withDTerm, tostrel::gpd::GpdSet::gk2009);
}

std::string name(const Point& p) {
  return "Q2 = " + std::to_string(p.Q2) + ", xB = " + std::to_string(p.xB) + ", t = " + std::to_string(p.t);
}

// The six reference points with their azimuthally averaged DVCS and INT
// [nb/GeV^4], without the D-term and with it (docs/physics.md).
struct AverageCase {
  double Q2, xB, t;
  double dvcs, interference, dvcsD, interferenceD;
};
const AverageCase kAverages[] = {
    {1.20, 0.120, -0.800, 1.174960e-02, 2.046146e-02, 1.525572e-2, 2.883809e-2},
    {1.50, 0.200, -0.150, 8.868544e-02, -1.935020e-02, 9.840473e-2, -5.026031e-2},
    {2.00, 0.250, -0.350, 1.284656e-02, -9.956496e-03, 1.574317e-2, -1.934185e-2},
    {2.50, 0.360, -0.250, 6.319991e-03, -3.385520e-05, 7.784257e-3, -7.191997e-3},
    {3.00, 0.450, -0.600, 9.184460e-04, -4.396503e-04, 1.333154e-3, -1.873103e-3},
    {4.00, 0.480, -0.950, 1.362512e-04, -1.870985e-04, 2.183531e-4, -7.008060e-4},
};

// Reference values carry 7 significant digits (rounding <= 5e-7 relative);
// the CFFs are good to 1e-9: 1e-6 relative.
constexpr double kReferenceTolerance = 1e-6;

// Half a unit in the 6th decimal of the tabulated CFF inputs (DvcsReferenceInputs.h).
constexpr double kInputRounding = 5e-7;

using reference::cffsFrom;
ComptonFormFactors tabulatedCffs(int i) { return reference::dvcsInputs(i); }

// The largest change of q, a quantity linear in the CFFs, when each tabulated
// input moves by its rounding: kInputRounding sum_j |q(e_j)| over the unit inputs e_j.
template <class Quantity>
double inputRoundingBound(const Quantity& q) {
  double bound = 0.0;
  for (int j = 0; j < 7; ++j) {
    double unit[7] = {0, 0, 0, 0, 0, 0, 0};
    unit[j] = 1.0;
    bound += std::abs(q(cffsFrom(unit)));
  }
  return kInputRounding * bound;
}

}  // namespace

// The test's own kinematics and form factors against docs/physics.md.
TEST(DvcsInterference, TestKinematicsReproduceTheReferenceInputs) {
  const Point p = makePoint(0.30, 2.0, -0.30);
  EXPECT_NEAR(p.F1, 0.5487517104716183, 1e-15);
  EXPECT_NEAR(p.F2, 0.8106312671567638, 1e-15);
  // F1, F2 of the input table of docs/physics.md (6 decimals).
  const Point q = makePoint(0.200, 1.50, -0.150);
  EXPECT_NEAR(q.F1, 0.712357, 5.1e-7);
  EXPECT_NEAR(q.F2, 1.156553, 5.1e-7);
}

// The BMK combinations C^I and C^DVCS at the reference file's points, with its
// F1, F2 (7 digits) and CFFs from the model, at xB = 2 xi/(1 + xi).
TEST(DvcsInterference, CoefficientCombinations) {
  struct Case {
    double Q2, xi, t, F1, F2, reCI, imCI, cDvcs;
  };
  const Case cases[] = {
      {2.00, 0.20, -0.30, 0.5487517, 0.8106313, 0.64366, 2.98967, 23.20139},
      {2.00, 0.15, -0.25, 0.5950904, 0.9061514, 0.44955, 4.32796, 45.97388},
      {1.20, 0.07, -0.12, 0.7562627, 1.2525437, -0.03304, 13.13653, 298.052},
      {3.50, 0.30, -0.60, 0.3647901, 0.4615065, 0.33478, 0.93108, 4.076392},
      {4.00, 0.33, -1.00, 0.2387287, 0.2603982, 0.09232, 0.35285, 1.299047},
  };
  for (const Case& c : cases) {
    const double xB = 2.0 * c.xi / (1.0 + c.xi);
    const ComptonFormFactors f = tostrel::evaluateCffs(c.xi, c.t, c.Q2, false, tostrel::gpd::GpdSet::gk2009);
    const std::complex<double> cI = tostrel::interferenceCoefficient(xB, c.t, c.F1, c.F2, f);
    SCOPED_TRACE("Q2 = " + std::to_string(c.Q2) + ", xi = " + std::to_string(c.xi));
    // C^I printed to 5 decimals; C^DVCS to 7 significant digits.
    EXPECT_NEAR(cI.real(), c.reCI, 0.51e-5);
    EXPECT_NEAR(cI.imag(), c.imCI, 0.51e-5);
    EXPECT_NEAR(tostrel::dvcsCoefficient(xB, c.t, f), c.cDvcs, 1e-6 * c.cDvcs);
  }
}

// The DVCS squared averages (phi-independent) from the model CFFs, without
// and with the D-term, and from the CFF inputs tabulated in docs/physics.md.
TEST(DvcsInterference, DvcsSquaredAgainstReference) {
  for (int i = 0; i < 6; ++i) {
    const AverageCase& c = kAverages[i];
    const Point p = makePoint(c.xB, c.Q2, c.t);
    SCOPED_TRACE(name(p));
    EXPECT_NEAR(dvcsCrossSection(p, modelCffs(p, false)), c.dvcs, kReferenceTolerance * c.dvcs);
    EXPECT_NEAR(dvcsCrossSection(p, modelCffs(p, true)), c.dvcsD, kReferenceTolerance * c.dvcsD);
    // Inputs rounded to 6 decimals move |F|^2 by up to 2 * 5e-7/|F|: 3e-6.
    EXPECT_NEAR(dvcsCrossSection(p, tabulatedCffs(i)), c.dvcs, 3e-6 * c.dvcs);
  }
}

// The interference at fixed Trento angles (docs/physics.md), unpolarised and its
// helicity-odd part 1/2(sigma+ - sigma-) for lambda = +1.
TEST(DvcsInterference, InterferenceAtFixedAzimuth) {
  struct Case {
    double Q2, xB, t, phiDegrees, unpolarised, helicityOdd;
    int input;  // row of the tabulated CFF inputs
  };
  const Case cases[] = {
      {1.50, 0.200, -0.150, 90.0, -2.425988e-02, 3.030193e-01, 1},
      {2.50, 0.360, -0.250, 0.0, 1.163879e-02, 0.0, 3},
      {2.50, 0.360, -0.250, 90.0, -2.626771e-03, 1.788794e-02, 3},
      {4.00, 0.480, -0.950, 180.0, -1.343289e-04, 0.0, 5},
  };
  for (const Case& c : cases) {
    const Point p = makePoint(c.xB, c.Q2, c.t);
    const ComptonFormFactors f = modelCffs(p, false);
    const double phi = c.phiDegrees * std::numbers::pi / 180.0;
    SCOPED_TRACE(name(p) + ", phi = " + std::to_string(c.phiDegrees));
    EXPECT_NEAR(interference(p, f, phi, false), c.unpolarised,
                kReferenceTolerance * std::abs(c.unpolarised));
    // sin(phi) vanishes at 0 and pi: there the odd part is rounding (1e-16 relative
    // to the 90-degree size).
    EXPECT_NEAR(interference(p, f, phi, true), c.helicityOdd,
                std::max(kReferenceTolerance * c.helicityOdd, 1e-15));
    // From the tabulated inputs, apart from the CFF code: the interference is
    // linear in the CFFs, so their rounding moves it by at most its bound.
    for (bool odd : {false, true}) {
      const double expected = odd ? c.helicityOdd : c.unpolarised;
      const double tolerance =
          inputRoundingBound([&](const ComptonFormFactors& g) { return interference(p, g, phi, odd); }) +
          std::max(5e-7 * std::abs(expected), 1e-15);
      EXPECT_NEAR(interference(p, tabulatedCffs(c.input), phi, odd), expected, tolerance) << "odd " << odd;
    }
  }
}

// Azimuthal averages of the interference, without and with the D-term; the
// 2.5/0.36 point nearly cancels between c0 and c1 and tests both.
TEST(DvcsInterference, AveragedInterferenceAgainstReference) {
  for (int i = 0; i < 6; ++i) {
    const AverageCase& c = kAverages[i];
    const Point p = makePoint(c.xB, c.Q2, c.t);
    SCOPED_TRACE(name(p));
    // From the tabulated inputs, apart from the CFF code, within the effect
    // of their rounding (the average is linear in the CFFs too) and of the
    // reference's own 7 digits.
    const double tolerance =
        inputRoundingBound([&](const ComptonFormFactors& g) { return averagedInterference(p, g); }) +
        5e-7 * std::abs(c.interference);
    EXPECT_NEAR(averagedInterference(p, tabulatedCffs(i)), c.interference, tolerance);
    EXPECT_NEAR(averagedInterference(p, modelCffs(p, false)), c.interference,
                kReferenceTolerance * std::abs(c.interference));
    EXPECT_NEAR(averagedInterference(p, modelCffs(p, true)), c.interferenceD,
                kReferenceTolerance * std::abs(c.interferenceD));
  }
}

// A measured fact at Jefferson-Lab kinematics (xB 0.2-0.45, Q2 1.5-2.5, -t
// 0.15-0.4): for an electron beam the helicity difference 1/2(sigma+ - sigma-)
// is positive for 0 < phi_Trento < pi.
TEST(DvcsInterference, SignsAtJeffersonLabKinematics) {
  struct Bin {
    double xB, Q2;
  };
  for (const Bin& b : {Bin{0.2, 1.5}, Bin{0.25, 2.0}, Bin{0.3, 2.0}, Bin{0.36, 2.5}, Bin{0.45, 2.5}})
    for (double t : {-0.15, -0.25, -0.4}) {
      const Point p = makePoint(b.xB, b.Q2, t);
      if (t > p.tMin) continue;  // outside the physical region
      const ComptonFormFactors f = modelCffs(p, true);
      SCOPED_TRACE(name(p));
      for (double phi : {0.3, 1.5, 2.8}) EXPECT_GT(interference(p, f, phi, true), 0.0) << phi;
    }
}
