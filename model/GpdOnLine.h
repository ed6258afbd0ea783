#pragma once
// The GPDs of the model on the line x = xi, in closed form: the charge-
// weighted combinations g_F(xi, t) = Im F / pi whose dispersion integrals give
// the real parts of the Compton form factors. Double distributions with
// profile n = 1 (valence) and n = 2 (sea) meeting forward terms
// x^m (1-x)^gamma reduce at x = xi to the closed forms G1 and G2 below.

#include <algorithm>
#include <array>
#include <vector>

#include "GpdParameters.h"

namespace tostrel::gpd {

// Everything in the model that depends on the scale mu^2.
struct ScaleParameters {
  double mu2;     // scale used, max(Q^2, kScaleFloor) [GeV^2]
  double L;       // ln(mu^2 / kReferenceScale)
  double kappaS;  // kappa_s: u and d sea over strange sea
  double bS;      // t slope b_s of the sea [GeV^-2]
  double deltaS;  // delta_s = alpha_sea(0), sea forward power x^-delta_s
  std::array<double, kExpansionTerms> cu;  // c^u_j of u_v
  std::array<double, kExpansionTerms> cd;  // c^d_j of d_v
  std::array<double, kExpansionTerms> cs;  // c^s_j of the strange sea
};

// mu^2 = max(Q2, kScaleFloor) [GeV^2] for Q2 [GeV^2]; inline, as are the
// two below, for the table lookup.
inline double cffScale(double Q2, double floor = kScaleFloor) { return std::max(Q2, floor); }

// kappa_s at L = ln(mu^2 / kReferenceScale).
inline double seaKappa(double L) { return 1.0 + kKappaSeaA / (1.0 + kKappaSeaB * L); }
// b_s [GeV^-2] at the scale mu2 [GeV^2].
double seaSlope(double mu2);

// The model's parameters at the scale of Q2 [GeV^2], with the scale floor
// [GeV^2] applied (0: none, the published setting of gk2012).
ScaleParameters scaleParameters(double Q2, double floor = kScaleFloor);

// Gauss series 2F1(a, b; c; z) for |z| < 1, summed to a relative term size
// of 1e-15. Written here because the standard library has no hypergeometric
// function (std::hyperg is not in C++20).
double hypergeometric2F1(double a, double b, double c, double z);

// G1(xi; m, gamma): profile n = 1 with forward term x^m (1-x)^gamma at x = xi.
double crossoverProfile1(double xi, double m, double gamma);
// G2(xi; m): profile n = 2 with forward term x^m (1-x)^5 at x = xi.
double crossoverProfile2(double xi, double m);

// Above this z the E^d Gauss series in z is replaced by its linear
// transformation to 1 - z, which converges the faster the nearer z is to 1
// (at z = 1/2, x = 1/3, both need about 50 terms).
inline constexpr double kLinearTransformZ = 0.5;

// Quantities of one point x (0 < x < 1) shared by all G1, G2 evaluations.
struct LinePoint {
  explicit LinePoint(double x);
  double x;        // the point, x = xi
  double logZ;     // ln z, z = 2x/(1+x)
  double z;        // z
  double sqrtZ;    // sqrt(z): steps m -> m + 1/2 of the expansions
  double factor1;  // (1-x)/(1+x)^2 of G1
  double factor2;  // (1-x)^2/(1+x)^3 of G2
  // For z > kLinearTransformZ only (0 otherwise): w = 1 - z = (1-x)/(1+x),
  // 1/z and w^(gamma_d - 1) of the transformed E^d series.
  double w;
  double invZ;
  double wPowerEd;
};

// Pieces of the charge-weighted GPDs g = Im F / pi at one point x = xi.
struct LineValues {
  double hValence0;  // valence part of g_H at L = 0
  double hValence1;  // d/dL of the valence part of g_H (exactly linear in L)
  double e;          // g_E (valence only, no scale dependence)
  double ht;         // g_Htilde (no scale dependence)
};

// The scale-independent line functions at one t [GeV^2]: everything that
// depends on t alone is computed once here, so that each point x costs two
// exponentials and the E^d series without divisions.
class ValenceLine {
public:
  explicit ValenceLine(double t);
  LineValues at(const LinePoint& p) const;
  // The same with the two powers supplied: zPowerV = z^(exponentV()),
  // zPowerT = z^(exponentT()) (the tables step them from one t node to the next).
  LineValues at(const LinePoint& p, double zPowerV, double zPowerT) const;

  double exponentV() const { return fExponentV; }
  double exponentT() const { return fExponentT; }

private:
  double fExponentV;  // m of the valence H, E trajectory, -0.48 - 0.90 t
  double fExponentT;  // m of Htilde, -0.48 - 0.45 t
  std::array<double, kExpansionTerms> fCoef0;  // charge-weighted c_j at L = 0 times 6/((m_j+2)(m_j+3))
  std::array<double, kExpansionTerms> fCoef1;  // the same for the L slopes
  double fCoefEu;       // e_u^2 N_u 6/((m+2)(m+3)) of E^u_v
  double fCoefEd;       // e_d^2 N_d 6/((m+2)(m+3)) of E^d_v
  double fHypergeometricEu;  // (m+2)/(m+4): 2F1 = 1 - z (m+2)/(m+4) for gamma = 4
  std::vector<double> fRatiosEd;  // term ratios of the E^d Gauss series, over z
  // E^d above kLinearTransformZ, from 2F1(a, b; c; z) with a = 3 - gamma,
  // b = m + 2, c = m + 4 (c - a - b = gamma - 1 not an integer):
  // 2F1 = A z^-b [1 + b w/((a - 1) z)] + B w^(gamma-1) z^(-m-3) 2F1(-m-1, gamma-2; gamma; w),
  // A = Gamma(c) Gamma(gamma-1)/Gamma(m+1+gamma), B = (m+2)(m+3)/((1-gamma)(2-gamma)).
  double fTransformA;
  double fTransformB;
  double fTransformSlope;          // b/(a - 1)
  std::vector<double> fRatiosEdW;  // term ratios of 2F1(-m-1, gamma-2; gamma; w), over w
  double fCoefHt;       // charge-weighted norm times 6/((m+2)(m+3)) of Htilde
};

// S = sum_j c^s_j G2(x; -delta_s - alpha'_s t + j/2): the strange sea on the
// line without its t-slope factor, at one t [GeV^2] and one scale.
class SeaLine {
public:
  SeaLine(double t, const ScaleParameters& s);
  double at(const LinePoint& p) const;
  // The same with zPower = z^(exponent()) supplied.
  double at(const LinePoint& p, double zPower) const;

  double exponent() const { return fExponent; }

private:
  double fExponent;                           // m = -delta_s - 0.15 t
  std::array<double, kExpansionTerms> fCoef;  // c^s_j 60/((m_j+3)(m_j+4)(m_j+5))
};

// 2[(5/9) kappa_s + 1/9]: u, d and s sea, quark plus antiquark, relative to
// the strange quark sea, for kappaS. (u and d sea are kappa_s times the
// strange sea; charges 4/9, 1/9 and 1/9 for s; the factor 2 adds the
// antiquarks, q = qbar for the sea.)
inline double seaFlavourFactor(double kappaS) { return 2.0 * ((kChargeU2 + kChargeD2) * kappaS + kChargeD2); }
// 2[(5/9) kappa_s + 1/9] exp(b_s t): the factor relating the sea part of g_H
// to SeaLine at t [GeV^2] and the scale of s.
double seaPrefactor(const ScaleParameters& s, double t);

}  // namespace tostrel::gpd
