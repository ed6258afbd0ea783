#include "ComplexGamma.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tostrel {
namespace {

// Recur until Re z reaches this: there |z| >= 10, and the series below is
// good to 1e-17.
constexpr double kAsymptoticStart = 10.0;

// Bernoulli numbers B_2k, k = 1..8, exact rationals.
constexpr std::array<double, 8> kBernoulli{1.0 / 6.0,     -1.0 / 30.0,  1.0 / 42.0, -1.0 / 30.0,
                                           5.0 / 66.0,    -691.0 / 2730.0, 7.0 / 6.0, -3617.0 / 510.0};

}  // namespace

std::complex<double> logGamma(std::complex<double> z) {
  // Gamma(z) = Gamma(z + n) / [z (z+1) ... (z+n-1)]: one logarithm of the product.
  std::complex<double> product = 1.0;
  while (z.real() < kAsymptoticStart) {
    product *= z;
    z += 1.0;
  }
  // Stirling: (z - 1/2) ln z - z + ln(2 pi)/2 + sum_k B_2k / (2k (2k-1) z^(2k-1)).
  const std::complex<double> inverse = 1.0 / z;
  const std::complex<double> inverse2 = inverse * inverse;
  std::complex<double> power = inverse;
  std::complex<double> series = 0.0;
  for (int k = 1; k <= static_cast<int>(kBernoulli.size()); ++k) {
    series += kBernoulli[k - 1] / (2.0 * k * (2.0 * k - 1.0)) * power;
    power *= inverse2;
  }
  const double halfLog2Pi = 0.5 * std::log(2.0 * std::numbers::pi);
  return (z - 0.5) * std::log(z) - z + halfLog2Pi + series - std::log(product);
}

std::complex<double> digamma(std::complex<double> z) {
  // psi(z) = psi(z + 1) - 1/z.
  std::complex<double> shift = 0.0;
  while (z.real() < kAsymptoticStart) {
    shift += 1.0 / z;
    z += 1.0;
  }
  // ln z - 1/(2z) - sum_k B_2k / (2k z^2k).
  const std::complex<double> inverse2 = 1.0 / (z * z);
  std::complex<double> power = inverse2;
  std::complex<double> series = 0.0;
  for (int k = 1; k <= static_cast<int>(kBernoulli.size()); ++k) {
    series += kBernoulli[k - 1] / (2.0 * k) * power;
    power *= inverse2;
  }
  return std::log(z) - 0.5 / z - series - shift;
}

}  // namespace tostrel
