#pragma once
// The density the unweighted mode samples with radiative corrections, over
// the cube, the ISR draw u1 and the FSR draw u3:
//   sigma_Born(E^; Q2^, xB^, t^, phi^, lambda P) [vacuum polarisation in the
//   model] x w1 w3 (1 + delta_K) x Jacobian of the map at E^,
// whose integral over (u, u1, u3) is the corrected cross-section of the
// fiducial region over the vertex box (the radiative-corrections notes,
// section 2.4): u1 and u3 are the sampler's uniform draws, so D(z1) D(z3)
// dz1 dz3 = w1 w3 du1 du3, and the map is a change of variables at each E^.

#include "ModelAtAzimuth.h"
#include "PhaseSpaceMap.h"
#include "RunSettings.h"

#include <vector>

namespace dvcsgen {

class RadiativeDensity {
public:
  // The model and the map of a radiative unweighted run's settings, which
  // must outlive it; one per thread.
  explicit RadiativeDensity(const RunSettings& settings);

  // The trial at cube point u, ISR and FSR draws u1, u3, electron azimuth phiBeam [rad].
  MappedRadiativeTrial map(const CubePoint& u, double u1, double u3, double phiBeam) {
    return fMap(u, u1, u3, phiBeam);
  }
  // The density at a mapped trial for beam helicity state `helicity` (+-1,
  // or 0 unpolarised) [nb]; 0 outside the fiducial region or for an
  // unphysical vertex, where the model is not called.
  double at(const MappedRadiativeTrial& trial, int helicity);
  // The largest density at (u, u1) over u3 and the helicity states [nb]:
  // w3 at its largest, 1 + 3 beta^/8 (u3 = 0), and the larger of the two
  // helicity states; what the majorant bounds. `closest` is lowered to the
  // trial's photon-electron angle [rad] where it is fiducial.
  double bound(const CubePoint& u, double u1, double& closest);

private:
  const RunSettings& fSettings;
  ModelAtAzimuth fModel;
  RadiativePhaseSpaceMap fMap;
  double fPolarization;  // the beam's, 0 unpolarised
};

// The coordinate of the majorant's cube that holds the ISR draw u1: the fifth.
inline constexpr std::size_t kIsrCoordinate = kCubeDimensions;

// The majorant of a radiative unweighted run (Majorant.h): over the cube and
// u1, its cells started from the bands kIsrBandEdges, bounding
// RadiativeDensity::bound, with the settings' plan and scanSeed on `threads`
// threads, each with a density of its own but the calling thread, which uses
// `density`. `closest` receives the smallest photon-electron angle of the
// fiducial scan points [rad]. Throws std::invalid_argument as Majorant does.
Majorant radiativeMajorant(const RunSettings& settings, RadiativeDensity& density, unsigned threads,
                           double& closest);

// Each ISR band's part of a radiative majorant's integral: its cells' bound x
// volume summed by the band of their u1 (no cell crosses a band) [nb].
std::vector<double> isrBandIntegrals(const Majorant& majorant);

}  // namespace dvcsgen
