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
constexpr int kTargetPolarization = 0; // unpolarised target
// LUND particle-line values.
constexpr int kLifetime = 0;   // lifetime [ns]
constexpr int kActive = 1;     // type: propagated by Geant4
constexpr int kNoRelative = 0; // parent and first daughter: none

// Header column 5: an unweighted sample's event helicity state, else the
// polarisation the weights assume.
double beamPolarization(const EventRecord& event, const WeightedSample& sample) {
  return sample.run.unweighted ? event.helicity : sample.options.beamPolarization;
}

}  // namespace

void writeLund(std::ostream& out, const std::vector<EventRecord>& events,
               const WeightedSample& sample, ExportedEvents which) {
  std::string text;
  const auto add = [&text](double value) {
    appendNumber(text, value);
    text += ' ';
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!isExported(sample, i, which)) continue;
    const auto particles = finalParticles(events[i], sample.run.targetMass);
    text.clear();
    for (double v : {static_cast<double>(particles.size()), double{kTargetA}, double{kTargetZ},
                     double{kTargetPolarization}, beamPolarization(events[i], sample),
                     double{kPdgElectron}, sample.run.beamEnergy, double{kPdgProton}, double{kLundProcessId}}) {
      add(v);
    }
    appendNumber(text, sample.weights[i].wPhi);
    text += '\n';
    int index = 0;
    for (const Particle& p : particles) {
      for (double v : {double(++index), double{kLifetime}, double{kActive}, double(p.pdg),
                       double{kNoRelative}, double{kNoRelative}, p.px, p.py, p.pz, p.e, p.mass}) {
        add(v);
      }
      // Vertex at the origin [cm].
      text += "0 0 0\n";
    }
    out << text;
    if (!out) throw OutputError("write failed at event " + std::to_string(i + 1));
  }
}

}  // namespace dvcsio
