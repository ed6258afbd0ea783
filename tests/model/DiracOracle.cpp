#include "DiracOracle.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace oracle {

namespace {

using Complex = std::complex<double>;
using Matrix = std::array<std::array<Complex, 4>, 4>;
using Vector3 = std::array<double, 3>;

constexpr std::array<double, 4> kMetric{1.0, -1.0, -1.0, -1.0};

Matrix zero() { return Matrix{}; }

Matrix identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r[i][i] = 1.0;
  return r;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) r[i][j] += a[i][k] * b[k][j];
  return r;
}

Matrix operator+(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i][j] + b[i][j];
  return r;
}

Matrix operator*(Complex s, const Matrix& a) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = s * a[i][j];
  return r;
}

Complex trace(const Matrix& a, const Matrix& b) {
  Complex r = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r += a[i][j] * b[j][i];
  return r;
}

// gamma^mu (upper index) in the Dirac representation.
std::array<Matrix, 4> makeGammas() {
  std::array<Matrix, 4> g{};
  const Complex i(0.0, 1.0);
  // gamma^0 = diag(1, 1, -1, -1); gamma^k = [[0, sigma_k], [-sigma_k, 0]].
  g[0][0][0] = g[0][1][1] = 1.0;
  g[0][2][2] = g[0][3][3] = -1.0;
  const std::array<Matrix, 3> pauliBlocks = [&] {
    std::array<Matrix, 3> p{};
    p[0][0][1] = p[0][1][0] = 1.0;
    p[1][0][1] = -i;
    p[1][1][0] = i;
    p[2][0][0] = 1.0;
    p[2][1][1] = -1.0;
    return p;
  }();
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        g[k + 1][a][b + 2] = pauliBlocks[k][a][b];
        g[k + 1][a + 2][b] = -pauliBlocks[k][a][b];
      }
  return g;
}

const std::array<Matrix, 4> kGamma = makeGammas();

// p-slash = gamma^mu p_mu.
Matrix slash(const FourVector& p) {
  Matrix r = zero();
  for (int mu = 0; mu < 4; ++mu) r = r + Complex(kMetric[mu] * p[mu]) * kGamma[mu];
  return r;
}

// Dirac adjoint gamma^0 A^dagger gamma^0.
Matrix bar(const Matrix& a) {
  Matrix dagger{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dagger[i][j] = std::conj(a[j][i]);
  return kGamma[0] * dagger * kGamma[0];
}

FourVector minus(const FourVector& a, const FourVector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}
FourVector plus(const FourVector& a, const FourVector& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot3(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector3 unit(const Vector3& a) {
  const double n = std::sqrt(dot3(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

}  // namespace

double dot(const FourVector& a, const FourVector& b) {
  return a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
}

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
