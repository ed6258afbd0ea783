#include "FormFactors.h"

#include "PhysicsConstants.h"

namespace tostrel {

namespace {

double kellyNumerator(const KellyParameters& p, double tau) { return 1.0 + p.a1 * tau; }

double kellyDenominator(const KellyParameters& p, double tau) {
  return 1.0 + tau * (p.b1 + tau * (p.b2 + tau * p.b3));
}

}  // namespace

double kellyForm(const KellyParameters& p, double tau) { return kellyNumerator(p, tau) / kellyDenominator(p, tau); }

DiracPauli protonFormFactors(double minusT) {
  // F1 = (G_E + tau G_M)/(1 + tau), F2 = (G_M - G_E)/(1 + tau) with
  // G_E = nE/dE, G_M = mu_p nM/dM, over one common denominator.
  const double tau = minusT * kInverseFourM2;
  const double dE = kellyDenominator(kKellyElectric, tau);
  const double dM = kellyDenominator(kKellyMagnetic, tau);
  const double eNum = kellyNumerator(kKellyElectric, tau) * dM;
  const double mNum = kMuProton * kellyNumerator(kKellyMagnetic, tau) * dE;
  const double inv = 1.0 / (dE * dM * (1.0 + tau));
  return {(eNum + tau * mNum) * inv, (mNum - eNum) * inv};
}

}  // namespace tostrel
