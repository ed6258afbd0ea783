#include "LundWriter.h"

#include <cstdio>
#include <string>

#include "Constants.h"
#include "Particles.h"

namespace dvcsio {
namespace {

// LUND header values of this process (GEMC documentation).
constexpr int kTargetA = 1;            // target mass number
constexpr int kTargetZ = 1;            // target atomic number
constexpr int kTargetPolarization = 0; // unpolarised target
// LUND particle-line values.
constexpr int kLifetime = 0;   // lifetime [ns]
constexpr int kActive = 1;     // type: propagated by Geant4
constexpr int kNoRelative = 0; // parent and first daughter: none

// LUND's mass column lists the physical electron mass; the kinematics
// (energy) stay massless like the generator's.
double lundMass(const Particle& p) { return p.pdg == kPdgElectron ? kElectronMass : p.mass; }

}  // namespace

void writeLund(std::ostream& out, const std::vector<EventRecord>& events,
               const WeightedSample& sample) {
  char line[256];
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto particles = finalParticles(events[i]);
    int n = std::snprintf(line, sizeof line, "%zu %d %d %d %.10g %d %.10g %d %d %.10g\n",
                          particles.size(), kTargetA, kTargetZ, kTargetPolarization,
                          sample.options.beamPolarization, kPdgElectron, kBeamEnergy, kPdgProton,
                          kLundProcessId, sample.weights[i].wPhi);
    out.write(line, n);
    int index = 0;
    for (const Particle& p : particles) {
      // Vertex at the origin [cm].
      n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %.10g %.10g %.10g %.10g %.10g 0 0 0\n",
                        ++index, kLifetime, kActive, p.pdg, kNoRelative, kNoRelative, p.px, p.py,
                        p.pz, p.e, lundMass(p));
      out.write(line, n);
    }
    if (!out) throw OutputError("write failed at event " + std::to_string(i + 1));
  }
}

}  // namespace dvcsio
