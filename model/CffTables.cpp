#include "CffTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "DispersionIntegral.h"
#include "Gk12OnLine.h"
#include "GpdOnLine.h"

namespace tostrel {
namespace {

constexpr int kPoints = DispersionNodes::kCount;  // dispersion points per xi; index kPoints is x = xi
constexpr int kSamples = kPoints + 1;
constexpr int kStencil = 4;                        // nodes of the cubic interpolation per axis
// The line functions sampled per point: the valence ones, the Htilde basis and
// the non-pole Etilde, then the sea of H and the sea E at each scale node.
enum Line { kLineH0, kLineH1, kLineE, kLineHt0, kLineHt1, kLineHt2, kLineEt, kLines };

// The number of cells of width at most step that span range (at least minimum).
int cellsFor(double range, double step, int minimum) {
  return std::max(minimum, static_cast<int>(std::ceil(range / step)));
}

constexpr double kSixth = 1.0 / 6.0;

// Four-point Lagrange weights for nodes at -1, 0, 1, 2 and the point s in [0, 1].
std::array<double, kStencil> centredWeights(double s) {
  const double sp = s + 1.0, sm = s - 1.0, s2 = s - 2.0;
  return {-kSixth * s * sm * s2, 0.5 * sp * sm * s2, -0.5 * sp * s * s2, kSixth * sp * s * sm};
}

// Four-point Lagrange weights for nodes at 0, 1, 2, 3 and the point s in [0, 3].
std::array<double, kStencil> leftWeights(double s) {
  const double s1 = s - 1.0, s2 = s - 2.0, s3 = s - 3.0;
  return {-kSixth * s1 * s2 * s3, 0.5 * s * s2 * s3, -0.5 * s * s1 * s3, kSixth * s * s1 * s2};
}

// The weighted sum over the 4 x 4 nodes of a lookup: 24 values, the Htilde
// basis and Etilde (Re, Im), then H and E (Re, Im) at four consecutive scale
// nodes. Along t within each of the four rows of xi first, the rows
// independently (short chains of additions), then across the rows. One body,
// compiled once for each instruction set with its width: Lanes doubles side
// by side (GCC and Clang vector extension), 8 for AVX-512, 4 for AVX2 and 2
// for SSE2. Every kernel makes exactly the same operations on each value, in
// the same order, and gives the same result to the last bit. No fused
// multiply-add: the build forbids contraction.
constexpr int kStencilValues = CffTables::kValues + CffTables::kScaleValues * kStencil;
struct StencilSums {
  double v[kStencilValues];
};

// One row of four nodes and where the values of a node lie in it.
struct StencilRows {
  const double* first;    // node (i - 1, j - 1)
  std::size_t rowStep;    // doubles from one row of xi to the next
  std::size_t nodeStep;   // doubles from one t node to the next
  std::size_t hOffset;    // offset of H and E at the first of the four scale nodes
};

template <int Lanes>
[[gnu::always_inline]] inline StencilSums sumStencil(const StencilRows& rows, const std::array<double, kStencil>& wu,
                                                      const std::array<double, kStencil>& wt) {
  typedef double Block __attribute__((vector_size(Lanes * sizeof(double))));
  static_assert(CffTables::kValues % Lanes == 0 && kStencilValues % Lanes == 0, "values fill whole blocks");
  constexpr int kBlocks = kStencilValues / Lanes;
  constexpr int kValueBlocks = CffTables::kValues / Lanes;
  // Broadcasts as w - 0, which is w exactly (-0 included); built and loaded
  // in place: a function returning a block would change the calling
  // convention between the kernels.
  Block total[kBlocks] = {};
  const Block wt0 = wt[0] - Block{}, wt1 = wt[1] - Block{}, wt2 = wt[2] - Block{}, wt3 = wt[3] - Block{};
  const double* row = rows.first;
  for (int a = 0; a < kStencil; ++a, row += rows.rowStep) {
    const Block wa = wu[a] - Block{};
    const double* n0 = row;
    const double* n1 = n0 + rows.nodeStep;
    const double* n2 = n1 + rows.nodeStep;
    const double* n3 = n2 + rows.nodeStep;
    for (int k = 0; k < kBlocks; ++k) {
      const std::size_t offset = k < kValueBlocks ? Lanes * k : rows.hOffset + Lanes * (k - kValueBlocks);
      Block x0, x1, x2, x3;
      __builtin_memcpy(&x0, n0 + offset, sizeof x0);
      __builtin_memcpy(&x1, n1 + offset, sizeof x1);
      __builtin_memcpy(&x2, n2 + offset, sizeof x2);
      __builtin_memcpy(&x3, n3 + offset, sizeof x3);
      const Block along = wt0 * x0 + wt1 * x1 + wt2 * x2 + wt3 * x3;
      total[k] += wa * along;
    }
  }
  StencilSums sums;
  __builtin_memcpy(sums.v, total, sizeof sums.v);
  return sums;
}

// The cell of u (in node units) with a centred stencil: the lower node i in
// [1, nodes - 3] and the position s = u - i.
struct Cell {
  int index;
  double fraction;
};
Cell centredCell(double u, int nodes) {
  const int i = std::clamp(static_cast<int>(u), 1, nodes - 3);
  return {i, u - i};
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOSTREL_X86_KERNELS 1
#endif

bool CffTables::kernelAvailable(Kernel kernel) {
  switch (kernel) {
    case Kernel::kFastest:
    case Kernel::kPortable:
      return true;
#ifdef TOSTREL_X86_KERNELS
    case Kernel::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Kernel::kAvx512:
      return __builtin_cpu_supports("avx512f");
#else
    case Kernel::kAvx2:
    case Kernel::kAvx512:
      return false;
#endif
  }
  return false;
}

const char* CffTables::kernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::kFastest: return "fastest";
    case Kernel::kAvx512: return "avx512";
    case Kernel::kAvx2: return "avx2";
    case Kernel::kPortable: return "portable";
  }
  return "unknown";
}

CffTables::Kernel CffTables::fastestKernel() {
  for (Kernel k : {Kernel::kAvx512, Kernel::kAvx2})
    if (kernelAvailable(k)) return k;
  return Kernel::kPortable;
}

CffBox defaultCffBox() {
  return cffBoxOf(KinematicRegion{5.75, 1.0, 4.0, 0.0, 0.5, -1.0}, SkewnessChoice::kExact);
}

CffTables::CffTables(bool withDTerm, gpd::GpdSet set)
    : CffTables(defaultCffBox(), withDTerm, Kernel::kFastest, set) {}

CffTables::CffTables(const CffBox& box, bool withDTerm, Kernel kernel, gpd::GpdSet set)
    : fBox(box),
      fWithDTerm(withDTerm),
      fSet(set),
      fKernel(kernel == Kernel::kFastest ? fastestKernel() : kernel) {
  if (!kernelAvailable(fKernel)) throw std::invalid_argument("CffTables: the processor lacks the kernel's instructions");
  fInterpolate = kernelFunction(fKernel);
  const bool gk2012 = set == gpd::GpdSet::gk2012;
  // Nodes: the box's edges are nodes 1 and n - 2, with one more beyond each.
  const double uMin = std::log(box.xiMin), uMax = std::log(box.xiMax);
  const int xiCells = cellsFor(uMax - uMin, kTableLogXiStep, 1);
  const double hu = (uMax - uMin) / xiCells;
  fXiNodes = xiCells + 3;
  fLogXi0 = uMin - hu;
  fInverseLogXiStep = 1.0 / hu;
  const int tCells = cellsFor(-box.tMin, kTableTStep, 1);
  const double ht = -box.tMin / tCells;
  fTNodes = tCells + 3;
  fT0 = box.tMin - ht;
  fInverseTStep = 1.0 / ht;
  // Scale nodes from the floor (never below it: one-sided stencils at the ends).
  fL0 = std::log(gpd::kScaleFloor / gpd::kReferenceScale);
  const double lRange = std::log(std::max(box.mu2Max, gpd::kScaleFloor) / gpd::kReferenceScale) - fL0;
  const int lCells = cellsFor(lRange, kTableScaleStep, kStencil - 1);
  const double hl = lRange > 0.0 ? lRange / lCells : kTableScaleStep;
  fScaleNodes = lCells + 1;
  fInverseLStep = 1.0 / hl;
  // Whole cache lines per node: the node's first eight values (a lookup's
  // first load) then fill one line, and H and E at a scale node pair lie in
  // as few lines as their place allows.
  constexpr int kLineDoubles = kCacheLine / sizeof(double);
  fStride = (kValues + kScaleValues * fScaleNodes + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
  fNodes.assign(static_cast<std::size_t>(fXiNodes) * fTNodes * fStride, 0.0);

  std::vector<gpd::ScaleParameters> scales;
  std::vector<gpd::Gk12ScaleParameters> scales12;
  for (int q = 0; q < fScaleNodes; ++q) {
    scales.push_back(gpd::scaleParameters(gpd::kReferenceScale * std::exp(fL0 + q * hl)));
    scales12.push_back(gpd::gk12ScaleParameters(scales.back()));
    // gk2009: its single Htilde term in the place of the first basis function.
    fHtWeights.push_back(gk2012 ? scales12.back().htWeights : std::array<double, gpd::kHtTerms>{1.0, 0.0, 0.0});
  }
  // Everything that depends on t alone, once per t node.
  std::vector<double> tNodes(fTNodes);
  std::vector<gpd::ValenceLine> valence;
  std::vector<gpd::HtBasisLine> htBasis;
  std::vector<std::array<double, gpd::kHtTerms>> etWeights;  // non-pole Etilde from the basis
  std::vector<gpd::SeaLine> seaLines;          // [j * fScaleNodes + q]
  std::vector<gpd::SeaELine> seaELines;        // likewise
  std::vector<double> seaSlopeFactor;          // exp(b_s t) at [j * fScaleNodes + q]
  std::vector<double> seaESlopeFactor;         // exp(b_E t) likewise
  for (int j = 0; j < fTNodes; ++j) {
    tNodes[j] = fT0 + j * ht;
    valence.emplace_back(tNodes[j]);
    htBasis.emplace_back(tNodes[j]);
    etWeights.push_back(gpd::etNonPoleWeights(tNodes[j]));
    for (int q = 0; q < fScaleNodes; ++q) {
      seaLines.emplace_back(tNodes[j], scales[q]);
      seaELines.emplace_back(tNodes[j], scales12[q]);
      seaSlopeFactor.push_back(std::exp(scales[q].bS * tNodes[j]));
      seaESlopeFactor.push_back(std::exp(scales12[q].bE * tNodes[j]));
    }
  }
  // The powers z^m of the line functions step from one t node to the next by
  // a constant factor, since m is linear in t: z^(m + dm) = z^m z^dm.
  const double stepV = -gpd::kValenceSlopeH * ht;
  const double stepT = -gpd::kValenceSlopeHt * ht;
  const double stepS = -gpd::kSeaSlope * ht;

  const int lines = kLines + 2 * fScaleNodes;
  // samples[(j * lines + line) * kSamples + k]: line function at point k, t node j.
  std::vector<double> samples(static_cast<std::size_t>(fTNodes) * lines * kSamples);
  std::vector<double> zSea(fScaleNodes);
  std::vector<double> realParts(lines);  // Re of each line's CFF at one node
  constexpr double pi = std::numbers::pi;
  for (int i = 0; i < fXiNodes; ++i) {
    const double xi = std::exp(fLogXi0 + i * hu);
    const DispersionNodes nodes(xi);
    for (int k = 0; k < kSamples; ++k) {
      const gpd::LinePoint p(k < kPoints ? nodes.x(k) : xi);
      double zV = std::exp(valence[0].exponentV() * p.logZ);
      double zT = std::exp(valence[0].exponentT() * p.logZ);
      for (int q = 0; q < fScaleNodes; ++q) zSea[q] = std::exp(seaLines[q].exponent() * p.logZ);
      const double rV = std::exp(stepV * p.logZ);
      const double rT = std::exp(stepT * p.logZ);
      const double rS = std::exp(stepS * p.logZ);
      for (int j = 0; j < fTNodes; ++j) {
        double* out = &samples[static_cast<std::size_t>(j) * lines * kSamples + k];
        const gpd::LineValues v = valence[j].at(p, zV, zT);
        out[kLineH0 * kSamples] = v.hValence0;
        out[kLineH1 * kSamples] = v.hValence1;
        out[kLineE * kSamples] = v.e;
        const std::array<double, gpd::kHtTerms> basis =
            gk2012 ? htBasis[j].at(p, zT) : std::array<double, gpd::kHtTerms>{v.ht, 0.0, 0.0};
        double et = 0.0;
        for (int b = 0; b < gpd::kHtTerms; ++b) {
          out[(kLineHt0 + b) * kSamples] = basis[b];
          et += etWeights[j][b] * basis[b];
        }
        out[kLineEt * kSamples] = gk2012 ? et : 0.0;
        for (int q = 0; q < fScaleNodes; ++q) {
          const std::size_t jq = static_cast<std::size_t>(j) * fScaleNodes + q;
          out[(kLines + q) * kSamples] = seaLines[jq].at(p, zSea[q]);
          out[(kLines + fScaleNodes + q) * kSamples] = gk2012 ? seaELines[jq].at(p, zSea[q]) : 0.0;
          zSea[q] *= rS;
        }
        zV *= rV;
        zT *= rT;
      }
    }
    for (int j = 0; j < fTNodes; ++j) {
      const double* g = &samples[static_cast<std::size_t>(j) * lines * kSamples];
      auto line = [&](int l) { return g + static_cast<std::size_t>(l) * kSamples; };
      auto at = [&](int l) { return line(l)[kPoints]; };
      // The dispersion integrals of every line at this node: the valence
      // lines and the seas with the vector kernel, the Htilde basis and
      // Etilde with the axial one.
      using Dispersion = DispersionNodes::Kernel;
      nodes.realParts(Dispersion::kVector, line(kLineH0), kSamples, kLineE - kLineH0 + 1, &realParts[kLineH0]);
      nodes.realParts(Dispersion::kAxial, line(kLineHt0), kSamples, kLineEt - kLineHt0 + 1, &realParts[kLineHt0]);
      nodes.realParts(Dispersion::kVector, line(kLines), kSamples, 2 * fScaleNodes, &realParts[kLines]);
      const double delta = withDTerm ? dTermSubtraction(tNodes[j]) : 0.0;
      double* node = &fNodes[(static_cast<std::size_t>(i) * fTNodes + j) * fStride];
      for (int b = 0; b < gpd::kHtTerms; ++b) {
        node[kHt0Re + 2 * b] = realParts[kLineHt0 + b];
        node[kHt0Im + 2 * b] = pi * at(kLineHt0 + b);
      }
      node[kEtRe] = realParts[kLineEt];
      node[kEtIm] = pi * at(kLineEt);
      const double eRe = realParts[kLineE] - delta;
      const double eIm = pi * at(kLineE);
      // H = V0 + L V1 + F(kappa_s) exp(b_s t) S at each scale node.
      const double v0Re = realParts[kLineH0] + delta;
      const double v0Im = pi * at(kLineH0);
      const double v1Re = realParts[kLineH1];
      const double v1Im = pi * at(kLineH1);
      // E = valence + exp(b_E t) times the sea line at each scale node.
      for (int q = 0; q < fScaleNodes; ++q) {
        const gpd::ScaleParameters& sq = scales[q];
        const std::size_t jq = static_cast<std::size_t>(j) * fScaleNodes + q;
        const double sea = gpd::seaFlavourFactor(sq.kappaS) * seaSlopeFactor[jq];
        double* atScale = node + kValues + kScaleValues * q;
        atScale[kHRe] = v0Re + sq.L * v1Re + sea * realParts[kLines + q];
        atScale[kHIm] = v0Im + sq.L * v1Im + sea * pi * at(kLines + q);
        const int seaE = kLines + fScaleNodes + q;
        atScale[kERe] = eRe + seaESlopeFactor[jq] * realParts[seaE];
        atScale[kEIm] = eIm + seaESlopeFactor[jq] * pi * at(seaE);
      }
    }
  }
}

bool CffTables::covers(double xi, double t, double Q2) const {
  return xi >= fBox.xiMin && xi <= fBox.xiMax && t >= fBox.tMin && t <= 0.0 && gpd::cffScale(Q2) <= fBox.mu2Max;
}

ComptonFormFactors CffTables::lookup(double xi, double t, double Q2) const {
  return covers(xi, t, Q2) ? interpolate(xi, t, Q2) : evaluateCffs(xi, t, Q2, fWithDTerm, fSet);
}

// The kernels of the interpolation: one body, compiled for each instruction
// set (the tables pick one at construction).
struct CffKernels {
  template <int Lanes>
  [[gnu::always_inline]] static inline ComptonFormFactors body(const CffTables& m, double xi, double t, double Q2);
  static ComptonFormFactors portable(const CffTables& m, double xi, double t, double Q2) { return body<2>(m, xi, t, Q2); }
#ifdef TOSTREL_X86_KERNELS
  __attribute__((target("avx2"))) static ComptonFormFactors avx2(const CffTables& m, double xi, double t, double Q2) {
    return body<4>(m, xi, t, Q2);
  }
  __attribute__((target("avx512f"))) static ComptonFormFactors avx512(const CffTables& m, double xi, double t,
                                                                      double Q2) {
    return body<8>(m, xi, t, Q2);
  }
#endif
};

template <int Lanes>
ComptonFormFactors CffKernels::body(const CffTables& m, double xi, double t, double Q2) {
  using V = CffTables;
  // Both logarithms first, one after the other: a call to the library
  // saves nothing across it, so calls later on would store and reload the
  // sums of the interpolation.
  const double mu2 = gpd::cffScale(Q2);
  const double logXi = std::log(xi);
  const double L = std::log(mu2 / gpd::kReferenceScale);
  const Cell cu = centredCell((logXi - m.fLogXi0) * m.fInverseLogXiStep, m.fXiNodes);
  const Cell ct = centredCell((t - m.fT0) * m.fInverseTStep, m.fTNodes);
  const double lu = (L - m.fL0) * m.fInverseLStep;
  const int q = std::clamp(static_cast<int>(lu) - 1, 0, m.fScaleNodes - kStencil);
  const std::array<double, kStencil> wu = centredWeights(cu.fraction);
  const std::array<double, kStencil> wt = centredWeights(ct.fraction);
  const std::array<double, kStencil> wl = leftWeights(lu - q);

  // Tensor product over the 4 x 4 nodes of (ln xi, t), then cubic in L.
  const StencilRows rows{&m.fNodes[(static_cast<std::size_t>(cu.index - 1) * m.fTNodes + (ct.index - 1)) * m.fStride],
                         static_cast<std::size_t>(m.fTNodes) * m.fStride, static_cast<std::size_t>(m.fStride),
                         static_cast<std::size_t>(V::kValues + V::kScaleValues * q)};
  const StencilSums sums = sumStencil<Lanes>(rows, wu, wt);
  // Cubic in L: H and E (Re, Im side by side, as a scale node holds them)
  // from the scale nodes, and the Htilde weights.
  static_assert(V::kScaleValues == 4, "a scale node holds four values");
  typedef double Quad __attribute__((vector_size(V::kScaleValues * sizeof(double))));
  Quad he = {};
  std::array<double, gpd::kHtTerms> w{};
  for (int c = 0; c < kStencil; ++c) {
    Quad atScale;
    __builtin_memcpy(&atScale, sums.v + V::kValues + V::kScaleValues * c, sizeof atScale);
    const double wc = wl[c];
    he += (wc - Quad{}) * atScale;
    for (int b = 0; b < gpd::kHtTerms; ++b) w[b] += wc * m.fHtWeights[q + c][b];
  }
  const double hRe = he[int{V::kHRe}], hIm = he[int{V::kHIm}], eRe = he[int{V::kERe}], eIm = he[int{V::kEIm}];
  double htRe = 0.0, htIm = 0.0;
  for (int b = 0; b < gpd::kHtTerms; ++b) {
    htRe += w[b] * sums.v[V::kHt0Re + 2 * b];
    htIm += w[b] * sums.v[V::kHt0Im + 2 * b];
  }

  ComptonFormFactors f;
  f.H = {hRe, hIm};
  f.E = {eRe, eIm};
  f.Ht = {htRe, htIm};
  f.Et = {pionPoleEt(xi, t, m.fSet) + sums.v[V::kEtRe], sums.v[V::kEtIm]};
  return f;
}

CffTables::Interpolation CffTables::kernelFunction(Kernel kernel) {
  switch (kernel) {
#ifdef TOSTREL_X86_KERNELS
    case Kernel::kAvx512:
      return &CffKernels::avx512;
    case Kernel::kAvx2:
      return &CffKernels::avx2;
#endif
    default:
      return &CffKernels::portable;
  }
}

ComptonFormFactors CffTables::interpolate(double xi, double t, double Q2) const { return fInterpolate(*this, xi, t, Q2); }

}  // namespace tostrel
