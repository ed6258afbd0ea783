#pragma once
// The sample in the LUND text format of GEMC / CLAS12: per event one header
// line and one line per final-state particle.

#include <ostream>
#include <string>
#include <vector>

#include "EventReader.h"
#include "Particles.h"
#include "RunSettings.h"
#include "Weights.h"

namespace dvcsio {

// Process id written in the header: e p -> e' p' gamma (DVCS and Bethe-Heitler),
// our own choice since the column is user-defined.
inline constexpr int kLundProcessId = 1;

// Writes LUND events one at a time: header (3 particles, target A = Z = 1,
// unpolarised target, the beam polarisation of the event, the beam type
// (PDG code of the run's electron or positron) and energy, a proton as the
// struck nucleon, kLundProcessId, event weight w_phi [nb]), then the
// scattered lepton, real photon and recoil proton (active, vertex on the beam
// axis at the event's place in the target cell, in cm), each with the mass of
// the generator's kinematics and E = sqrt(p^2 + m^2): the lepton massless, as
// the generator builds it.
// A radiative sample: the three lines are the observed particles, then come
// the ISR and the FSR photon that were made (active, PDG 22, the parent
// column the index of the line of their lepton), then those leptons as
// documentation lines (type 0, not propagated): the vertex beam lepton z1 k
// for the ISR photon, the Born lepton k^' for the FSR photon. The header
// counts every line; its beam energy stays the nominal one.
class LundEventWriter {
public:
  LundEventWriter(std::ostream& out, const SampleFigures& sample);
  // One event with its weight; `number` (in the sample) names it in a
  // message; the caller passes only the events the export holds. Throws
  // OutputError when the stream fails.
  // vz: the vertex on the beam axis [cm].
  void write(long long number, const EventRecord& event, const EventWeight& weight, double vz);

private:
  std::ostream& fOut;
  dvcsgen::BeamLepton fBeam;
  double fBeamEnergy;    // [GeV]
  double fTargetMass;    // [GeV]
  double fPolarization;  // beam polarisation of the weights
  // Header column 4: an unweighted sample's event target spin state, else the
  // target polarisation of w_phi (0 unpolarised).
  double fTargetPolarization;
  // Header column 5, the beam polarisation of the event: lambda P for an
  // unweighted sample's event of helicity state lambda (0 unpolarised), else
  // the polarisation P the weights assume (docs/formats.md, "The LUND file").
  bool fUnweighted;
  double beamPolarizationColumn(const EventRecord& event) const;
  bool fRadiative;       // a radiative sample: its photons and the electrons they came from
  dvcsgen::RunSettings fSettings;
  std::string fText;     // reused for every event
  // The particle lines of an event: type, particle, parent (LUND index, 0
  // for none); reused for every event.
  struct Line {
    int type;
    Particle particle;
    int parent;
  };
  std::vector<Line> fLines;
};

// The events of `which` of a sample in memory.
// Throws OutputError when the stream fails.
void writeLund(std::ostream& out, const std::vector<EventRecord>& events,
               const WeightedSample& sample, ExportedEvents which);

}  // namespace dvcsio
