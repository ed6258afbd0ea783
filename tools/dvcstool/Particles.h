#pragma once
// Four-momenta of the particles of one event, l p -> l' gamma p' with l the
// beam's electron or positron, with the energies recomputed from the
// momenta: lepton and photon massless (the generator neglects the lepton
// mass), proton of the run's target mass.

#include <array>

#include "EventReader.h"
#include "RunSettings.h"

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

// The PDG code of the beam lepton: 11 for the electron, -11 for the positron.
int leptonPdg(dvcsgen::BeamLepton beam);

// The beam lepton along +z with beamEnergy, and the target proton at rest [GeV].
std::array<Particle, 2> initialParticles(dvcsgen::BeamLepton beam, double beamEnergy, double protonMass);

// The scattered lepton (the beam's kind), the real photon and the recoil
// proton, in this order; protonMass [GeV].
std::array<Particle, 3> finalParticles(const EventRecord& event, dvcsgen::BeamLepton beam, double protonMass);

}  // namespace dvcsio
