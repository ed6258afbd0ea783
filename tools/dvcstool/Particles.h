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

// The event's vertex on the beam axis [cm]: uniform over the run's target
// cell, from the run's seed and the event's line in its file alone, so that
// every export of the event, merged or per file, puts it at the same place.
double vertexZ(const dvcsgen::RunSettings& s, long long line);
// What a radiative event's line makes of its vertex (the radiative layout's
// columns 1-3, 16, 17 and the run's settings): the radiated photons and the
// electrons between the vertices.
struct RadiativeVertex {
  double beamEnergy;    // E^ = z1 E, the Born's beam energy (E without an ISR photon) [GeV]
  double eprime;        // E^' = E^ - nu^ [GeV]
  double w1, w3;        // the sampler weights of the drawn 1 - z1, 1 - z3 (1 for a piece switched off)
  double kFactor;       // 1 + delta_K at the vertex (1 switched off)
  bool isrPhoton;       // (1 - z1) E >= omega_min
  bool fsrPhoton;       // (1 - z3) E^' >= omega_min
  Particle isr;         // the ISR photon (1 - z1) k, when made
  Particle fsr;         // the FSR photon e' (1 - z3)/z3, when made
  Particle vertexBeam;  // the electron entering the hard vertex, z1 k
  Particle vertexElectron;  // the electron leaving it, k^' = e'/z3
};
RadiativeVertex radiativeVertex(const EventRecord& event, const dvcsgen::RunSettings& settings);

}  // namespace dvcsio
