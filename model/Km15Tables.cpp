#include "Km15Tables.h"

#include <algorithm>
#include <cmath>

#include "Km15.h"

namespace tostrel {

Km15Tables::Km15Tables()
    : fNodes(static_cast<std::size_t>(kTableXiNodes) * kTableTNodes),
      fLogXiMin(std::log(kTableXiMin)),
      fInverseLogXiStep((kTableXiNodes - 1) / (std::log(kTableXiMax) - fLogXiMin)),
      fLogScaleMin(std::log(km15::kScaleFreeze)),
      fInverseLogScaleStep((kScaleNodes - 1) / (std::log(kKm15ScaleMax) - fLogScaleMin)) {
  using namespace km15;
  const SeaModel model = km15SeaModel();
  std::vector<ScaleFactors> scales;
  for (int q = 0; q < kScaleNodes; ++q) scales.push_back(scaleFactors(model, std::exp(fLogScaleMin + q / fInverseLogScaleStep)));
  std::vector<MomentFactors> moments;
  const ValenceDispersion dispersion;
  const int nv = dispersion.size();
  std::vector<double> imH(static_cast<std::size_t>(kTableTNodes) * nv), imHt(imH.size());
  for (int j = 0; j < kTableTNodes; ++j) {
    moments.push_back(momentFactors(model, tableTNode(j)));
    for (int k = 0; k < nv; ++k) {
      imH[j * nv + k] = valenceImaginaryPart(kValenceH, dispersion.x(k), tableTNode(j));
      imHt[j * nv + k] = valenceImaginaryPart(kValenceHt, dispersion.x(k), tableTNode(j));
    }
  }
  for (int i = 0; i < kTableXiNodes; ++i) {
    const double xi = std::exp(fLogXiMin + i / fInverseLogXiStep);
    const SkewnessFactors powers = skewnessFactors(xi);
    for (int j = 0; j < kTableTNodes; ++j) {
      Node& node = fNodes[static_cast<std::size_t>(i) * kTableTNodes + j];
      const double t = tableTNode(j);
      const double imH0 = valenceImaginaryPart(kValenceH, xi, t);
      const double imHt0 = valenceImaginaryPart(kValenceHt, xi, t);
      node.valence[kHRe] = dispersion.vectorRealPart(xi, &imH[j * nv], imH0);
      node.valence[kHIm] = imH0;
      node.valence[kHtRe] = dispersion.axialRealPart(xi, &imHt[j * nv], imHt0);
      node.valence[kHtIm] = imHt0;
      for (int q = 0; q < kScaleNodes; ++q) {
        const Complex sea = seaCff(scales[q], moments[j], powers);
        node.sea[2 * q] = sea.real();
        node.sea[2 * q + 1] = sea.imag();
      }
    }
  }
}

bool Km15Tables::covers(double xi, double t, double Q2) {
  return xi >= kTableXiMin && xi <= kTableXiMax && t >= kTableTMin && t <= 0.0 && Q2 <= kKm15ScaleMax;
}

ComptonFormFactors Km15Tables::lookup(double xi, double t, double Q2) const {
  if (!covers(xi, t, Q2)) return km15::evaluateKm15Cffs(xi, t, Q2);
  const double logXi = std::log(xi);
  const double logScale = std::log(km15::seaScale(Q2));
  const TableCell cx = tableCellOf((logXi - fLogXiMin) * fInverseLogXiStep, kTableXiNodes);
  const TableCell ct = tableCellOf((t - kTableTMin) * kTableInverseTStep, kTableTNodes);
  const TableCell cq = tableCellOf((logScale - fLogScaleMin) * fInverseLogScaleStep, kScaleNodes);
  const int q = cq.index;

  const Node* corner[4];
  corner[0] = &fNodes[static_cast<std::size_t>(cx.index) * kTableTNodes + ct.index];
  corner[1] = corner[0] + 1;
  corner[2] = corner[0] + kTableTNodes;
  corner[3] = corner[2] + 1;
  const double weight[4] = {(1.0 - cx.fraction) * (1.0 - ct.fraction), (1.0 - cx.fraction) * ct.fraction,
                            cx.fraction * (1.0 - ct.fraction), cx.fraction * ct.fraction};
  std::array<double, kValues> v{};
  std::array<double, 4> sea{};  // Re, Im at scale node q, then at node q + 1
  for (int c = 0; c < 4; ++c) {
    const Node& a = *corner[c];
    const double w = weight[c];
    for (int k = 0; k < kValues; ++k) v[k] += w * a.valence[k];
    for (int k = 0; k < 4; ++k) sea[k] += w * a.sea[2 * q + k];
  }
  const double fl = cq.fraction;
  const double delta = km15::subtractionConstant(t);
  ComptonFormFactors f;
  f.H = {v[kHRe] + sea[0] + fl * (sea[2] - sea[0]) - delta, v[kHIm] + sea[1] + fl * (sea[3] - sea[1])};
  f.E = {delta, 0.0};
  f.Ht = {v[kHtRe], v[kHtIm]};
  f.Et = {km15::pionPole(xi, t), 0.0};
  return f;
}

}  // namespace tostrel
