#pragma once
// Start-up tables of the Compton form factors for fast lookup, built once
// from the direct evaluation of ComptonFormFactors.h.
//
// Design: nodes uniform in ln xi and in t (t = 0 a node), bilinear between
// them. H is split exactly as H = V0 + L V1 + F(kappa_s) exp(b_s t) S(xi, t; L):
// the valence part is linear in L = ln(mu^2 / 4 GeV^2) because its
// coefficients are, so V0 and V1 are 2-D tables; exp(b_s t) S, which varies
// slowly with the scale, is tabulated at the scale nodes and interpolated
// linearly in L; the flavour factor F = 2[(5/9) kappa_s + 1/9], which curves
// too much in L for that, is computed exactly at lookup. The valence E is a
// 2-D table, and the sea E (gk2012), exp(b_E t) times its line function, is
// tabulated at the scale nodes like the sea of H. Htilde is a sum of three
// scale-independent basis functions (2-D tables) with weights that are
// ratios of functions linear in L, taken linear in L between the scale nodes
// (good to 1e-5 relative: the denominators change by 5 % over the range);
// the non-pole Etilde of gk2012 is a 2-D table, its pion pole analytic. Real and imaginary parts are
// both tabulated (Im E needs a hypergeometric series, too slow for a lookup).
// The D-term constant, a function of t alone, is folded into the V0 and E
// real parts. A lookup costs two logarithms and about 150 multiply-adds; the
// worst error found against direct evaluation is 1.2e-3 of
// max(|Re F|, |Im F|) (H at xi = 0.04, t = -1).
//
// Outside [kTableXiMin, kTableXiMax] x [kTableTMin, 0] x mu^2 <= kTableScaleMax
// the lookup falls back to direct evaluation, so it is exact everywhere and
// fast inside the generator's region (xi in [0.049, 0.333], t in [-1, -0.005],
// mu^2 in [1.69, 4]).

#include <algorithm>
#include <array>
#include <vector>

#include "ComptonFormFactors.h"

namespace tostrel {

inline constexpr double kTableXiMin = 0.04;   // lowest xi node
inline constexpr double kTableXiMax = 0.36;   // highest xi node
inline constexpr double kTableTMin = -1.05;   // lowest t node [GeV^2]; the highest is 0
inline constexpr int kTableXiNodes = 60;      // nodes in ln xi
inline constexpr int kTableTNodes = 45;       // nodes in t
// Scale nodes of the sea table [GeV^2]; the first is the scale floor.
inline constexpr std::array<double, 7> kTableScaleNodes{1.69, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5};
inline constexpr double kTableScaleMax = kTableScaleNodes.back();  // highest scale node [GeV^2]

// t of node j of the tables [GeV^2]; exactly 0 at the last node.
inline double tableTNode(int j) { return kTableTMin * (kTableTNodes - 1 - j) / (kTableTNodes - 1); }
// 1 / (t step of the nodes) [GeV^-2].
inline constexpr double kTableInverseTStep = (kTableTNodes - 1) / -kTableTMin;

// The lower node of a table cell and the fraction within it.
struct TableCell {
  int index;
  double fraction;
};
// The cell of a coordinate u in node units, clamped to the last cell of a
// row of `nodes` nodes.
inline TableCell tableCellOf(double u, int nodes) {
  const int i = std::clamp(static_cast<int>(u), 0, nodes - 2);
  return {i, u - i};
}

class CffTables {
public:
  // Builds the tables of a parameter set (single-threaded, 60 to 100 ms);
  // withDTerm as in evaluateCffs.
  explicit CffTables(bool withDTerm = true, gpd::GpdSet set = gpd::GpdSet::gk2012);

  // The CFFs at xi, t <= 0 [GeV^2], Q2 [GeV^2]: interpolated inside the
  // tables, directly evaluated outside them.
  ComptonFormFactors lookup(double xi, double t, double Q2) const;

  // True when (xi, t, Q2) lies inside the tables (no fallback).
  static bool covers(double xi, double t, double Q2);

private:
  static constexpr int kScaleNodes = static_cast<int>(kTableScaleNodes.size());

  // The scale-independent values of a node, in this order.
  enum Value {
    kV0Re, kV0Im, kV1Re, kV1Im, kERe, kEIm,
    kHt0Re, kHt0Im, kHt1Re, kHt1Im, kHt2Re, kHt2Im,
    kEtRe, kEtIm, kValues
  };
  // The sea values at one scale node, in this order.
  enum SeaValue { kSeaHRe, kSeaHIm, kSeaERe, kSeaEIm, kSeaValues };

  // Everything tabulated at one (xi, t) node, contiguous for the lookup:
  // V0 (D-term included in Re), V1 = dV/dL, valence E (D-term included in
  // Re), the Htilde basis, the non-pole Etilde; then exp(b_s t) S and the sea
  // E at each scale node.
  struct Node {
    std::array<double, kValues> values;
    std::array<double, kSeaValues * kScaleNodes> sea;
  };

  bool fWithDTerm;
  gpd::GpdSet fSet;
  // The Htilde weights at each scale node (Gk12ScaleParameters::htWeights;
  // for gk2009 its single term).
  std::array<std::array<double, gpd::kHtTerms>, kScaleNodes> fHtWeights;
  std::vector<Node> fNodes;                      // [iXi * kTableTNodes + iT]
  double fLogXiMin;                              // ln of the lowest xi node
  double fInverseLogXiStep;                      // 1 / (ln xi step of the nodes)
  std::array<double, kScaleNodes> fScaleL;       // L at the scale nodes
  std::array<double, kScaleNodes> fInverseStepL; // 1 / (L_{k+1} - L_k)
};

}  // namespace tostrel
