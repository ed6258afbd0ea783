#pragma once
// A three-vector (x, y, z) with ROOT's conventions. Rotations are active and
// right-handed: they turn the vector, not the axes.

class TVector3 {
public:
  TVector3() = default;
  TVector3(double x, double y, double z) : fX(x), fY(y), fZ(z) {}

  double X() const { return fX; }
  double Y() const { return fY; }
  double Z() const { return fZ; }
  void SetXYZ(double x, double y, double z) { fX = x; fY = y; fZ = z; }
  // Component 0, 1, 2 = x, y, z.
  double operator()(int i) const;
  double operator[](int i) const { return (*this)(i); }

  double Mag2() const { return fX * fX + fY * fY + fZ * fZ; }
  double Mag() const;
  double Dot(const TVector3& v) const { return fX * v.fX + fY * v.fY + fZ * v.fZ; }

  // Active rotation by angle [rad] about +y: z' = z cos - x sin, x' = x cos + z sin.
  void RotateY(double angle);
  // Active rotation by angle [rad] about +z: x' = x cos - y sin, y' = x sin + y cos.
  void RotateZ(double angle);

private:
  double fX = 0.0;
  double fY = 0.0;
  double fZ = 0.0;
};
