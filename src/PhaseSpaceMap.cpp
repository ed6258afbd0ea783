#include "PhaseSpaceMap.h"

#include "ModelOptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvcsgen {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadiansPerDegree = kPi / 180.0;

// Angle between two laboratory momenta [rad], stable at small angles.
double angleBetween(const TLorentzVector& a, double bx, double by, double bz) {
  const double cx = a.Y() * bz - a.Z() * by;
  const double cy = a.Z() * bx - a.X() * bz;
  const double cz = a.X() * by - a.Y() * bx;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), a.X() * bx + a.Y() * by + a.Z() * bz);
}

// lo (hi / lo)^u and its derivative in u, for lo, hi of one sign.
double logMap(double lo, double hi, double u, double& derivative) {
  const double span = std::log(hi / lo);
  const double v = lo * std::exp(span * u);
  derivative = v * span;
  return v;
}

}  // namespace

MappedTrial mapTrial(const RunSettings& s, const CubePoint& u, double phiBeam) {
  MappedTrial m;
  TrialKinematics& k = m.kinematics;
  const double M = s.targetMass;
  double dQ2 = 0, dxB = 0, dTheta = 0;
  k.Q2 = logMap(s.q2Min, s.q2Max, u[0], dQ2);
  const DrawBounds x = xBBounds(s, k.Q2);
  // Never in a region that passed checkRegion; at a radiative trial's E^ the
  // backward-electron bound may close the range.
  if (!(x.low < x.high)) return m;
  k.xMin = x.low;
  k.xMax = x.high;
  k.xB = logMap(x.low, x.high, u[1], dxB);
  k.phiBeam = phiBeam;
  deriveScattering(s, k);
  const DrawBounds tb = tBounds(s, k);
  k.tHigh = tb.high;
  k.tLow = tb.low;
  k.tAlongQ = tAlongQ(s, k);
  // The virtual photon's laboratory direction (thetaQ < 0: the side opposite
  // the electron), from the generator's own code at a provisional t.
  k.t = k.tHigh;
  completeKinematics(s, k);
  const double q = k.qLab;

  // Energy balance of the real photon at angle alpha to q:
  // W2 - M2 = 2 E_gamma (nu + M - |q| cos alpha), and
  // t = -Q2 - 2 E_gamma (nu - |q| cos alpha).
  const double excess = k.W2 - M * M;
  const auto tAt = [&](double c) { return -k.Q2 - excess * (k.nu - q * c) / (k.nu + M - q * c); };
  // Largest alpha allowed by t >= tLow: t rises monotonically with cos alpha.
  const double T = -(k.tLow + k.Q2);
  const double cMin = std::clamp((excess * k.nu - T * (k.nu + M)) / (q * (excess - T)), -1.0, 1.0);
  // The allowed directions form the cone of half-angle alphaMax about q, at
  // angle a from the beam; the cut keeps theta >= thetaMin.
  const double thetaMin = s.minPhotonAngleDeg * kRadiansPerDegree;
  const double a = std::abs(k.thetaQ);
  const double alphaMax = std::acos(cMin);
  const double thetaLow = std::max(thetaMin, a - alphaMax);
  const double thetaHigh = std::min(kPi, a + alphaMax);
  if (!(thetaHigh > thetaLow)) return m;  // no allowed direction beyond the cut
  const double theta = logMap(thetaLow, thetaHigh, u[2], dTheta);
  // At this theta the cone spans the azimuths pi +- halfWidth about the beam
  // (cos(angle to q) = cos theta cos a - sin theta sin a cos phiLab >= cMin).
  const double edge = (std::cos(theta) * std::cos(a) - cMin) / (std::sin(theta) * std::sin(a));
  const double halfWidth = kPi - std::acos(std::clamp(edge, -1.0, 1.0));
  const double phiLab = kPi + halfWidth * (2.0 * u[3] - 1.0);
  // The direction in the frame of q (z along q, x in the lepton plane), as
  // buildFinalState turns it back: RotateY(thetaQ) from that frame.
  const double nx = std::sin(theta) * std::cos(phiLab), ny = std::sin(theta) * std::sin(phiLab);
  const double nz = std::cos(theta);
  const double sq = std::sin(k.thetaQ), cq = std::cos(k.thetaQ);
  const double qx = cq * nx - sq * nz, qz = cq * nz + sq * nx;
  const double c = std::clamp(qz, -1.0, 1.0);
  k.t = tAt(c);
  if (!(k.t >= k.tLow && k.t <= k.tHigh)) return m;
  const double phi = std::atan2(ny, qx);
  k.phiHadron = phi < 0.0 ? phi + 2.0 * kPi : phi;

  // dt / dcos(alpha) = (W2 - M2) M |q| / (nu + M - |q| cos alpha)^2, and the
  // solid angle dcos(alpha) dphi about q is sin(theta) dtheta dphiLab about the beam.
  const double denominator = k.nu + M - q * c;
  const double dtdc = excess * M * q / (denominator * denominator);
  m.jacobian = dQ2 * dxB * dtdc * std::sin(theta) * dTheta * (2.0 * halfWidth);

  // The final state with the photon at exactly this direction: its polar
  // angle to q from the exact t_min, not from the t bound moved inward.
  const double forward = k.qStar - k.kStar;
  TrialKinematics exact = k;
  exact.tAlongQ = k.Q2 * k.Q2 / (4.0 * k.W2) - forward * forward;
  completeKinematics(s, exact);
  k.thetaStar = exact.thetaStar;
  k.betaCM = exact.betaCM;
  m.finalState = buildFinalState(k);
  const TLorentzVector& photon = m.finalState.photon;
  const TLorentzVector& electron = m.finalState.electron;
  m.photonAngle = angleBetween(photon, 0.0, 0.0, 1.0);
  m.photonElectronAngle = angleBetween(photon, electron.X(), electron.Y(), electron.Z());
  m.fiducial = m.photonAngle >= thetaMin && m.photonElectronAngle >= s.minPhotonElectronAngleDeg * kRadiansPerDegree;
  return m;
}

