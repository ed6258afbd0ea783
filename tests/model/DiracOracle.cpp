#include "DiracOracle.h"

#include "DiracAlgebra.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace oracle {

using dirac::bar;
using dirac::Complex;
using dirac::cross;
using dirac::dot3;
using dirac::gammas;
using dirac::identity;
using dirac::kMetric;
using dirac::Matrix;
using dirac::minus;
using dirac::operator*;
using dirac::operator+;
using dirac::operator-;
using dirac::plus;
using dirac::slash;
using dirac::trace;
using dirac::unit;
using dirac::Vector3;

namespace {

// gamma^mu (upper index) in the Dirac representation.
const std::array<Matrix, 4>& kGamma = gammas();

}  // namespace

double dot(const FourVector& a, const FourVector& b) { return dirac::dot(a, b); }

Event makeEvent(double E, double xB, double Q2, double t, double phi, double m) {
  Event e{};
  const double nu = Q2 / (2.0 * m * xB);
  const double ePrime = E - nu;
  const double cosE = 1.0 - Q2 / (2.0 * E * ePrime);
  const double sinE = std::sqrt((1.0 - cosE) * (1.0 + cosE));
  e.k = {E, 0.0, 0.0, E};
  e.kPrime = {ePrime, ePrime * sinE, 0.0, ePrime * cosE};
  e.p1 = {m, 0.0, 0.0, 0.0};
  const FourVector q1 = minus(e.k, e.kPrime);

  // Photon energy from t = (p2 - p1)^2 = 2m(m - E_p2); polar angle about q1 from t = (q1 - q2)^2.
  const double omega = nu + t / (2.0 * m);
  const double qAbs = std::sqrt(nu * nu + Q2);
  const double cosG = (t + Q2 + 2.0 * nu * omega) / (2.0 * qAbs * omega);
  const double sinG = std::sqrt((1.0 - cosG) * (1.0 + cosG));

  const Vector3 z = unit({q1[1], q1[2], q1[3]});
  const Vector3 kVec{e.k[1], e.k[2], e.k[3]};
  const double kz = dot3(kVec, z);
  const Vector3 x = unit({kVec[0] - kz * z[0], kVec[1] - kz * z[1], kVec[2] - kz * z[2]});
  const Vector3 y = cross(z, x);
  Vector3 n{};
  for (int i = 0; i < 3; ++i) n[i] = sinG * (std::cos(phi) * x[i] + std::sin(phi) * y[i]) + cosG * z[i];
  e.q2 = {omega, omega * n[0], omega * n[1], omega * n[2]};
  e.p2 = minus(plus(e.p1, q1), e.q2);
  return e;
}

double bhAmplitudeSquared(const Event& e, double F1, double F2, double m) {
  const FourVector delta = minus(e.p2, e.p1);
  const double t = dot(delta, delta);

  // Lepton line with the virtual photon (index mu) and the real photon (index nu):
  // O^{mu nu} = gamma^nu (k' + q2)-slash gamma^mu / (k' + q2)^2 + gamma^mu (k - q2)-slash gamma^nu / (k - q2)^2.
  const FourVector afterEmission = plus(e.kPrime, e.q2);
  const FourVector beforeEmission = minus(e.k, e.q2);
  const Matrix sAfter = Complex(1.0 / (2.0 * dot(e.kPrime, e.q2))) * slash(afterEmission);
  const Matrix sBefore = Complex(1.0 / (-2.0 * dot(e.k, e.q2))) * slash(beforeEmission);
  const Matrix kSlash = slash(e.k);
  const Matrix kPrimeSlash = slash(e.kPrime);
  std::array<std::array<Matrix, 4>, 4> front{};  // k'-slash O^{mu nu} k-slash
  std::array<std::array<Matrix, 4>, 4> back{};   // bar(O^{mu nu})
  for (int mu = 0; mu < 4; ++mu)
    for (int nu = 0; nu < 4; ++nu) {
      const Matrix o = kGamma[nu] * sAfter * kGamma[mu] + kGamma[mu] * sBefore * kGamma[nu];
      front[mu][nu] = kPrimeSlash * o * kSlash;
      back[mu][nu] = bar(o);
    }

  // Proton vertex Gamma^mu = F1 gamma^mu + i F2 sigma^{mu a} Delta_a / (2m),
  // sigma^{mu a} Delta_a = (i/2)(gamma^mu Delta-slash - Delta-slash gamma^mu).
  const Matrix dSlash = slash(delta);
  const Complex i(0.0, 1.0);
  std::array<Matrix, 4> vertex{};
  for (int mu = 0; mu < 4; ++mu) {
    const Matrix sigmaDelta = Complex(0.0, 0.5) * (kGamma[mu] * dSlash + Complex(-1.0) * (dSlash * kGamma[mu]));
    vertex[mu] = Complex(F1) * kGamma[mu] + (i * F2 / (2.0 * m)) * sigmaDelta;
  }
  const Matrix p2Plus = slash(e.p2) + Complex(m) * identity();
  const Matrix p1Plus = slash(e.p1) + Complex(m) * identity();

  Complex sum = 0.0;
  for (int mu = 0; mu < 4; ++mu)
    for (int muPrime = 0; muPrime < 4; ++muPrime) {
      Complex lepton = 0.0;  // photon polarisations summed with -g_{nu nu'}
      for (int nu = 0; nu < 4; ++nu) lepton += -kMetric[nu] * trace(front[mu][nu], back[muPrime][nu]);
      const Complex hadron = trace(p2Plus * vertex[mu] * p1Plus, bar(vertex[muPrime]));
      // Both tensors carry upper indices: lower them with the metric.
      sum += kMetric[mu] * kMetric[muPrime] * lepton * hadron;
    }
  return 0.25 * sum.real() / (t * t);
}

double crossSection(const Event& e, double ampSq, double m, double alpha, double hbarC2) {
  constexpr double kPi = std::numbers::pi;
  const FourVector q1 = minus(e.k, e.kPrime);
  const double Q2 = -dot(q1, q1);
  const double nu = dot(e.p1, q1) / m;
  const double xB = Q2 / (2.0 * m * nu);
  const double beam = e.k[0];
  const double qLab = std::sqrt(q1[1] * q1[1] + q1[2] * q1[2] + q1[3] * q1[3]);
  // d^3k'/(2E'(2 pi)^3) = nu/(4 E xB (2 pi)^3) dxB dQ^2 dphi_e;
  // two-body phase space of gamma* p -> gamma p': dt dphi / (32 pi^2 W |q*|), W |q*| = m |q_lab|.
  const double electronPart = nu / (4.0 * beam * xB * 8.0 * kPi * kPi * kPi);
  const double hadronPart = 1.0 / (32.0 * kPi * kPi * m * qLab);
  const double flux = 1.0 / (4.0 * dot(e.k, e.p1));
  const double e6 = std::pow(4.0 * kPi * alpha, 3);
  return 2.0 * kPi * flux * electronPart * hadronPart * e6 * ampSq * hbarC2;
}

}  // namespace oracle
