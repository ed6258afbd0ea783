#include "Radiative.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace dvcsgen::radiative {
namespace {

// Terms of the power series of Li2 for |x| <= 1/2: 0.5^k/k^2 is below 1e-16
// of the sum by k = 45; the sum stops earlier once a term no longer counts.
constexpr int kDilogarithmTerms = 60;
// A term below this fraction of the sum ends it (below half an ulp).
constexpr double kDilogarithmStop = 1e-17;

constexpr double kPi2Over6 = std::numbers::pi * std::numbers::pi / 6.0;

// How far above the threshold M^2 of the final state p' gamma the W2^ floor
// stays when the notes' floor falls below it [GeV^2]: enough to keep xB^ below
// 1 (1 - 1.6e-4 at Q2^ = 6.4 GeV^2), little enough that the vertices below it
// do not matter: their xB^ band is 1e-3/Q2^ wide, their t range 4 k* q* about
// 2e-3 q*/M GeV^2 wide, with t^ near -Q2^.
constexpr double kThresholdW2Margin = 1e-3;

// 1/k^2 for k = 1 .. kDilogarithmTerms: a multiplication per term in place of a division.
constexpr std::array<double, kDilogarithmTerms> kInverseSquares = [] {
  std::array<double, kDilogarithmTerms> a{};
  for (int k = 1; k <= kDilogarithmTerms; ++k) a[k - 1] = 1.0 / (static_cast<double>(k) * k);
  return a;
}();

// Sum_k x^k / k^2 for 0 <= x <= 1/2.
double dilogarithmSeries(double x) {
  double power = x, sum = 0.0;
  for (int k = 1; k <= kDilogarithmTerms; ++k) {
    const double term = power * kInverseSquares[k - 1];
    sum += term;
    if (term <= kDilogarithmStop * sum) break;
    power *= x;
  }
  return sum;
}

// The electron-angle part shared by R and delta_K: -(1/2)ln^2(E/E') + Li2(cos^2(theta/2)),
// with sin^2(theta/2) = Q^2/(4 E E') passed on as it is.
double anglePart(double Q2, double E, double Eprime) {
  const double lnRatio = std::log(E / Eprime);
  return -0.5 * lnRatio * lnRatio + dilogarithmOfOneMinus(Q2 / (4.0 * E * Eprime));
}

// w from 1 - z and (1 - z)^(1 - beta/2).
double weightOf(double oneMinusZ, double power, double beta) {
  // 1 + z = 2 - (1 - z), from the kept 1 - z.
  return largestSamplerWeight(beta) - 0.5 * (2.0 - oneMinusZ) * power;
}

// 1 - z = u^(2/beta) and its weight from the draw u: there
// (1 - z)^(1 - beta/2) = (1 - z)/u, which saves a power per leg (0 at u = 0).
// A leg switched off: 1 - z = 0 and w = 1.
void drawLeg(bool on, double u, double beta, double& oneMinusZ, double& weight) {
  if (!on) {
    oneMinusZ = 0.0;
    weight = 1.0;
    return;
  }
  oneMinusZ = drawOneMinusZ(u, beta);
  weight = weightOf(oneMinusZ, u > 0.0 ? oneMinusZ / u : 0.0, beta);
}

void require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument("radiative corrections: " + what);
}

}  // namespace

double largeLog(double Q2, double electronMass) { return std::log(Q2 / (electronMass * electronMass)); }

double radiator(double Q2, double electronMass) { return 2.0 * kAlphaOverPi * (largeLog(Q2, electronMass) - 1.0); }

// Li2 is in neither the C++ standard library nor the project's Boost.Math (1.74): the power series
// below 1/2, and Li2(x) = pi^2/6 - ln(x) ln(1 - x) - Li2(1 - x) above.
double dilogarithm(double x) { return x <= 0.5 ? dilogarithmSeries(x) : dilogarithmOfOneMinus(1.0 - x); }

double dilogarithmOfOneMinus(double s) {
  if (s > 0.5) return dilogarithmSeries(1.0 - s);
  if (s <= 0.0) return kPi2Over6;  // Li2(1), where ln(s) ln(1 - s) -> 0
  return kPi2Over6 - std::log1p(-s) * std::log(s) - dilogarithmSeries(s);
}

double drawOneMinusZ(double u, double beta) { return std::pow(u, 2.0 / beta); }

double samplerWeight(double oneMinusZ, double beta) {
  return weightOf(oneMinusZ, std::pow(oneMinusZ, 1.0 - 0.5 * beta), beta);
}

double largestSamplerWeight(double beta) { return 1.0 + 3.0 * beta / 8.0; }

