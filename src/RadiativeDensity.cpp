/*
 * Weighs radiative trials and builds the majorant they are accepted under. A trial already mapped
 * is weighed for one helicity state, while the pre-scan maps its own points with no FSR loss and
 * keeps the larger helicity state. Both paths load the trial's kinematics into the model before
 * asking it for a cross-section, so an instance carries state from call to call.
 */
#include "RadiativeDensity.h"

#include "ModelOptions.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>

namespace dvcsgen {

RadiativeDensity::RadiativeDensity(const RunSettings& settings)
    : fSettings(settings), fModel(settings), fMap(settings), fPolarization(settings.beamPolarization.value_or(0.0)) {}

double RadiativeDensity::at(const MappedRadiativeTrial& t, int helicity) {
  if (!t.vertex.fiducial) return 0.0;
  fModel.setKinematics(t.vertex.kinematics, t.collinear.vertexBeamEnergy);
  // With polarisation 0.8, helicity -1 asks the model for -0.8; an unset polarisation gives 0 for
  // either state.
  const double sigma = fModel.at(t.vertex.kinematics.phiHadron, helicity * fPolarization);
  return sigma * t.collinear.factor() * t.vertex.jacobian;
}

double RadiativeDensity::bound(const CubePoint& u, double u1, double& closest) {
  // u3 = 0: 1 - z3 = 0, no FSR photon, and w3 = 1 + 3 beta^/8, its largest.
  const MappedRadiativeTrial t = fMap(u, u1, 0.0, 0.0);
  // A trial outside t's bounds keeps its default angle of 0, which would pull closest to 0 if the
  // minimum came first.
  if (!t.vertex.fiducial) return 0.0;
  closest = std::min(closest, t.vertex.photonElectronAngle);
  fModel.setKinematics(t.vertex.kinematics, t.collinear.vertexBeamEnergy);
  const double phi = t.vertex.kinematics.phiHadron;
  const double sigma = fSettings.beamPolarization
                           ? std::max(fModel.at(phi, fPolarization), fModel.at(phi, -fPolarization))
                           : fModel.at(phi, 0.0);
  const double f = sigma * t.collinear.factor() * t.vertex.jacobian;
  // A NaN, infinite or negative value counts as 0, so it cannot become a cell's maximum.
  return std::isfinite(f) && f > 0.0 ? f : 0.0;
}

namespace {

// One thread of the pre-scan: its density, and the closest photon-electron
// angle of its points [rad].
struct ScanState {
  std::optional<RadiativeDensity> own;  // empty for the thread that borrows the caller's density
  RadiativeDensity* density = nullptr;
  double closest = std::numbers::pi;
};

}  // namespace

Majorant radiativeMajorant(const RunSettings& settings, RadiativeDensity& density, unsigned threads,
                           double& closest) {
  std::mutex mutex;
  // A deque keeps its elements in place as it grows; the integrands hold pointers to them.
  std::deque<ScanState> states;
  // Majorant makes the first function on the calling thread.
  const auto makeIntegrand = [&]() -> Majorant::Function {
    ScanState* state;
    bool first;
    {
      std::lock_guard lock(mutex);
      first = states.empty();
      state = &states.emplace_back();
    }
    // Built outside the lock, since each thread touches only its own state.
    state->density = first ? &density : &state->own.emplace(settings);
    return [state](const CubePoint& u) { return state->density->bound(u, u[kIsrCoordinate], state->closest); };
  };
  const CubeShape shape{kMostCubeDimensions, std::vector<double>(kIsrBandEdges.begin(), kIsrBandEdges.end())};
  Majorant majorant(makeIntegrand,
                    MajorantPlan{settings.majorantCells, settings.scanPointsPerCell, settings.majorantMargin},
                    scanSeed(settings), threads, shape);
  // Only lowers closest, so the caller must initialise it.
  for (const ScanState& state : states) closest = std::min(closest, state.closest);
  return majorant;
}

std::vector<double> isrBandIntegrals(const Majorant& majorant) {
  std::vector<double> sums(kIsrBands, 0.0);
  for (const Majorant::Cell& c : majorant.cells()) {
    // With edges 0, 0.5, 1, a cell starting at 0.5 gives index 2, less one: band 1.
    const auto at = std::upper_bound(kIsrBandEdges.begin(), kIsrBandEdges.end(), c.low[kIsrCoordinate]);
    double volume = 1.0;
    for (double w : c.width) volume *= w;
    sums[static_cast<std::size_t>(at - kIsrBandEdges.begin() - 1)] += c.bound * volume;
  }
  return sums;
}

}  // namespace dvcsgen
