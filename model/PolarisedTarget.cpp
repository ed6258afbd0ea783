#include "PolarisedTarget.h"

#include "PhysicsConstants.h"

#include <cmath>

namespace tostrel {
namespace {

constexpr double kM = kProtonMass;

double dot(const FourVector& a, const FourVector& b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }

}  // namespace

PhotonFrameSpin photonFrameSpin(const BmkKinematics& kin, double x, double y, double z, double phiE) {
  // Turn the laboratory by -phi_e, which puts the scattered electron at
  // azimuth 0: there q1 = |q1|(-sin, 0, cos) and the frame's x axis is
  // (cos, 0, sin), its y axis the laboratory's.
  const double c = std::cos(phiE), s = std::sin(phiE);
  const double xr = c * x + s * y;
  const double yr = c * y - s * x;
  const BeamPhotonAngle a = beamPhotonAngle(kin);
  return {a.cos * xr + a.sin * z, yr, a.cos * z - a.sin * xr};
}

SpinResponse bhSpinResponse(const BmkKinematics& kin, const DiracPauli& ff, const AzimuthalEvent& ev) {
  const PhotonFrameMomenta& m = ev.m;
  const double p1 = ev.p1, p2 = ev.p2;
  const double tq = kin.tOverQ2;
  const double common = 0.25 * (1.0 + tq) * (1.0 + tq) + 0.5;
  const double ak = common - 0.5 * p1 - p2;
  const double akp = common - p1 - 0.5 * p2;
  const double aq = 0.25 * (1.0 - tq) * (p2 - p1);
  const double scale = -16.0 / (p1 * p2);
  auto xi = [&](double k, double kp, double q2) { return scale * (ak * k + akp * kp + aq * q2); };
  const FourVector Xi{xi(m.k.e, m.kp.e, m.q2.e), xi(m.k.x, m.kp.x, m.q2.x), xi(m.k.y, m.kp.y, m.q2.y),
                      xi(m.k.z, m.kp.z, m.q2.z)};
  const FourVector pSum{m.p2.e + kM, m.p2.x, m.p2.y, m.p2.z};  // P1 + P2; Delta = P2 - P1 has the same space part
  const double gm = ff.F1 + ff.F2;
  const double ge = ff.F1 + kin.t * kInverseFourM2 * ff.F2;
  const double a = gm / (kin.t * kin.t);
  const double electric = a * 2.0 * kM * ge;
  const double magnetic = a * ff.F2 / (2.0 * kM) * dot(Xi, pSum);
  // For S = (0, s) a product S.v is -s.v (three-vectors): Delta_BH = -s.[electric Xi + magnetic Delta].
  SpinResponse r;
  r.odd = {-(electric * Xi.x + magnetic * m.p2.x), -(electric * Xi.y + magnetic * m.p2.y),
           -(electric * Xi.z + magnetic * m.p2.z)};
  return r;
}

PolarisedPoint::PolarisedPoint(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f)
    : fFf(ff), fAmplitude(kin, ff, f) {}

void PolarisedPoint::takeDvcsNumbers(const AzimuthalEvent& ev, const std::array<std::array<double, 4>, 2>& s) {
  // s: (unpolarised, S_x, S_y, S_par parts) per helicity. At phi the
  // helicity-even spin part is cUT (sin phi, -cos phi, 0) and the odd one
  // (cLT cos phi, cLT sin phi, cLL), each times its lepton factor over y^2 Q^2.
  const BmkKinematics& kin = fAmplitude.kinematics();
  const double y2Q2 = kin.y * kin.y * kin.Q2;
  const double transverseLepton = 2.0 * kin.uy / (1.0 + kin.eps2);
  const double longitudinalLepton = 2.0 * kin.y * (2.0 - kin.y);
  const double evenX = 0.5 * (s[0][1] + s[1][1]), evenY = 0.5 * (s[0][2] + s[1][2]);
  const double oddX = 0.5 * (s[0][1] - s[1][1]), oddY = 0.5 * (s[0][2] - s[1][2]);
  fDvcs.cVcs = y2Q2 * 0.5 * (s[0][0] + s[1][0]) / transverseLepton;
  fDvcs.cUT = y2Q2 * (evenX * ev.sinPhi - evenY * ev.cosPhi) / transverseLepton;
  fDvcs.cLT = y2Q2 * (oddX * ev.cosPhi + oddY * ev.sinPhi) / longitudinalLepton;
  fDvcs.cLL = y2Q2 * 0.5 * (s[0][3] - s[1][3]) / longitudinalLepton;
  fDvcsReady = true;
}

const DvcsSpinNumbers& PolarisedPoint::dvcsNumbers() {
  if (!fDvcsReady) {
    const AzimuthalEvent ev = fAmplitude.eventAt(0.0);
    takeDvcsNumbers(ev, fAmplitude.spinParts(ev, true).dvcs);
  }
  return fDvcs;
}

PolarisedResponse PolarisedPoint::at(double phi) {
  const BmkKinematics& k = fAmplitude.kinematics();
  const AzimuthalEvent ev = fAmplitude.eventAt(phi);
  const PolarisedAmplitude::SpinParts s = fAmplitude.spinParts(ev, !fDvcsReady);
  if (!fDvcsReady) takeDvcsNumbers(ev, s.dvcs);
  PolarisedResponse r;
  r.bh = bhSpinResponse(k, fFf, ev);
  const double cosPhi = ev.cosPhi, sinPhi = ev.sinPhi;
  const double invY2Q2 = 1.0 / (k.y * k.y * k.Q2);
  // S_perp sin(phi - phi_S) = S_x sin phi - S_y cos phi; cos(phi - phi_S) = S_x cos phi + S_y sin phi.
  const double ut = 2.0 * k.uy / (1.0 + k.eps2) * fDvcs.cUT * invY2Q2;
  const double lepton = 2.0 * k.y * (2.0 - k.y) * invY2Q2;
  r.dvcs.even = {ut * sinPhi, -ut * cosPhi, 0.0};
  r.dvcs.odd = {lepton * fDvcs.cLT * cosPhi, lepton * fDvcs.cLT * sinPhi, lepton * fDvcs.cLL};
  for (int i = 0; i < 3; ++i) {
    r.interference.even[i] = 0.5 * (s.interference[0][i] + s.interference[1][i]);
    r.interference.odd[i] = 0.5 * (s.interference[0][i] - s.interference[1][i]);
  }
  return r;
}

}  // namespace tostrel
