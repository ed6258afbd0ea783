#pragma once
// Start-up tables of the Compton form factors for fast lookup, built once
// from the GPD model of ComptonFormFactors.h over a box of arguments (xi, t,
// mu^2), TableRegion.h.
//
// Design: nodes uniform in u = ln xi and in t, cubic (four-point Lagrange)
// interpolation in both, one node beyond the box on each side so that every
// cell has a centred stencil. H and E are tabulated at scale nodes uniform in
// L = ln(mu^2 / 4 GeV^2) from the scale floor up, and interpolated cubically
// in L too (the sea part of H, F(kappa_s) exp(b_s t) S, curves in L through
// the flavour factor F near the floor: hence the close scale nodes; E depends
// on the scale through the sea E of gk2012). Htilde is a sum of three
// scale-independent basis functions (2-D tables; gk2009 has one) with
// weights that are ratios of functions linear in L, taken cubic in L from
// the scale nodes (good to 1e-9: the denominators change by 5 % over the
// range); the non-pole Etilde of gk2012 is a 2-D table, the pion pole
// analytic. Real and imaginary parts are both tabulated; the D-term constant,
// a function of t alone, is folded into the real parts of H and E. A lookup
// costs two logarithms and 384 multiply-adds (4 x 4 nodes, 24 values each:
// the Htilde basis, Etilde, then H and E at four scale nodes), done eight,
// four or two at a time (Kernel). Its accuracy against direct evaluation is
// kTableAccuracy.
//
// Construction evaluates the GPDs on the line at the dispersion integral's
// points of each xi node for all t nodes at once: their powers z^m, m linear
// in t, step from one t node to the next by a constant factor.
//
// Outside the box the lookup falls back to direct evaluation, so it is exact
// everywhere and fast inside the box.

#include <array>
#include <cstddef>
#include <new>
#include <vector>

#include "ComptonFormFactors.h"
#include "TableRegion.h"

namespace tostrel {

// Bytes of a cache line (x86-64 and most AArch64 cores).
inline constexpr std::size_t kCacheLine = 64;

// Storage that starts on a cache line (std::allocator only promises 16 bytes).
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{kCacheLine})); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{kCacheLine}); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

// Largest steps of the nodes: in ln xi, in t [GeV^2] and in L = ln(mu^2/4 GeV^2)
// (36 x 37 nodes and 13 scale nodes for the default box: 672 KiB).
inline constexpr double kTableLogXiStep = 0.08;
inline constexpr double kTableTStep = 0.03;
inline constexpr double kTableScaleStep = 0.075;
// Accuracy of a lookup inside the box, relative to max(|Re F|, |Im F|) of
// each form factor (the tests' bound; see test_CffTables.cpp).
inline constexpr double kTableAccuracy = 1e-5;

// The box of the generator's sampling region for a 5.75 GeV beam with the
// exact skewness (Q^2 in [1, 4] GeV^2, xB up to 0.5, t >= -1 GeV^2).
CffBox defaultCffBox();

class CffTables {
public:
  // The instruction set of the interpolation: the fastest the processor
  // has, AVX-512, AVX2 or the portable one (SSE2 on x86-64). All give the
  // same values to the last bit.
  enum class Kernel { kFastest, kAvx512, kAvx2, kPortable };
  // True when this processor can run the kernel.
  static bool kernelAvailable(Kernel kernel);
  // Its name: "fastest", "avx512", "avx2" or "portable".
  static const char* kernelName(Kernel kernel);

  // Builds the tables of a parameter set over box (single-threaded, about 4
  // ms for the default box); withDTerm as in evaluateCffs. Throws
  // std::invalid_argument for a kernel the processor cannot run.
  explicit CffTables(const CffBox& box, bool withDTerm = true, Kernel kernel = Kernel::kFastest,
                     gpd::GpdSet set = gpd::GpdSet::gk2012);
  // Over defaultCffBox().
  explicit CffTables(bool withDTerm = true, gpd::GpdSet set = gpd::GpdSet::gk2012);

  // The CFFs at xi, t <= 0 [GeV^2], Q2 [GeV^2]: interpolated inside the box,
  // directly evaluated outside it.
  ComptonFormFactors lookup(double xi, double t, double Q2) const;

  // True when (xi, t, Q2) lies inside the box (no fallback).
  bool covers(double xi, double t, double Q2) const;

  // The interpolation alone, for a point the box covers (else undefined).
  ComptonFormFactors interpolate(double xi, double t, double Q2) const;

  const CffBox& box() const { return fBox; }
  // The kernel the lookups use (never kFastest: the one it stood for).
  Kernel kernel() const { return fKernel; }

  // The scale-independent values of a node, in this order: the Htilde basis
  // and the non-pole Etilde; then H and E at each scale node.
  enum Value { kHt0Re, kHt0Im, kHt1Re, kHt1Im, kHt2Re, kHt2Im, kEtRe, kEtIm, kValues };
  enum ScaleValue { kHRe, kHIm, kERe, kEIm, kScaleValues };

private:
  friend struct CffKernels;
  using Interpolation = ComptonFormFactors (*)(const CffTables&, double xi, double t, double Q2);
  static Kernel fastestKernel();
  static Interpolation kernelFunction(Kernel kernel);

  CffBox fBox;
  bool fWithDTerm;
  gpd::GpdSet fSet;
  Kernel fKernel;               // the kernel of the lookups
  Interpolation fInterpolate;   // its interpolation
  int fXiNodes, fTNodes, fScaleNodes;
  double fLogXi0, fInverseLogXiStep;  // u of node 0, 1/step
  double fT0, fInverseTStep;          // t of node 0 [GeV^2], 1/step
  double fL0, fInverseLStep;          // L of scale node 0 (the floor), 1/step
  int fStride;                        // doubles per node: kValues + kScaleValues fScaleNodes, in whole lines
  std::vector<double, CacheLineAllocator<double>> fNodes;  // node (i, j) at (i fTNodes + j) fStride
  // The Htilde weights at each scale node (Gk12ScaleParameters::htWeights;
  // for gk2009 its single term).
  std::vector<std::array<double, gpd::kHtTerms>> fHtWeights;
};

}  // namespace tostrel
