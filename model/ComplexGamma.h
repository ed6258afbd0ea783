#pragma once
// Log-gamma and digamma of a complex argument, for the Mellin-Barnes contour
// of the conformal-moment sea (KM15). Written here because neither the
// standard library nor Boost.Math has them: std::lgamma and Boost's gamma and
// digamma take real arguments only.
//
// Method: the recurrence up to Re z >= 10, then the Stirling series with the
// exact Bernoulli numbers. On the region the contour needs (Re z in [2, 8],
// |Im z| <= 10) the absolute error of logGamma and the relative error of
// digamma are below 1e-14 (the model needs 1e-13).

#include <complex>

namespace tostrel {

// ln Gamma(z) for Re z > 0, up to a multiple of 2 pi i: exponentiate
// differences of it (ratios of gamma functions), never compare it directly.
std::complex<double> logGamma(std::complex<double> z);

// The digamma function psi(z) = Gamma'(z)/Gamma(z) for Re z > 0.
std::complex<double> digamma(std::complex<double> z);

}  // namespace tostrel
