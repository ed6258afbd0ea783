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
constexpr int kNoRelative = 0; // parent and first daughter: none

}  // namespace

LundEventWriter::LundEventWriter(std::ostream& out, const SampleFigures& sample)
    : fOut(out), fBeam(sample.run.settings.beam), fBeamEnergy(sample.run.settings.beamEnergy),
      fTargetMass(sample.run.settings.targetMass),
      fPolarization(sample.options.beamPolarization),
      fTargetPolarization(sample.run.settings.targetPolarization.value_or(double{kTargetPolarization})),
      fUnweighted(sample.run.settings.unweighted) {}

void LundEventWriter::write(long long number, const EventRecord& event, const EventWeight& weight) {
  const auto particles = finalParticles(event, fBeam, fTargetMass);
  fText.clear();
  const auto add = [this](double value) {
    appendNumber(fText, value);
    fText += ' ';
  };
  for (double v : {static_cast<double>(particles.size()), double{kTargetA}, double{kTargetZ},
                   fUnweighted ? event.targetSpin : fTargetPolarization,
                   fUnweighted ? event.helicity : fPolarization, double(leptonPdg(fBeam)), fBeamEnergy,
                   double{kPdgProton}, double{kLundProcessId}}) {
    add(v);
  }
  appendNumber(fText, weight.wPhi);
  fText += '\n';
  int index = 0;
  for (const Particle& p : particles) {
    for (double v : {double(++index), double{kLifetime}, double{kActive}, double(p.pdg),
                     double{kNoRelative}, double{kNoRelative}, p.px, p.py, p.pz, p.e, p.mass}) {
      add(v);
    }
    // Vertex at the origin [cm].
    fText += "0 0 0\n";
  }
  fOut << fText;
  if (!fOut) throw OutputError("write failed at event " + std::to_string(number));
}

void writeLund(std::ostream& out, const std::vector<EventRecord>& events,
               const WeightedSample& sample, ExportedEvents which) {
  LundEventWriter writer(out, sample);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (isExported(sample.weights[i], which)) {
      writer.write(static_cast<long long>(i + 1), events[i], sample.weights[i]);
    }
  }
}

}  // namespace dvcsio
