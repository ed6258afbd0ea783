#include "LundWriter.h"

#include <string>

#include "Constants.h"
#include "Particles.h"
#include "WeightsReport.h"

namespace dvcsio {
namespace {

// LUND header values of this process (GEMC documentation).
constexpr int kTargetA = 1;            // target mass number
constexpr int kTargetZ = 1;            // target atomic number
constexpr int kTargetPolarization = 0; // unpolarised target (an unweighted sample: the event's target spin state)
// LUND particle-line values.
constexpr int kLifetime = 0;   // lifetime [ns]
constexpr int kActive = 1;     // type: propagated by Geant4
constexpr int kDocumentation = 0;  // type: a documentation line, not propagated
constexpr int kNoRelative = 0; // parent and first daughter: none

}  // namespace

LundEventWriter::LundEventWriter(std::ostream& out, const SampleFigures& sample)
    : fOut(out), fBeam(sample.run.settings.beam), fBeamEnergy(sample.run.settings.beamEnergy),
      fTargetMass(sample.run.settings.targetMass),
      fPolarization(sample.options.beamPolarization),
      fTargetPolarization(sample.run.settings.targetPolarization.value_or(double{kTargetPolarization})),
      fUnweighted(sample.run.settings.unweighted), fRadiative(sample.run.settings.radiative),
      fSettings(sample.run.settings) {}

double LundEventWriter::beamPolarizationColumn(const EventRecord& event) const {
  // The polarisation of the event's beam, lambda P: the model of an
  // unweighted event is sigma(phi, lambda P); a weighted event's w_phi is
  // that of the state +1.
  return fUnweighted ? event.helicity * fPolarization : fPolarization;
}

void LundEventWriter::write(long long number, const EventRecord& event, const EventWeight& weight, double vz) {
  const auto born = finalParticles(event, fBeam, fTargetMass);
  std::vector<Line>& lines = fLines;
  lines.clear();
  for (const Particle& p : born) lines.push_back({kActive, p, kNoRelative});
  if (fRadiative) {
    // The photons after the Born's three lines, then the leptons they came
    // from as documentation lines, each photon's parent its lepton's line.
    const RadiativeVertex v = radiativeVertex(event, fSettings);
    const int photons = int{v.isrPhoton} + int{v.fsrPhoton};
    int documentation = static_cast<int>(born.size()) + photons;
    if (v.isrPhoton) lines.push_back({kActive, v.isr, ++documentation});
    if (v.fsrPhoton) lines.push_back({kActive, v.fsr, ++documentation});
    if (v.isrPhoton) lines.push_back({kDocumentation, v.vertexBeam, kNoRelative});
    if (v.fsrPhoton) lines.push_back({kDocumentation, v.vertexElectron, kNoRelative});
  }
  fText.clear();
  const auto add = [this](double value) {
    appendNumber(fText, value);
    fText += ' ';
  };
  for (double v : {static_cast<double>(lines.size()), double{kTargetA}, double{kTargetZ},
                   fUnweighted ? event.targetSpin : fTargetPolarization,
                   beamPolarizationColumn(event), double(leptonPdg(fBeam)), fBeamEnergy,
                   double{kPdgProton}, double{kLundProcessId}}) {
    add(v);
  }
  appendNumber(fText, weight.wPhi);
  fText += '\n';
  int index = 0;
  for (const Line& line : lines) {
    const Particle& p = line.particle;
    for (double v : {double(++index), double{kLifetime}, double(line.type), double(p.pdg),
                     double(line.parent), double{kNoRelative}, p.px, p.py, p.pz, p.e, p.mass}) {
      add(v);
    }
    // Vertex on the beam axis [cm].
    fText += "0 0 ";
    appendNumber(fText, vz);
    fText += '\n';
  }
  fOut << fText;
  if (!fOut) throw OutputError("write failed at event " + std::to_string(number));
}

void writeLund(std::ostream& out, const std::vector<EventRecord>& events,
               const WeightedSample& sample, ExportedEvents which) {
  LundEventWriter writer(out, sample);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (isExported(sample.weights[i], which)) {
      const auto line = static_cast<long long>(i + 1);
      writer.write(line, events[i], sample.weights[i], vertexZ(sample.run.settings, line));
    }
  }
}

}  // namespace dvcsio
