#pragma once
// A four-vector: a TVector3 (x, y, z) followed by the time component E, with
// ROOT's conventions (metric +,-,-,-; E^2 - |p|^2 is the square).

#include "TVector3.h"

class TLorentzVector {
public:
  TLorentzVector() = default;
  TLorentzVector(double x, double y, double z, double t) : fP(x, y, z), fE(t) {}

  void SetXYZT(double x, double y, double z, double t) { fP.SetXYZ(x, y, z); fE = t; }
  void SetPxPyPzE(double px, double py, double pz, double e) { SetXYZT(px, py, pz, e); }

  double X() const { return fP.X(); }
  double Y() const { return fP.Y(); }
  double Z() const { return fP.Z(); }
  double T() const { return fE; }
  double Px() const { return fP.X(); }
  double Py() const { return fP.Y(); }
  double Pz() const { return fP.Z(); }
  double E() const { return fE; }
  // Component 0, 1, 2 = x, y, z; 3 = E.
  double operator()(int i) const;
  double operator[](int i) const { return (*this)(i); }
  const TVector3& Vect() const { return fP; }

  // E^2 - |p|^2.
  double M2() const { return fE * fE - fP.Mag2(); }

  // Pure Lorentz boost by the velocity (bx, by, bz) (units of c, |b| < 1):
  // carries a vector from a system's rest frame to the frame where the system
  // moves with that velocity. Grouped as ROOT groups it, so the bits agree.
  void Boost(double bx, double by, double bz);
  // Turn the three-vector part; E is unchanged.
  void RotateY(double angle) { fP.RotateY(angle); }
  void RotateZ(double angle) { fP.RotateZ(angle); }

private:
  TVector3 fP;
  double fE = 0.0;
};
