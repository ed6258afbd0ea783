#include "CffTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DispersionIntegral.h"
#include "GpdOnLine.h"

namespace tostrel {
namespace {

constexpr int kScaleNodes = static_cast<int>(kTableScaleNodes.size());
constexpr int kPoints = DispersionNodes::kCount;  // dispersion points per xi
const double kLogXiMin = std::log(kTableXiMin);
const double kLogXiStep = (std::log(kTableXiMax) - kLogXiMin) / (kTableXiNodes - 1);
constexpr double kTStep = -kTableTMin / (kTableTNodes - 1);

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
      fSea(static_cast<std::size_t>(kScaleNodes) * kTableXiNodes * kTableTNodes) {
  std::array<gpd::ScaleParameters, kScaleNodes> scales;
  for (int k = 0; k < kScaleNodes; ++k) {
    scales[k] = gpd::scaleParameters(kTableScaleNodes[k]);
    fScaleL[k] = scales[k].L;
  }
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
    const double xi = std::exp(kLogXiMin + kLogXiStep * i);
    const DispersionNodes nodes(xi);
    points.clear();
    for (int k = 0; k < kPoints; ++k) points.emplace_back(nodes.x(k));
    points.emplace_back(xi);
    for (int j = 0; j < kTableTNodes; ++j) {
      const double t = tNode(j);
      for (int k = 0; k <= kPoints; ++k) {
        const gpd::LineValues v = valence[j].at(points[k]);
        v0[k] = v.hValence0;
        v1[k] = v.hValence1;
        e[k] = v.e;
        ht[k] = v.ht;
        for (int q = 0; q < kScaleNodes; ++q)
          sea[q][k] = seaLines[static_cast<std::size_t>(j) * kScaleNodes + q].at(points[k]);
      }
      const double delta = withDTerm ? dTermSubtraction(t) : 0.0;
      Node& node = fNodes[static_cast<std::size_t>(i) * kTableTNodes + j];
      node.hValence0Re = nodes.vectorRealPart(v0.data(), v0[kPoints]) + delta;
      node.hValence0Im = pi * v0[kPoints];
      node.hValence1Re = nodes.vectorRealPart(v1.data(), v1[kPoints]);
      node.hValence1Im = pi * v1[kPoints];
      node.eRe = nodes.vectorRealPart(e.data(), e[kPoints]) - delta;
      node.eIm = pi * e[kPoints];
      node.htRe = nodes.axialRealPart(ht.data(), ht[kPoints]);
      node.htIm = pi * ht[kPoints];
      for (int q = 0; q < kScaleNodes; ++q) {
        SeaNode& s = fSea[(static_cast<std::size_t>(q) * kTableXiNodes + i) * kTableTNodes + j];
        s.re = nodes.vectorRealPart(sea[q].data(), sea[q][kPoints]);
        s.im = pi * sea[q][kPoints];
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
  const Cell cx = cellOf((std::log(xi) - kLogXiMin) / kLogXiStep, kTableXiNodes);
  const Cell ct = cellOf((t - kTableTMin) / kTStep, kTableTNodes);
  const double w00 = (1.0 - cx.fraction) * (1.0 - ct.fraction);
  const double w01 = (1.0 - cx.fraction) * ct.fraction;
  const double w10 = cx.fraction * (1.0 - ct.fraction);
  const double w11 = cx.fraction * ct.fraction;
  const std::size_t base = static_cast<std::size_t>(cx.index) * kTableTNodes + ct.index;
  const std::size_t corners[4] = {base, base + 1, base + kTableTNodes, base + kTableTNodes + 1};
  const double weights[4] = {w00, w01, w10, w11};

  Node n{};
  for (int c = 0; c < 4; ++c) {
    const Node& a = fNodes[corners[c]];
    const double w = weights[c];
    n.hValence0Re += w * a.hValence0Re;
    n.hValence0Im += w * a.hValence0Im;
    n.hValence1Re += w * a.hValence1Re;
    n.hValence1Im += w * a.hValence1Im;
    n.eRe += w * a.eRe;
    n.eIm += w * a.eIm;
    n.htRe += w * a.htRe;
    n.htIm += w * a.htIm;
  }

  const gpd::ScaleParameters s = gpd::scaleParameters(Q2);
  int q = 0;
  while (q < kScaleNodes - 2 && s.L > fScaleL[q + 1]) ++q;
  const double fl = (s.L - fScaleL[q]) / (fScaleL[q + 1] - fScaleL[q]);
  const std::size_t stride = static_cast<std::size_t>(kTableXiNodes) * kTableTNodes;
  const SeaNode* lower = fSea.data() + static_cast<std::size_t>(q) * stride;
  const SeaNode* upper = lower + stride;
  double seaRe = 0.0, seaIm = 0.0;
  for (int c = 0; c < 4; ++c) {
    const double wl = weights[c] * (1.0 - fl);
    const double wu = weights[c] * fl;
    seaRe += wl * lower[corners[c]].re + wu * upper[corners[c]].re;
    seaIm += wl * lower[corners[c]].im + wu * upper[corners[c]].im;
  }
  const double seaFactor = gpd::seaPrefactor(s, t);

  ComptonFormFactors f;
  f.H = {n.hValence0Re + s.L * n.hValence1Re + seaFactor * seaRe,
         n.hValence0Im + s.L * n.hValence1Im + seaFactor * seaIm};
  f.E = {n.eRe, n.eIm};
  f.Ht = {n.htRe, n.htIm};
  f.Et = {pionPoleEt(xi, t), 0.0};
  return f;
}

}  // namespace tostrel