double mappedQ2(const RunSettings& s, const CubePoint& u) {
  double derivative = 0;
  return logMap(s.q2Min, s.q2Max, u[0], derivative);
}

RadiativePhaseSpaceMap::RadiativePhaseSpaceMap(const RunSettings& settings)
    : fSettings(settings), fBox(vertexBoxSettings(settings)), fPieces(radiativePieces(settings)) {}

MappedRadiativeTrial RadiativePhaseSpaceMap::operator()(const CubePoint& u, double u1, double u3, double phiBeam) {
  MappedRadiativeTrial r;
  const double E = fSettings.beamEnergy;
  const double Q2 = mappedQ2(fBox, u);
  // E^ = z1 E (E below the photon threshold) depends on u1 and beta(Q2^)
  // alone, not on nu^, as collinearTrial makes it.
  const double oneMinusZ1 = fPieces.isr ? radiative::drawOneMinusZ(u1, radiative::radiator(Q2)) : 0.0;
  const double vertexEnergy = oneMinusZ1 * E >= fSettings.omegaMin ? (1.0 - oneMinusZ1) * E : E;
  // Below 4 E^2 no electron scattering angle reaches Q2^, and the xB bounds
  // at E^ are not defined.
  if (4.0 * vertexEnergy * vertexEnergy > Q2) {
    fBox.beamEnergy = vertexEnergy;
    r.vertex = mapTrial(fBox, u, phiBeam);
  }
  if (r.vertex.kinematics.xMin < r.vertex.kinematics.xMax) {
    r.collinear = radiative::collinearTrial(u1, u3, Q2, r.vertex.kinematics.nu, E, fSettings.omegaMin, fPieces);
    r.physical = r.collinear.physical;
  } else {
    // No vertex: the draws and their weights alone.
    r.collinear = radiative::collinearTrial(u1, u3, Q2, 0.0, E, fSettings.omegaMin, fPieces);
    r.collinear.physical = r.collinear.fsrPhoton = false;
    r.collinear.z3 = 1.0;
    r.collinear.kFactor = 0.0;
  }
  r.vertex.fiducial = r.vertex.fiducial && r.physical;
  return r;
}

}  // namespace dvcsgen
