#pragma once
// Start-up tables of the KM15 Compton form factors for fast lookup, built once
// from the pieces of Km15.h over a box of arguments (xi, t, Q^2), with xi =
// xB/(2 - xB), the argument KM15 takes (TableRegion.h, SkewnessChoice::kBmk2002).
//
// Design: nodes uniform in ln xi and in t, bilinear between them. The
// valence parts of H and Htilde (real and imaginary) do not depend on the
// scale: 2-D tables. The sea of H is tabulated at scale nodes uniform in
// ln Q^2 from the freeze scale up and interpolated linearly in ln Q^2 (step
// 0.075: 9e-4 of max(|Re H|, |Im H|, |E|) at worst, at xi = 0.04; a step
// twice as long gives 4e-3); below the first node, the scale at which KM15
// freezes its sea, it is that node's value. E (the subtraction constant),
// the subtraction in Re H and Etilde (the pion pole) are analytic. A lookup
// costs three logarithms and about 50 multiply-adds; its accuracy against
// direct evaluation is kKm15TableAccuracy. The build reuses everything that
// depends on one coordinate only: the Wilson-coefficient x evolution factors
// per scale node, the moments per t node, the powers xi^(-j-1) per xi node,
// and the valence integrands on the fit's fixed dispersion nodes per t node;
// and the sea's products of the first two per (t, scale) node pair.

#include <array>
#include <vector>

#include "ComptonFormFactors.h"
#include "TableRegion.h"

namespace tostrel {

// Largest steps of the nodes: in ln xi, in t [GeV^2] and in ln Q^2.
inline constexpr double kKm15TableLogXiStep = 0.0375;
inline constexpr double kKm15TableTStep = 0.024;
inline constexpr double kKm15TableLogScaleStep = 0.075;
// Accuracy of a lookup inside the box, relative to the larger of |Re F|,
// |Im F| and, for H, |E| = Delta_KM, which cancels against the tabulated
// parts of Re H (the tests' bound; see test_CffTables.cpp).
inline constexpr double kKm15TableAccuracy = 2e-3;

// The box of the generator's sampling region for a 5.75 GeV beam at xi = xB/(2 - xB).
CffBox defaultKm15Box();

class Km15Tables {
public:
  // Builds the tables over box (single-threaded, about 3 ms for the default box).
  explicit Km15Tables(const CffBox& box = defaultKm15Box());

  // The CFFs at xi, t <= 0 [GeV^2], Q2 [GeV^2]: interpolated inside the box,
  // directly evaluated outside it.
  ComptonFormFactors lookup(double xi, double t, double Q2) const;

  // True when (xi, t, Q2) lies inside the box (no fallback).
  bool covers(double xi, double t, double Q2) const;

  // The interpolation alone, for a point the box covers (else undefined).
  ComptonFormFactors interpolate(double xi, double t, double Q2) const;

  const CffBox& box() const { return fBox; }

private:
  // The scale-independent values of a node, in this order; then the sea of H
  // as Re, Im at each scale node.
  enum Value { kHRe, kHIm, kHtRe, kHtIm, kValues };

  CffBox fBox;
  int fXiNodes, fTNodes, fScaleNodes;
  double fLogXi0, fInverseLogXiStep;      // ln xi of node 0, 1/step
  double fT0, fInverseTStep;              // t of node 0 [GeV^2], 1/step
  double fLogScale0, fInverseScaleStep;   // ln Q^2 of scale node 0 (the freeze), 1/step
  int fStride;                            // doubles per node: kValues + 2 fScaleNodes
  std::vector<double> fNodes;             // node (i, j) at (i fTNodes + j) fStride
};

}  // namespace tostrel
