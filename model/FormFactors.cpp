#include "FormFactors.h"

#include "PhysicsConstants.h"

namespace tostrel {

double kellyForm(const KellyParameters& p, double tau) {
  return (1.0 + p.a1 * tau) / (1.0 + tau * (p.b1 + tau * (p.b2 + tau * p.b3)));
}

DiracPauli protonFormFactors(double minusT) {
  const double tau = minusT / (4.0 * kProtonMass * kProtonMass);
  const double gE = kellyForm(kKellyElectric, tau);
  const double gM = kMuProton * kellyForm(kKellyMagnetic, tau);
  const double onePlusTau = 1.0 + tau;
  return {(gE + tau * gM) / onePlusTau, (gM - gE) / onePlusTau};
}

}  // namespace tostrel
