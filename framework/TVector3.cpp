/*
 * Gives range-checked component access, the length, and in-place rotations about y and z.
 */
#include "TVector3.h"

#include <cmath>
#include <stdexcept>

double TVector3::operator()(int i) const {
  switch (i) {
    case 0: return fX;
    case 1: return fY;
    case 2: return fZ;
    default: throw std::out_of_range("TVector3: component index must be 0, 1 or 2");
  }
}

double TVector3::Mag() const { return std::sqrt(Mag2()); }

void TVector3::RotateY(double angle) {
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  // fZ is overwritten first, so fX needs the old value; a quarter turn takes (0, 0, 1) to (1, 0,
  // 0).
  const double zz = fZ;
  fZ = c * zz - s * fX;
  fX = s * zz + c * fX;
}

void TVector3::RotateZ(double angle) {
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const double xx = fX;
  fX = c * xx - s * fY;
  fY = s * xx + c * fY;
}
