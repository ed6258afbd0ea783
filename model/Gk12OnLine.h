#pragma once
// The pieces of the gk2012 parameter set (Kroll, Moutarde, Sabatie 2013)
// beyond those it shares with gk2009, on the line x = xi in closed form: the
// three-term Htilde, the non-pole Etilde (a sum of the same three basis
// functions) and the sea E. They use the closed forms G1 (profile 1) and G2
// (profile 2) of GpdOnLine.h at exponents shifted by whole units.

#include <array>

#include "GpdOnLine.h"

namespace tostrel::gpd {

// The scale-dependent numbers of the gk2012 pieces.
struct Gk12ScaleParameters {
  // Charge-weighted weights of the Htilde basis: sum_q e_q^2 eta_q c~^q_i / A_q(L).
  std::array<double, kHtTerms> htWeights;
  double bE;      // t slope b_E = 0.9 b_s of the sea E [GeV^-2]
  double deltaS;  // delta_s of the sea, shared with H
};
Gk12ScaleParameters gk12ScaleParameters(const ScaleParameters& s);

// A_q(L) = sum_i c~_i(L) B(0.52 + i, 4) of the Htilde expansion with
// coefficients c (kCoeffHtU or kCoeffHtD) at L = ln(mu^2 / 4 GeV^2).
double htNormalisation(const std::array<LinearInL, kHtTerms>& c, double L);

// Weights of the Htilde basis that give the non-pole Etilde,
// sum_q e_q^2 N~_q exp(b~ t) [G1(m) - 2 G1(m+1) + G1(m+2)] with
// (1-x)^5 = (1-x)^3 (1 - 2x + x^2); t [GeV^2].
std::array<double, kHtTerms> etNonPoleWeights(double t);

// The Htilde basis G1(x; -0.48 - 0.45 t + i, 3), i = 0, 1, 2, at one t
// [GeV^2]: scale-independent.
class HtBasisLine {
public:
  explicit HtBasisLine(double t);
  std::array<double, kHtTerms> at(const LinePoint& p) const;
  // The same with zPower = z^(exponent()) supplied: the exponent is that of
  // the gk2009 Htilde, ValenceLine's -0.48 - 0.45 t.
  std::array<double, kHtTerms> at(const LinePoint& p, double zPower) const;

  double exponent() const { return fExponent; }

private:
  double fExponent;                        // m_t = -0.48 - 0.45 t
  std::array<double, kHtTerms> fCoef;      // 6/((m_t+i+2)(m_t+i+3))
};

// The sea part of g_E over exp(b_E t):
//   2 (e_u^2 + e_d^2 + e_s^2) N_E [G2(m) - 2 G2(m+1) + G2(m+2)],  m = -delta_s - 0.15 t,
// from (1-x)^7 = (1-x)^5 (1 - 2x + x^2); at one t [GeV^2] and one scale.
class SeaELine {
public:
  SeaELine(double t, const Gk12ScaleParameters& s);
  double at(const LinePoint& p) const;
  // The same with zPower = z^(exponent()) supplied: the exponent is that of
  // SeaLine at the same t and scale.
  double at(const LinePoint& p, double zPower) const;

  double exponent() const { return fExponent; }

private:
  double fExponent;              // m
  std::array<double, 3> fCoef;   // the prefactor times (1, -2, 1)_i 60/((m+i+3)(m+i+4)(m+i+5))
};

}  // namespace tostrel::gpd
