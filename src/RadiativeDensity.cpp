#include "RadiativeDensity.h"

#include <algorithm>
#include <cmath>

namespace dvcsgen {

RadiativeDensity::RadiativeDensity(const RunSettings& settings)
    : fSettings(settings), fModel(settings), fMap(settings), fPolarization(settings.beamPolarization.value_or(0.0)) {}

double RadiativeDensity::at(const MappedRadiativeTrial& t, int helicity) {
  if (!t.vertex.fiducial) return 0.0;
  fModel.setKinematics(t.vertex.kinematics, t.collinear.vertexBeamEnergy);
  const double sigma = fModel.at(t.vertex.kinematics.phiHadron, helicity * fPolarization);
  return sigma * t.collinear.factor() * t.vertex.jacobian;
}

double RadiativeDensity::bound(const CubePoint& u, double u1, double& closest) {
  // u3 = 0: 1 - z3 = 0, no FSR photon, and w3 = 1 + 3 beta^/8, its largest.
  const MappedRadiativeTrial t = fMap(u, u1, 0.0, 0.0);
  if (!t.vertex.fiducial) return 0.0;
  closest = std::min(closest, t.vertex.photonElectronAngle);
  fModel.setKinematics(t.vertex.kinematics, t.collinear.vertexBeamEnergy);
  const double phi = t.vertex.kinematics.phiHadron;
  const double sigma = fSettings.beamPolarization
                           ? std::max(fModel.at(phi, fPolarization), fModel.at(phi, -fPolarization))
                           : fModel.at(phi, 0.0);
  const double f = sigma * t.collinear.factor() * t.vertex.jacobian;
  return std::isfinite(f) && f > 0.0 ? f : 0.0;
}

}  // namespace dvcsgen
