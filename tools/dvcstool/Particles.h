#pragma once
// Four-momenta of the particles of one event, e p -> e' gamma p', with the
// energies recomputed from the momenta: electron and photon massless (the
// generator neglects the electron mass), proton of the run's target mass.

#include <array>

#include "EventReader.h"

namespace dvcsio {

// One particle in the laboratory [GeV].
struct Particle {
  int pdg;     // PDG particle code
  double px;   // [GeV]
  double py;   // [GeV]
  double pz;   // [GeV]
  double e;    // energy [GeV]
  double mass; // mass of the kinematics [GeV]
};

// The beam electron along +z with beamEnergy, and the target proton at rest [GeV].
std::array<Particle, 2> initialParticles(double beamEnergy, double protonMass);

// The scattered electron, the real photon and the recoil proton, in this order;
// protonMass [GeV].
std::array<Particle, 3> finalParticles(const EventRecord& event, double protonMass);

}  // namespace dvcsio
