#include "CffTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DispersionIntegral.h"
#include "Gk12OnLine.h"
#include "GpdOnLine.h"

namespace tostrel {
namespace {

constexpr int kPoints = DispersionNodes::kCount;  // dispersion points per xi

}  // namespace

CffTables::CffTables(bool withDTerm, gpd::GpdSet set)
    : fWithDTerm(withDTerm),
      fSet(set),
      fNodes(static_cast<std::size_t>(kTableXiNodes) * kTableTNodes),
      fLogXiMin(std::log(kTableXiMin)),
      fInverseLogXiStep((kTableXiNodes - 1) / (std::log(kTableXiMax) - fLogXiMin)) {
  const bool gk2012 = set == gpd::GpdSet::gk2012;
  std::array<gpd::ScaleParameters, kScaleNodes> scales;
  std::array<gpd::Gk12ScaleParameters, kScaleNodes> scales12;
  for (int k = 0; k < kScaleNodes; ++k) {
    scales[k] = gpd::scaleParameters(kTableScaleNodes[k]);
    scales12[k] = gpd::gk12ScaleParameters(scales[k]);
    // gk2009: its single Htilde term in the place of the first basis function.
    fHtWeights[k] = gk2012 ? scales12[k].htWeights : std::array<double, gpd::kHtTerms>{1.0, 0.0, 0.0};
    fScaleL[k] = scales[k].L;
  }
  for (int k = 0; k + 1 < kScaleNodes; ++k) fInverseStepL[k] = 1.0 / (fScaleL[k + 1] - fScaleL[k]);
  fInverseStepL[kScaleNodes - 1] = 0.0;
  // Everything that depends on t alone, once per t node.
  std::vector<gpd::ValenceLine> valence;
  std::vector<gpd::HtBasisLine> htBasis;
  std::vector<gpd::SeaLine> seaLines;    // [j * kScaleNodes + q]
  std::vector<gpd::SeaELine> seaELines;  // likewise
  for (int j = 0; j < kTableTNodes; ++j) {
    valence.emplace_back(tableTNode(j));
    htBasis.emplace_back(tableTNode(j));
    for (int q = 0; q < kScaleNodes; ++q) {
      seaLines.emplace_back(tableTNode(j), scales[q]);
      seaELines.emplace_back(tableTNode(j), scales12[q]);
    }
  }
  constexpr double pi = std::numbers::pi;
  // The last entry of each sample array is the point x = xi itself.
  std::vector<gpd::LinePoint> points;
  std::array<double, kPoints + 1> v0{}, v1{}, e{}, et{};
  std::array<std::array<double, kPoints + 1>, gpd::kHtTerms> ht{};
  std::array<std::array<double, kPoints + 1>, kScaleNodes> sea{}, seaE{};
  for (int i = 0; i < kTableXiNodes; ++i) {
    const double xi = std::exp(fLogXiMin + i / fInverseLogXiStep);
    const DispersionNodes nodes(xi);
    points.clear();
    for (int k = 0; k < kPoints; ++k) points.emplace_back(nodes.x(k));
    points.emplace_back(xi);
    for (int j = 0; j < kTableTNodes; ++j) {
      const std::array<double, gpd::kHtTerms> etWeights = gpd::etNonPoleWeights(tableTNode(j));
      for (int k = 0; k <= kPoints; ++k) {
        const gpd::LineValues v = valence[j].at(points[k]);
        v0[k] = v.hValence0;
        v1[k] = v.hValence1;
        e[k] = v.e;
        const std::array<double, gpd::kHtTerms> basis =
            gk2012 ? htBasis[j].at(points[k]) : std::array<double, gpd::kHtTerms>{v.ht, 0.0, 0.0};
        et[k] = 0.0;
        for (int b = 0; b < gpd::kHtTerms; ++b) {
          ht[b][k] = basis[b];
          if (gk2012) et[k] += etWeights[b] * basis[b];
        }
        for (int q = 0; q < kScaleNodes; ++q) {
          const std::size_t jq = static_cast<std::size_t>(j) * kScaleNodes + q;
          sea[q][k] = seaLines[jq].at(points[k]);
          seaE[q][k] = gk2012 ? seaELines[jq].at(points[k]) : 0.0;
        }
      }
      const double delta = withDTerm ? dTermSubtraction(tableTNode(j)) : 0.0;
      Node& node = fNodes[static_cast<std::size_t>(i) * kTableTNodes + j];
      node.values[kV0Re] = nodes.vectorRealPart(v0.data(), v0[kPoints]) + delta;
      node.values[kV0Im] = pi * v0[kPoints];
      node.values[kV1Re] = nodes.vectorRealPart(v1.data(), v1[kPoints]);
      node.values[kV1Im] = pi * v1[kPoints];
      node.values[kERe] = nodes.vectorRealPart(e.data(), e[kPoints]) - delta;
      node.values[kEIm] = pi * e[kPoints];
      for (int b = 0; b < gpd::kHtTerms; ++b) {
        node.values[kHt0Re + 2 * b] = nodes.axialRealPart(ht[b].data(), ht[b][kPoints]);
        node.values[kHt0Im + 2 * b] = pi * ht[b][kPoints];
      }
      node.values[kEtRe] = nodes.axialRealPart(et.data(), et[kPoints]);
      node.values[kEtIm] = pi * et[kPoints];
      for (int q = 0; q < kScaleNodes; ++q) {
        double* out = &node.sea[kSeaValues * q];
        const double slopeFactor = std::exp(scales[q].bS * tableTNode(j));
        out[kSeaHRe] = slopeFactor * nodes.vectorRealPart(sea[q].data(), sea[q][kPoints]);
        out[kSeaHIm] = slopeFactor * pi * sea[q][kPoints];
        const double slopeFactorE = std::exp(scales12[q].bE * tableTNode(j));
        out[kSeaERe] = slopeFactorE * nodes.vectorRealPart(seaE[q].data(), seaE[q][kPoints]);
        out[kSeaEIm] = slopeFactorE * pi * seaE[q][kPoints];
      }
    }
  }
}

bool CffTables::covers(double xi, double t, double Q2) {
  return xi >= kTableXiMin && xi <= kTableXiMax && t >= kTableTMin && t <= 0.0 &&
         gpd::cffScale(Q2) <= kTableScaleMax;
}

ComptonFormFactors CffTables::lookup(double xi, double t, double Q2) const {
  if (!covers(xi, t, Q2)) return evaluateCffs(xi, t, Q2, fWithDTerm, fSet);
  // Both logarithms first, one after the other: a call to the library
  // saves nothing across it, so calls later on would store and reload the
  // sums of the interpolation.
  const double mu2 = gpd::cffScale(Q2);
  const double logXi = std::log(xi);
  const double L = std::log(mu2 / gpd::kReferenceScale);
  const TableCell cx = tableCellOf((logXi - fLogXiMin) * fInverseLogXiStep, kTableXiNodes);
  const TableCell ct = tableCellOf((t - kTableTMin) * kTableInverseTStep, kTableTNodes);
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
  // Bilinear in (ln xi, t) with one weight per corner for all values (the
  // sea at scale nodes q and q + 1 included); the sums start from the first
  // corner rather than from zero.
  constexpr int kSeaPair = 2 * kSeaValues;
  std::array<double, kValues> v;
  std::array<double, kSeaPair> sea;  // the sea values at node q, then at node q + 1
  for (int c = 0; c < 4; ++c) {
    const Node& a = *corner[c];
    const double w = weight[c];
    const double* s = &a.sea[kSeaValues * q];
    if (c == 0) {
      for (int k = 0; k < kValues; ++k) v[k] = w * a.values[k];
      for (int k = 0; k < kSeaPair; ++k) sea[k] = w * s[k];
    } else {
      for (int k = 0; k < kValues; ++k) v[k] += w * a.values[k];
      for (int k = 0; k < kSeaPair; ++k) sea[k] += w * s[k];
    }
  }
  // Then linear in L between the two scale nodes.
  const double fl = (L - fScaleL[q]) * fInverseStepL[q];
  std::array<double, kSeaValues> seaAt;
  for (int k = 0; k < kSeaValues; ++k) seaAt[k] = sea[k] + fl * (sea[kSeaValues + k] - sea[k]);
  // exp(b_s t) is in the table; the flavour factor of kappa_s, which curves
  // too much in L for linear interpolation, is exact.
  const double seaFactor = gpd::seaFlavourFactor(gpd::seaKappa(L));
  // The Htilde weights, linear in L between the scale nodes.
  const std::array<double, gpd::kHtTerms>& w0 = fHtWeights[q];
  const std::array<double, gpd::kHtTerms>& w1 = fHtWeights[q + 1];
  double htRe = 0.0, htIm = 0.0;
  for (int b = 0; b < gpd::kHtTerms; ++b) {
    const double wb = w0[b] + fl * (w1[b] - w0[b]);
    htRe += wb * v[kHt0Re + 2 * b];
    htIm += wb * v[kHt0Im + 2 * b];
  }

  ComptonFormFactors f;
  f.H = {v[kV0Re] + L * v[kV1Re] + seaFactor * seaAt[kSeaHRe], v[kV0Im] + L * v[kV1Im] + seaFactor * seaAt[kSeaHIm]};
  f.E = {v[kERe] + seaAt[kSeaERe], v[kEIm] + seaAt[kSeaEIm]};
  f.Ht = {htRe, htIm};
  f.Et = {pionPoleEt(xi, t, fSet) + v[kEtRe], v[kEtIm]};
  return f;
}

}  // namespace tostrel
