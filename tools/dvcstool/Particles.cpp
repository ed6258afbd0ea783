/*
 * Builds the particles of one event from its event record and the run's settings, taking each
 * massive or massless particle's energy from its momentum and mass. The functions keep no state
 * between calls, so their results depend neither on the order of the events nor on the thread.
 * radiativeVertex works back from the observed electron to the hard vertex, and one photon
 * threshold, omegaMin, decides on both the beam side and the scattered side whether a photon is
 * made.
 */
#include "Particles.h"

#include <cstdint>

#include <cmath>

#include "Constants.h"
#include "ModelOptions.h"
#include "Radiative.h"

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

namespace {

// The SplitMix64 finaliser (Steele, Lea, Flood 2014): a counter-based
// uniform stream in three lines, so that a vertex needs no generator state
// and no order of the events; the run's own generators live in src/.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// 2^-53: a 53-bit integer to a double in [0, 1).
constexpr double kUnitOf53Bits = 1.0 / 9007199254740992.0;

}  // namespace

double vertexZ(const dvcsgen::RunSettings& s, long long line) {
  if (s.targetLengthCm == 0.0) return s.targetCenterCm;
  const double u = static_cast<double>(mix(mix(s.seed) ^ static_cast<std::uint64_t>(line)) >> 11) * kUnitOf53Bits;
  return s.targetCenterCm + s.targetLengthCm * (u - 0.5);
}

RadiativeVertex radiativeVertex(const EventRecord& e, const dvcsgen::RunSettings& s) {
  namespace rc = dvcsgen::radiative;
  const double E = s.beamEnergy;
  const rc::Pieces pieces = dvcsgen::radiativePieces(s);
  const double beta = rc::radiator(e.Q2);
  RadiativeVertex v{};
  // The weights follow the drawn fractions even when the photon falls below omegaMin and is not
  // made.
  v.w1 = pieces.isr ? rc::samplerWeight(e.oneMinusZ1, beta) : 1.0;
  v.w3 = pieces.fsr ? rc::samplerWeight(e.oneMinusZ3, beta) : 1.0;
  v.isrPhoton = e.oneMinusZ1 * E >= s.omegaMin;
  v.beamEnergy = v.isrPhoton ? (1.0 - e.oneMinusZ1) * E : E;
  // Uses the beam energy left after the ISR decision, so the steps must keep this order: ISR
  // photon, beam energy, eprime, FSR photon.
  v.eprime = v.beamEnergy - e.Q2 / (2.0 * s.targetMass * e.xB);
  v.fsrPhoton = e.oneMinusZ3 * v.eprime >= s.omegaMin;
  v.kFactor = 1.0;
  // For massless leptons Q2 = 4 E E' sin^2(theta/2), so the last condition asks for a real
  // scattering angle; otherwise the factor stays 1.
  if (pieces.kFactor && v.eprime > 0.0 && 4.0 * v.beamEnergy * v.eprime >= e.Q2)
    v.kFactor = 1.0 + rc::kFactorDelta(e.Q2, v.beamEnergy, v.eprime);
  const double isrEnergy = v.isrPhoton ? e.oneMinusZ1 * E : 0.0;
  v.isr = Particle{kPdgPhoton, 0.0, 0.0, isrEnergy, isrEnergy, 0.0};
  v.vertexBeam = Particle{leptonPdg(s.beam), 0.0, 0.0, v.beamEnergy, v.beamEnergy, 0.0};
  const double z3 = v.fsrPhoton ? 1.0 - e.oneMinusZ3 : 1.0;
  const Particle observed = onShell(leptonPdg(s.beam), e.electron, 0.0);
  const auto scaled = [](const Particle& p, int pdg, double f) {
    return Particle{pdg, f * p.px, f * p.py, f * p.pz, f * p.e, 0.0};
  };
  v.vertexElectron = scaled(observed, leptonPdg(s.beam), 1.0 / z3);
  // Electron before radiation minus photon gives the observed electron: for 1 - z3 = 0.2 the
  // factors are 1.25 and 0.25, which differ by 1. Without a photon they are 1 and 0.
  v.fsr = scaled(observed, kPdgPhoton, v.fsrPhoton ? e.oneMinusZ3 / z3 : 0.0);
  return v;
}

}  // namespace dvcsio
