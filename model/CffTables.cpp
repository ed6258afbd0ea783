#include "CffTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DispersionIntegral.h"
#include "GpdOnLine.h"

namespace tostrel {
namespace {

constexpr int kPoints = DispersionNodes::kCount;  // dispersion points per xi
constexpr double kInverseTStep = (kTableTNodes - 1) / -kTableTMin;

// t of node j; exactly 0 at the last node.
double tNode(int j) { return kTableTMin * (kTableTNodes - 1 - j) / (kTableTNodes - 1); }

// Index of the lower cell node and the fraction within the cell for a
// coordinate u in node units, clamped to the last cell.
struct Cell {
  int index;
  double fraction;
};
Cell cellOf(double u, int nodes) {
  const int i = std::clamp(static_cast<int>(u), 0, nodes - 2);
  return {i, u - i};
}

}  // namespace

CffTables::CffTables(bool withDTerm)
    : fWithDTerm(withDTerm),
      fNodes(static_cast<std::size_t>(kTableXiNodes) * kTableTNodes),
      fLogXiMin(std::log(kTableXiMin)),
      fInverseLogXiStep((kTableXiNodes - 1) / (std::log(kTableXiMax) - fLogXiMin)) {
  std::array<gpd::ScaleParameters, kScaleNodes> scales;
  for (int k = 0; k < kScaleNodes; ++k) {
    scales[k] = gpd::scaleParameters(kTableScaleNodes[k]);
    fScaleL[k] = scales[k].L;
  }
  for (int k = 0; k + 1 < kScaleNodes; ++k) fInverseStepL[k] = 1.0 / (fScaleL[k + 1] - fScaleL[k]);
  fInverseStepL[kScaleNodes - 1] = 0.0;
  // Everything that depends on t alone, once per t node.
  std::vector<gpd::ValenceLine> valence;
  std::vector<gpd::SeaLine> seaLines;
  for (int j = 0; j < kTableTNodes; ++j) {
    valence.emplace_back(tNode(j));
    for (int q = 0; q < kScaleNodes; ++q) seaLines.emplace_back(tNode(j), scales[q]);
  }
  constexpr double pi = std::numbers::pi;
  // The last entry of each sample array is the point x = xi itself.
  std::vector<gpd::LinePoint> points;
  std::array<double, kPoints + 1> v0{}, v1{}, e{}, ht{};
  std::array<std::array<double, kPoints + 1>, kScaleNodes> sea{};
  for (int i = 0; i < kTableXiNodes; ++i) {
    const double xi = std::exp(fLogXiMin + i / fInverseLogXiStep);
    const DispersionNodes nodes(xi);
    points.clear();
    for (int k = 0; k < kPoints; ++k) points.emplace_back(nodes.x(k));
    points.emplace_back(xi);
    for (int j = 0; j < kTableTNodes; ++j) {
      for (int k = 0; k <= kPoints; ++k) {
        const gpd::LineValues v = valence[j].at(points[k]);
        v0[k] = v.hValence0;
        v1[k] = v.hValence1;
        e[k] = v.e;
        ht[k] = v.ht;
        for (int q = 0; q < kScaleNodes; ++q)
          sea[q][k] = seaLines[static_cast<std::size_t>(j) * kScaleNodes + q].at(points[k]);
      }
      const double delta = withDTerm ? dTermSubtraction(tNode(j)) : 0.0;
      Node& node = fNodes[static_cast<std::size_t>(i) * kTableTNodes + j];
      node.values[kV0Re] = nodes.vectorRealPart(v0.data(), v0[kPoints]) + delta;
      node.values[kV0Im] = pi * v0[kPoints];
      node.values[kV1Re] = nodes.vectorRealPart(v1.data(), v1[kPoints]);
      node.values[kV1Im] = pi * v1[kPoints];
      node.values[kERe] = nodes.vectorRealPart(e.data(), e[kPoints]) - delta;
      node.values[kEIm] = pi * e[kPoints];
      node.values[kHtRe] = nodes.axialRealPart(ht.data(), ht[kPoints]);
      node.values[kHtIm] = pi * ht[kPoints];
      for (int q = 0; q < kScaleNodes; ++q) {
        const double slopeFactor = std::exp(scales[q].bS * tNode(j));
        node.sea[2 * q] = slopeFactor * nodes.vectorRealPart(sea[q].data(), sea[q][kPoints]);
        node.sea[2 * q + 1] = slopeFactor * pi * sea[q][kPoints];
      }
    }
  }
}

bool CffTables::covers(double xi, double t, double Q2) {
  return xi >= kTableXiMin && xi <= kTableXiMax && t >= kTableTMin && t <= 0.0 &&
         gpd::cffScale(Q2) <= kTableScaleMax;
}

ComptonFormFactors CffTables::lookup(double xi, double t, double Q2) const {
  if (!covers(xi, t, Q2)) return evaluateCffs(xi, t, Q2, fWithDTerm);
  // Both logarithms first, one after the other: a call to the library
  // saves nothing across it, so calls later on would store and reload the
  // sums of the interpolation.
  const double mu2 = gpd::cffScale(Q2);
  const double logXi = std::log(xi);
  const double L = std::log(mu2 / gpd::kReferenceScale);
  const Cell cx = cellOf((logXi - fLogXiMin) * fInverseLogXiStep, kTableXiNodes);
  const Cell ct = cellOf((t - kTableTMin) * kInverseTStep, kTableTNodes);
  // The scale cell by counting the inner nodes below mu^2, free of branches:
  // it changes at random from one trial to the next, and a loop that stops
  // at it would be mispredicted.
  int q = 0;
  for (int k = 1; k < kScaleNodes - 1; ++k) q += mu2 > kTableScaleNodes[k];

  const Node* corner[4];
  corner[0] = &fNodes[static_cast<std::size_t>(cx.index) * kTableTNodes + ct.index];
  corner[1] = corner[0] + 1;
  corner[2] = corner[0] + kTableTNodes;
  corner[3] = corner[2] + 1;
  const double weight[4] = {(1.0 - cx.fraction) * (1.0 - ct.fraction),
                            (1.0 - cx.fraction) * ct.fraction, cx.fraction * (1.0 - ct.fraction),
                            cx.fraction * ct.fraction};
  // Bilinear in (ln xi, t) with one weight per corner for all twelve values
  // (the sea at scale nodes q and q + 1 included); the sums start from the
  // first corner rather than from zero.
  std::array<double, kValues> v;
  std::array<double, 4> sea;  // exp(b_s t) S: Re, Im at node q, then at node q + 1
  for (int c = 0; c < 4; ++c) {
    const Node& a = *corner[c];
    const double w = weight[c];
    const double* s = &a.sea[2 * q];
    if (c == 0) {
      for (int k = 0; k < kValues; ++k) v[k] = w * a.values[k];
      for (int k = 0; k < 4; ++k) sea[k] = w * s[k];
    } else {
      for (int k = 0; k < kValues; ++k) v[k] += w * a.values[k];
      for (int k = 0; k < 4; ++k) sea[k] += w * s[k];
    }
  }
  // Then linear in L between the two scale nodes.
  const double fl = (L - fScaleL[q]) * fInverseStepL[q];
  const double seaRe = sea[0] + fl * (sea[2] - sea[0]);
  const double seaIm = sea[1] + fl * (sea[3] - sea[1]);
  // exp(b_s t) is in the table; the flavour factor of kappa_s, which curves
  // too much in L for linear interpolation, is exact.
  const double seaFactor = gpd::seaFlavourFactor(gpd::seaKappa(L));

  ComptonFormFactors f;
  f.H = {v[kV0Re] + L * v[kV1Re] + seaFactor * seaRe, v[kV0Im] + L * v[kV1Im] + seaFactor * seaIm};
  f.E = {v[kERe], v[kEIm]};
  f.Ht = {v[kHtRe], v[kHtIm]};
  f.Et = {pionPoleEt(xi, t), 0.0};
  return f;
}

}  // namespace tostrel
