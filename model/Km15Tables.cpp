#include "Km15Tables.h"

#include <algorithm>
#include <cmath>

#include "Km15.h"

namespace tostrel {
namespace {

// The number of steps of at most step that span range (at least one).
int stepsFor(double range, double step) { return std::max(1, static_cast<int>(std::ceil(range / step))); }

struct Cell {
  int index;
  double fraction;
};
// The lower node of the cell of u (in node units) and the fraction within it,
// clamped to the cells of a row of `nodes` nodes.
Cell cellOf(double u, int nodes) {
  // The last node belongs to the cell before it: with 43 nodes, u = 42 gives index 41 and fraction
  // 1. Only the index is clamped, so a u outside the grid would extrapolate.
  const int i = std::clamp(static_cast<int>(u), 0, nodes - 2);
  return {i, u - i};
}

}  // namespace

CffBox defaultKm15Box() {
  return cffBoxOf(KinematicRegion{5.75, 1.0, 4.0, 0.0, 0.5, -1.0}, SkewnessChoice::kBmk2002);
}

Km15Tables::Km15Tables(const CffBox& box) : fBox(box) {
  using namespace km15;
  const double uMin = std::log(box.xiMin), uMax = std::log(box.xiMax);
  const int xiSteps = stepsFor(uMax - uMin, kKm15TableLogXiStep);
  fXiNodes = xiSteps + 1;
  fLogXi0 = uMin;
  fInverseLogXiStep = xiSteps / (uMax - uMin);
  const int tSteps = stepsFor(-box.tMin, kKm15TableTStep);
  fTNodes = tSteps + 1;
  fT0 = box.tMin;
  fInverseTStep = tSteps / -box.tMin;
  fLogScale0 = std::log(kScaleFreeze);
  const double scaleRange = std::max(std::log(box.mu2Max) - fLogScale0, kKm15TableLogScaleStep);
  const int scaleSteps = stepsFor(scaleRange, kKm15TableLogScaleStep);
  fScaleNodes = scaleSteps + 1;
  fInverseScaleStep = scaleSteps / scaleRange;
  fStride = kValues + 2 * fScaleNodes;
  fNodes.assign(static_cast<std::size_t>(fXiNodes) * fTNodes * fStride, 0.0);

  const SeaModel model = km15SeaModel();
  const SeaScaleDependence scaleDependence(model);
  std::vector<ScaleFactors> scales;
  for (int q = 0; q < fScaleNodes; ++q)
    scales.push_back(scaleDependence.at(std::exp(fLogScale0 + q / fInverseScaleStep)));
  std::vector<double> tNodes(fTNodes);
  // The sea's scale-and-t products F(j_k) per t node, at index (j K + k) Q + q
  // (K contour nodes, Q scale nodes), made once: each serves every xi node
  // (made per node they were three quarters of the build's work), and the Q
  // sums of a node run side by side.
  const std::size_t contourNodes = contour().j.size();
  std::vector<Complex> products(static_cast<std::size_t>(fTNodes) * contourNodes * fScaleNodes);
  const ValenceDispersion dispersion;
  const int nv = dispersion.size();
  std::vector<double> imH(static_cast<std::size_t>(fTNodes) * nv), imHt(imH.size());
  for (int j = 0; j < fTNodes; ++j) {
    // t = 0 exactly at the last node.
    tNodes[j] = fT0 * (fTNodes - 1 - j) / (fTNodes - 1);
    const MomentFactors moments = momentFactors(model, tNodes[j]);
    for (int q = 0; q < fScaleNodes; ++q) {
      const std::vector<Complex> f = seaProducts(scales[q], moments);
      for (std::size_t k = 0; k < contourNodes; ++k)
        products[(static_cast<std::size_t>(j) * contourNodes + k) * fScaleNodes + q] = f[k];
    }
    for (int k = 0; k < nv; ++k) {
      imH[j * nv + k] = valenceImaginaryPart(kValenceH, dispersion.x(k), tNodes[j]);
      imHt[j * nv + k] = valenceImaginaryPart(kValenceHt, dispersion.x(k), tNodes[j]);
    }
  }
  std::vector<double> seaRe(fScaleNodes), seaIm(fScaleNodes);
  for (int i = 0; i < fXiNodes; ++i) {
    const double xi = std::exp(fLogXi0 + i / fInverseLogXiStep);
    const SkewnessFactors powers = skewnessFactors(xi);
    for (int j = 0; j < fTNodes; ++j) {
      double* node = &fNodes[(static_cast<std::size_t>(i) * fTNodes + j) * fStride];
      const double t = tNodes[j];
      const double imH0 = valenceImaginaryPart(kValenceH, xi, t);
      const double imHt0 = valenceImaginaryPart(kValenceHt, xi, t);
      node[kHRe] = dispersion.vectorRealPart(xi, &imH[j * nv], imH0);
      node[kHIm] = imH0;
      node[kHtRe] = dispersion.axialRealPart(xi, &imHt[j * nv], imHt0);
      node[kHtIm] = imHt0;
      seaCffs(&products[static_cast<std::size_t>(j) * contourNodes * fScaleNodes], fScaleNodes, powers, seaRe.data(),
              seaIm.data());
      for (int q = 0; q < fScaleNodes; ++q) {
        node[kValues + 2 * q] = seaRe[q];
        node[kValues + 2 * q + 1] = seaIm[q];
      }
    }
  }
}

bool Km15Tables::covers(double xi, double t, double Q2) const {
  // Q2 has no lower bound here because the sea is frozen below the first scale node. A NaN
  // argument fails its comparison and counts as outside.
  return xi >= fBox.xiMin && xi <= fBox.xiMax && t >= fBox.tMin && t <= 0.0 && Q2 <= fBox.mu2Max;
}

ComptonFormFactors Km15Tables::lookup(double xi, double t, double Q2) const {
  return covers(xi, t, Q2) ? interpolate(xi, t, Q2) : km15::evaluateKm15Cffs(xi, t, Q2);
}

ComptonFormFactors Km15Tables::interpolate(double xi, double t, double Q2) const {
  const double logXi = std::log(xi);
  const double logScale = std::log(km15::seaScale(Q2));
  const Cell cx = cellOf((logXi - fLogXi0) * fInverseLogXiStep, fXiNodes);
  const Cell ct = cellOf((t - fT0) * fInverseTStep, fTNodes);
  const Cell cq = cellOf((logScale - fLogScale0) * fInverseScaleStep, fScaleNodes);
  const double* corner[4];
  corner[0] = &fNodes[(static_cast<std::size_t>(cx.index) * fTNodes + ct.index) * fStride];
  corner[1] = corner[0] + fStride;
  corner[2] = corner[0] + static_cast<std::size_t>(fTNodes) * fStride;
  corner[3] = corner[2] + fStride;
  const double weight[4] = {(1.0 - cx.fraction) * (1.0 - ct.fraction), (1.0 - cx.fraction) * ct.fraction,
                            cx.fraction * (1.0 - ct.fraction), cx.fraction * ct.fraction};
  // Each value the corners' weighted sum, corner by corner from zero; a loop
  // over the values of a corner's row, four in a row, so that the compiler
  // takes two at a time.
  std::array<double, kValues> v;
  std::array<double, 4> sea;  // Re, Im at scale node q, then at node q + 1
  const int seaOffset = kValues + 2 * cq.index;
  for (int k = 0; k < kValues; ++k)
    v[k] = (((0.0 + weight[0] * corner[0][k]) + weight[1] * corner[1][k]) + weight[2] * corner[2][k]) +
           weight[3] * corner[3][k];
  for (int k = 0; k < 4; ++k)
    sea[k] = (((0.0 + weight[0] * corner[0][seaOffset + k]) + weight[1] * corner[1][seaOffset + k]) +
              weight[2] * corner[2][seaOffset + k]) +
             weight[3] * corner[3][seaOffset + k];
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
