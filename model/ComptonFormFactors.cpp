/*
 * Computes the four form factors at one (xi, t, Q2) from values of Im F / pi taken on the line x =
 * xi of the GPDs. evaluateCffs fixes once what depends on t and the scale, samples the 64
 * dispersion nodes plus the point xi itself, then turns the node values into real parts and the
 * value at xi into imaginary parts. The pion pole and the D-term enter real parts only.
 */
#include "ComptonFormFactors.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "DispersionIntegral.h"
#include "Gk12OnLine.h"
#include "GpdOnLine.h"
#include "GpdParameters.h"

namespace tostrel {

double skewness(double xB) { return xB / (2.0 - xB); }

// At xB = 0.343, Q2 = 1.82, t = -0.172 this gives 0.5948 / 2.9567 = 0.2012, against 0.2070 from
// skewness.
double exactSkewness(double xB, double t, double Q2) {
  // xB (1 + t/2Q^2)/(2 - xB + xB t/Q^2) over a single division.
  return xB * (Q2 + 0.5 * t) / ((2.0 - xB) * Q2 + xB * t);
}

double dTermSubtraction(double t) {
  // 4 sum_q e_q^2 d^q with the D-term shared equally among u, d and s:
  // (4/3)(e_u^2 + e_d^2 + e_s^2)(d1 + d3 + d5) = (8/9)(d1 + d3 + d5).
  constexpr double kFlavours = 3.0;
  constexpr double kStrength = 4.0 * (gpd::kChargeU2 + 2.0 * gpd::kChargeD2) / kFlavours *
                               (gpd::kDTermD1 + gpd::kDTermD3 + gpd::kDTermD5);
  return kStrength * std::pow(1.0 - t / gpd::kDTermMass2, -gpd::kDTermPower);
}

double pionPoleEt(double xi, double t, gpd::GpdSet set) {
  if (set == gpd::GpdSet::gk2012) {
    constexpr double kLambda2 = gpd::kPoleCutoff * gpd::kPoleCutoff;
    constexpr double kPion2 = gpd::kPolePionMass * gpd::kPolePionMass;
    constexpr double kResidue = 2.0 * (1.0 + gpd::kPionDaA2) * kProtonMass * kProtonMass *
                                gpd::kPoleAxialCoupling * (kLambda2 - kPion2);
    return kResidue / ((kPion2 - t) * (kLambda2 - t) * xi);
  }
  // G_P / (2 xi) = 4 M^2 g_A / [(1 - t/M_A^2)^2 (m_pi^2 - t) 2 xi], one division.
  const double dipole = 1.0 - t / (gpd::kAxialMass * gpd::kAxialMass);
  return 4.0 * kProtonMass * kProtonMass * gpd::kAxialCoupling /
         (dipole * dipole * (gpd::kPionMass * gpd::kPionMass - t) * 2.0 * xi);
}

ComptonFormFactors evaluateCffs(double xi, double t, double Q2, bool withDTerm, gpd::GpdSet set,
                                double scaleFloor) {
  // The negated test also rejects NaN; at xi = 0 or 1 the logarithms of the dispersion integral
  // diverge.
  if (!(xi > 0.0 && xi < 1.0)) throw std::invalid_argument("evaluateCffs: xi outside (0, 1)");
  const bool gk2012 = set == gpd::GpdSet::gk2012;
  const gpd::ScaleParameters s = gpd::scaleParameters(Q2, scaleFloor);
  const gpd::Gk12ScaleParameters s12 = gpd::gk12ScaleParameters(s);
  const double seaFactor = gpd::seaPrefactor(s, t);
  const double seaEFactor = std::exp(s12.bE * t);
  const std::array<double, gpd::kHtTerms> etWeights = gpd::etNonPoleWeights(t);
  const gpd::ValenceLine valence(t);
  const gpd::SeaLine sea(t, s);
  const gpd::HtBasisLine htBasis(t);
  const gpd::SeaELine seaE(t, s12);
  // g = Im F / pi of the four CFFs at one point.
  struct Line {
    double h, e, ht, et;
  };
  auto lineAt = [&](double x) {
    const gpd::LinePoint p(x);
    const gpd::LineValues v = valence.at(p);
    // The valence part of H is linear in L, so two sums that depend on t alone serve every scale;
    // et stays 0 for gk2009.
    Line g{v.hValence0 + s.L * v.hValence1 + seaFactor * sea.at(p), v.e, v.ht, 0.0};
    if (gk2012) {
      const std::array<double, gpd::kHtTerms> b = htBasis.at(p);
      g.e += seaEFactor * seaE.at(p);
      // gk2012 replaces the one-term Htilde, but keeps the valence E and only adds a sea to it.
      g.ht = 0.0;
      for (int i = 0; i < gpd::kHtTerms; ++i) {
        g.ht += s12.htWeights[i] * b[i];
        g.et += etWeights[i] * b[i];
      }
    }
    return g;
  };
  const DispersionNodes nodes(xi);
  std::array<double, DispersionNodes::kCount> gH{}, gE{}, gHt{}, gEt{};
  for (int k = 0; k < DispersionNodes::kCount; ++k) {
    const Line g = lineAt(nodes.x(k));
    gH[k] = g.h;
    gE[k] = g.e;
    gHt[k] = g.ht;
    gEt[k] = g.et;
  }
  // The subtraction value must come from the same lineAt as the nodes: g[k] - g0 has to vanish at
  // x = xi to cancel the pole of the kernel.
  const Line g0 = lineAt(xi);

  const double delta = withDTerm ? dTermSubtraction(t) : 0.0;
  constexpr double pi = std::numbers::pi;
  ComptonFormFactors f;
  // The D-term enters H and E with opposite signs, so it drops out of H + E.
  f.H = {nodes.vectorRealPart(gH.data(), g0.h) + delta, pi * g0.h};
  f.E = {nodes.vectorRealPart(gE.data(), g0.e) - delta, pi * g0.e};
  f.Ht = {nodes.axialRealPart(gHt.data(), g0.ht), pi * g0.ht};
  f.Et = {pionPoleEt(xi, t, set) + (gk2012 ? nodes.axialRealPart(gEt.data(), g0.et) : 0.0), pi * g0.et};
  return f;
}

}  // namespace tostrel
