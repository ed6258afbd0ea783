/*
 * Builds the gamma matrices once and combines them with plain loops into slashed momenta,
 * adjoints, traces and spinor sandwiches, so an amplitude can be coded much as it is written on
 * paper. slash() and dot() apply the metric themselves, but code that contracts two open upper
 * indices must multiply by kMetric. Functions return new values and leave their arguments
 * unchanged.
 */
#pragma once
// Explicit 4x4 Dirac matrices for the tests' amplitude oracles: the Dirac
// representation, metric diag(+1, -1, -1, -1), complex 4x4 matrices and
// 4-spinors, four-vectors (E, px, py, pz) with upper indices.

#include <array>
#include <cmath>
#include <complex>

namespace oracle::dirac {

using Complex = std::complex<double>;
using Matrix = std::array<std::array<Complex, 4>, 4>;
using Spinor = std::array<Complex, 4>;
using FourVector = std::array<double, 4>;  // upper index
using Vector3 = std::array<double, 3>;

// The diagonal metric is its own inverse, so the same factor lowers or raises an index.
inline constexpr std::array<double, 4> kMetric{1.0, -1.0, -1.0, -1.0};

inline Matrix identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r[i][i] = 1.0;
  return r;
}

// Matrix is an alias of a std type, so argument-dependent lookup does not find these operators;
// code in other namespaces needs using-declarations for them.
inline Matrix operator*(const Matrix& a, const Matrix& b) {
  // The loops accumulate with +=, so the result must start zeroed.
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) r[i][j] += a[i][k] * b[k][j];
  return r;
}

inline Matrix operator+(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i][j] + b[i][j];
  return r;
}

inline Matrix operator-(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i][j] - b[i][j];
  return r;
}

inline Matrix operator*(Complex s, const Matrix& a) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = s * a[i][j];
  return r;
}

inline Spinor operator*(const Matrix& a, const Spinor& u) {
  Spinor r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i] += a[i][j] * u[j];
  return r;
}

// Tr(a b).
inline Complex trace(const Matrix& a, const Matrix& b) {
  // Only the diagonal of the product is summed, which takes 16 multiplications instead of the 64
  // of a full matrix product.
  Complex r = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r += a[i][j] * b[j][i];
  return r;
}

inline Complex trace(const Matrix& a) {
  Complex r = 0.0;
  for (int i = 0; i < 4; ++i) r += a[i][i];
  return r;
}

// gamma^mu (upper index): gamma^0 = diag(1, 1, -1, -1), gamma^k = [[0, sigma_k], [-sigma_k, 0]].
inline std::array<Matrix, 4> makeGammas() {
  std::array<Matrix, 4> g{};
  const Complex i(0.0, 1.0);
  g[0][0][0] = g[0][1][1] = 1.0;
  g[0][2][2] = g[0][3][3] = -1.0;
  std::array<std::array<std::array<Complex, 2>, 2>, 3> pauli{};
  pauli[0][0][1] = pauli[0][1][0] = 1.0;
  pauli[1][0][1] = -i;
  pauli[1][1][0] = i;
  pauli[2][0][0] = 1.0;
  pauli[2][1][1] = -1.0;
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        // Rows a and columns b + 2 form the upper right block. For k = 1, g[2][0][3] = -i here,
        // and the next line sets g[2][3][0] = -i.
        g[k + 1][a][b + 2] = pauli[k][a][b];
        g[k + 1][a + 2][b] = -pauli[k][a][b];
      }
  return g;
}

inline const std::array<Matrix, 4>& gammas() {
  // Built on the first call, so initialisers of namespace-scope objects in other source files can
  // use it whatever their order.
  static const std::array<Matrix, 4> g = makeGammas();
  return g;
}

// gamma_5 = i gamma^0 gamma^1 gamma^2 gamma^3.
inline Matrix gamma5() {
  const auto& g = gammas();
  // The order of the factors matters: swapping two different gammas flips the sign. In this
  // representation the result has unit blocks off the diagonal and zeros elsewhere.
  return Complex(0.0, 1.0) * (g[0] * g[1] * g[2] * g[3]);
}

// p-slash = gamma^mu p_mu.
inline Matrix slash(const FourVector& p) {
  Matrix r{};
  // The metric factor lowers the index of p. For p = (m, 0, 0, 0) the sum is diag(m, m, -m, -m).
  for (int mu = 0; mu < 4; ++mu) r = r + Complex(kMetric[mu] * p[mu]) * gammas()[mu];
  return r;
}

// Dirac adjoint gamma^0 A^dagger gamma^0.
inline Matrix bar(const Matrix& a) {
  // The adjoint reverses products, bar(AB) = bar(B) bar(A), and leaves each gamma^mu as it is.
  Matrix dagger{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dagger[i][j] = std::conj(a[j][i]);
  return gammas()[0] * dagger * gammas()[0];
}

// ubar M u' = u^dagger gamma^0 M u'.
inline Complex sandwich(const Spinor& left, const Matrix& m, const Spinor& right) {
  // Pass left as the plain spinor u, since the conjugation and gamma^0 are applied in the loop
  // below.
  const Spinor mr = m * right;
  Complex r = 0.0;
  for (int i = 0; i < 4; ++i) r += std::conj(left[i]) * (i < 2 ? 1.0 : -1.0) * mr[i];  // gamma^0 = diag(1, 1, -1, -1)
  return r;
}

inline double dot(const FourVector& a, const FourVector& b) {
  return a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
}
inline FourVector minus(const FourVector& a, const FourVector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}
inline FourVector plus(const FourVector& a, const FourVector& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
inline FourVector scaled(double s, const FourVector& a) { return {s * a[0], s * a[1], s * a[2], s * a[3]}; }

// Right-handed: the cross product of x and y is +z.
inline Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot3(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vector3 unit(const Vector3& a) {
  // The vector must not be zero, or 0 / 0 makes the components NaN.
  const double n = std::sqrt(dot3(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

}  // namespace oracle::dirac
