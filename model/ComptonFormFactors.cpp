#include "ComptonFormFactors.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "DispersionIntegral.h"
#include "GpdOnLine.h"
#include "GpdParameters.h"

namespace tostrel {

double skewness(double xB) { return xB / (2.0 - xB); }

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

double pionPoleEt(double xi, double t) {
  // G_P / (2 xi) = 4 M^2 g_A / [(1 - t/M_A^2)^2 (m_pi^2 - t) 2 xi], one division.
  const double dipole = 1.0 - t / (gpd::kAxialMass * gpd::kAxialMass);
  return 4.0 * kProtonMass * kProtonMass * gpd::kAxialCoupling /
         (dipole * dipole * (gpd::kPionMass * gpd::kPionMass - t) * 2.0 * xi);
}

ComptonFormFactors evaluateCffs(double xi, double t, double Q2, bool withDTerm) {
  if (!(xi > 0.0 && xi < 1.0)) throw std::invalid_argument("evaluateCffs: xi outside (0, 1)");
  const gpd::ScaleParameters s = gpd::scaleParameters(Q2);
  const double seaFactor = gpd::seaPrefactor(s, t);
  const gpd::ValenceLine valence(t);
  const gpd::SeaLine sea(t, s);
  auto lineAt = [&](double x, double& h, double& e, double& ht) {
    const gpd::LinePoint p(x);
    const gpd::LineValues v = valence.at(p);
    h = v.hValence0 + s.L * v.hValence1 + seaFactor * sea.at(p);
    e = v.e;
    ht = v.ht;
  };
  const DispersionNodes nodes(xi);
  std::array<double, DispersionNodes::kCount> gH{}, gE{}, gHt{};
  for (int k = 0; k < DispersionNodes::kCount; ++k) lineAt(nodes.x(k), gH[k], gE[k], gHt[k]);
  double h0 = 0.0, e0 = 0.0, ht0 = 0.0;
  lineAt(xi, h0, e0, ht0);

  const double delta = withDTerm ? dTermSubtraction(t) : 0.0;
  constexpr double pi = std::numbers::pi;
  ComptonFormFactors f;
  f.H = {nodes.vectorRealPart(gH.data(), h0) + delta, pi * h0};
  f.E = {nodes.vectorRealPart(gE.data(), e0) - delta, pi * e0};
  f.Ht = {nodes.axialRealPart(gHt.data(), ht0), pi * ht0};
  f.Et = {pionPoleEt(xi, t), 0.0};
  return f;
}

}  // namespace tostrel
