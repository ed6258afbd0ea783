#include "Particles.h"

#include <cmath>

#include "Constants.h"

namespace dvcsio {
namespace {

Particle onShell(int pdg, const std::array<double, 3>& p, double mass) {
  return Particle{pdg, p[0], p[1], p[2],
                  std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + mass * mass), mass};
}

}  // namespace

int leptonPdg(dvcsgen::BeamLepton beam) {
  return beam == dvcsgen::BeamLepton::kPositron ? kPdgPositron : kPdgElectron;
}

std::array<Particle, 2> initialParticles(dvcsgen::BeamLepton beam, double beamEnergy, double protonMass) {
  return {Particle{leptonPdg(beam), 0.0, 0.0, beamEnergy, beamEnergy, 0.0},
          Particle{kPdgProton, 0.0, 0.0, 0.0, protonMass, protonMass}};
}

std::array<Particle, 3> finalParticles(const EventRecord& event, dvcsgen::BeamLepton beam, double protonMass) {
  return {onShell(leptonPdg(beam), event.electron, 0.0), onShell(kPdgPhoton, event.photon, 0.0),
          onShell(kPdgProton, event.proton, protonMass)};
}

}  // namespace dvcsio
