#pragma once
// Start-up tables of the KM15 Compton form factors for fast lookup, built once
// from the pieces of Km15.h.
//
// Design: the same (ln xi, t) nodes as the GK tables (CffTables.h), bilinear
// between them. The valence parts of H and Htilde (real and imaginary) do not
// depend on the scale: 2-D tables. The sea of H is tabulated at scale nodes
// uniform in ln Q^2 and interpolated linearly in ln Q^2 (16 nodes: 9e-4 of
// max(|Re H|, |Im H|, |E|) at worst, at xi = 0.04; 8 nodes would give 4e-3);
// below the first node, the scale at which KM15 freezes its sea, it is that
// node's value. E (the
// subtraction constant), the subtraction in Re H and Etilde (the pion pole)
// are analytic. The build reuses everything that depends on one coordinate
// only: the Wilson-coefficient x evolution factors per scale node, the
// moments per t node, the powers xi^(-j-1) per xi node, and the valence
// integrands on the fit's fixed dispersion nodes per t node.
//
// Outside [kTableXiMin, kTableXiMax] x [kTableTMin, 0] x Q^2 <= the last scale
// node the lookup falls back to direct evaluation.

#include <array>
#include <vector>

#include "CffTables.h"
#include "ComptonFormFactors.h"

namespace tostrel {

// Scale nodes of the KM15 sea table, uniform in ln Q^2 from the freeze scale
// to kKm15ScaleMax [GeV^2].
inline constexpr int kKm15ScaleNodes = 16;
inline constexpr double kKm15ScaleMax = kTableScaleMax;

class Km15Tables {
public:
  // Builds the tables (single-threaded, about 10 ms optimised).
  Km15Tables();

  // The CFFs at xi = xB/(2 - xB), t <= 0 [GeV^2], Q2 [GeV^2]: interpolated
  // inside the tables, directly evaluated outside them.
  ComptonFormFactors lookup(double xi, double t, double Q2) const;

  // True when (xi, t, Q2) lies inside the tables (no fallback).
  static bool covers(double xi, double t, double Q2);

private:
  static constexpr int kScaleNodes = kKm15ScaleNodes;

  // The scale-independent values of a node, in this order.
  enum Value { kHRe, kHIm, kHtRe, kHtIm, kValues };

  // Everything tabulated at one (xi, t) node: the valence values, then the
  // sea of H as Re, Im at each scale node.
  struct Node {
    std::array<double, kValues> valence;
    std::array<double, 2 * kScaleNodes> sea;
  };

  std::vector<Node> fNodes;                       // [iXi * kTableTNodes + iT]
  double fLogXiMin;          // ln of the lowest xi node
  double fInverseLogXiStep;  // 1 / (ln xi step of the nodes)
  double fLogScaleMin;       // ln Q^2 of the first scale node
  double fInverseLogScaleStep;  // 1 / (ln Q^2 step of the scale nodes)
};

}  // namespace tostrel
