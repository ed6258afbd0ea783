/*
 * Boosts a four-vector in place and reads its components by index, leaving 0 to 2 to TVector3.
 */
#include "TLorentzVector.h"

#include <cmath>
#include <stdexcept>

double TLorentzVector::operator()(int i) const {
  if (i == 3) return fE;
  if (i < 0 || i > 3) throw std::out_of_range("TLorentzVector: component index must be 0 to 3");
  return fP(i);
}

void TLorentzVector::Boost(double bx, double by, double bz) {
  const double b2 = bx * bx + by * by + bz * bz;
  const double gamma = 1.0 / std::sqrt(1.0 - b2);
  const double bp = bx * X() + by * Y() + bz * Z();
  // At zero velocity (gamma - 1)/b2 would be 0/0; with 0 the vector stays unchanged, as bp is 0.
  const double gamma2 = b2 > 0 ? (gamma - 1.0) / b2 : 0.0;
  fP.SetXYZ(X() + gamma2 * bp * bx + gamma * bx * T(),
            Y() + gamma2 * bp * by + gamma * by * T(),
            Z() + gamma2 * bp * bz + gamma * bz * T());
  fE = gamma * (T() + bp);
}