double vertexCorrection(double Q2, double electronMass) {
  const double L = largeLog(Q2, electronMass);
  return kAlphaOverPi * (1.5 * L - 2.0 - 0.5 * L * L + kPi2Over6);
}

double softLog(double Q2, double E, double Eprime, double deltaE, double electronMass) {
  return kAlphaOverPi * (largeLog(Q2, electronMass) - 1.0) * std::log(deltaE * deltaE / (E * Eprime));
}

double softEmission(double Q2, double E, double Eprime, double deltaE, double electronMass) {
  const double L = largeLog(Q2, electronMass);
  return softLog(Q2, E, Eprime, deltaE, electronMass) +
         kAlphaOverPi * (0.5 * L * L - 2.0 * kPi2Over6 + anglePart(Q2, E, Eprime));
}

double softRemainder(double Q2, double E, double Eprime, double electronMass) {
  const double L = largeLog(Q2, electronMass);
  return kAlphaOverPi * (1.5 * L - 2.0 - kPi2Over6 + anglePart(Q2, E, Eprime));
}

double kFactorDelta(double Q2, double E, double Eprime) {
  return kAlphaOverPi * (-0.5 - kPi2Over6 + anglePart(Q2, E, Eprime));
}

CollinearTrial collinearTrial(double u1, double u3, double vertexQ2, double vertexNu, double beamEnergy,
                              double omegaMin, const Pieces& pieces) {
  CollinearTrial c;
  c.beta = radiator(vertexQ2);
  drawLeg(pieces.isr, u1, c.beta, c.oneMinusZ1, c.w1);
  drawLeg(pieces.fsr, u3, c.beta, c.oneMinusZ3, c.w3);
  c.isrPhoton = c.oneMinusZ1 * beamEnergy >= omegaMin;
  c.z1 = c.isrPhoton ? 1.0 - c.oneMinusZ1 : 1.0;
  c.vertexBeamEnergy = c.isrPhoton ? c.z1 * beamEnergy : beamEnergy;
  c.vertexEprime = c.vertexBeamEnergy - vertexNu;
  // Unphysical at E^ (only possible with an ISR photon: the box's bounds are
  // those of the nominal energy): no real electron, or no real angle.
  c.physical = c.vertexEprime > 0.0 && 4.0 * c.vertexBeamEnergy * c.vertexEprime >= vertexQ2;
  if (!c.physical) return c;
  c.fsrPhoton = c.oneMinusZ3 * c.vertexEprime >= omegaMin;
  c.z3 = c.fsrPhoton ? 1.0 - c.oneMinusZ3 : 1.0;
  c.kFactor = pieces.kFactor ? 1.0 + kFactorDelta(vertexQ2, c.vertexBeamEnergy, c.vertexEprime) : 1.0;
  return c;
}

double VertexBox::weightProductBound() const {
  const double w = largestSamplerWeight(betaMax);
  return w * w;
}

VertexBox widenedBox(double q2Min, double q2Max, double w2Min, double beamEnergy, double targetMass,
                     double omegaMax, double eprimeMin) {
  require(omegaMax >= 0.0 && omegaMax < beamEnergy,
          "the widening cut omega_max " + std::to_string(omegaMax) + " GeV is not in [0, beam energy)");
  require(eprimeMin > 0.0 && std::isfinite(eprimeMin),
          "the lowest electron energy E'_min " + std::to_string(eprimeMin) + " GeV is not positive and finite");
  require(q2Min > 0.0 && q2Max >= q2Min && std::isfinite(q2Max), "the Q2 range [" + std::to_string(q2Min) + ", " +
                                                                     std::to_string(q2Max) + "] GeV^2 is empty");
  VertexBox box;
  box.q2Min = q2Min * (1.0 - omegaMax / beamEnergy);
  box.q2Max = q2Max * (1.0 + omegaMax / eprimeMin);
  const double M = targetMass;
  // Radiation raises W2 by at most omegaMax (2M + q2Max/eprimeMin) (the notes,
  // section 3.4): no vertex below this floor feeds the observed region. For a
  // large omegaMax the floor falls below the threshold M^2 of p' gamma, under
  // which there is no vertex at all: every physical vertex then lies above
  // the floor, and the threshold (a hair above, so that xB^ < 1) loses none.
  box.w2Min = std::max(w2Min - omegaMax * (2.0 * M + q2Max / eprimeMin), M * M + kThresholdW2Margin);
  box.xBMax = box.q2Max / (box.w2Min + box.q2Max - M * M);
  box.betaMin = radiator(box.q2Min);
  box.betaMax = radiator(box.q2Max);
  return box;
}

}  // namespace dvcsgen::radiative
