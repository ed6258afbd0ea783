#include "HepMC3Writer.h"

#include <array>
#include <limits>
#include <memory>
#include <string>

#include <HepMC3/Attribute.h>
#include <HepMC3/FourVector.h>
#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenRunInfo.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/Units.h>
#include <HepMC3/WriterAscii.h>

#include "Constants.h"
#include "Particles.h"
#include "WeightsReport.h"

namespace dvcsio {
namespace {

// HepMC status codes (HepMC 2.05 convention, kept in HepMC3).
constexpr int kStatusBeam = 4;  // incoming beam particle
constexpr int kStatusFinal = 1; // final-state particle

// Digits after the point of the momenta (%.*e): 11 significant digits keep
// the six-digit momenta of the event file exactly and the energies to 1e-11.
constexpr int kPrecision = 10;

HepMC3::GenParticlePtr makeParticle(const Particle& p, int status) {
  auto particle = std::make_shared<HepMC3::GenParticle>(
      HepMC3::FourVector(p.px, p.py, p.pz, p.e), p.pdg, status);
  // Without it the writer prints the mass from the four-momentum, which
  // rounding can make slightly negative for the massless particles.
  particle->set_generated_mass(p.mass);
  return particle;
}

std::shared_ptr<HepMC3::GenRunInfo> makeRunInfo(const SampleFigures& sample) {
  auto run = std::make_shared<HepMC3::GenRunInfo>();
  run->tools().push_back(HepMC3::GenRunInfo::ToolInfo{
      "dvcstool", DVCSTOOL_VERSION,
      "weights and export of a dvcsgen sample of e p -> e' p' gamma at 5.75 GeV"});
  run->set_weight_names({kWeightNamePhi, kWeightNameFlat});
  const auto text = [](const std::string& s) { return std::make_shared<HepMC3::StringAttribute>(s); };
  run->add_attribute("weight_w_phi",
                     text("pb; volume*max(20,sigma_avg)/N_trials*sigma(phi)/sigma_avg, "
                          "with the azimuthal shape: use for anything that depends on the azimuth"));
  run->add_attribute("weight_w", text("pb; volume*max(20,sigma_avg)/N_trials, flat azimuth"));
  run->add_attribute("cross_section_region",
                     text("fiducial: real photon at least " +
                          formatNumber(sample.options.minPhotonAngleDeg) + " deg from the beam"));
  run->add_attribute("beam_polarization", text(formatNumber(sample.options.beamPolarization)));
  run->add_attribute("sigma_whole_region_pb",
                     text(formatNumber(sample.whole.value * kPbPerNb) + " " +
                          formatNumber(sample.whole.error * kPbPerNb) +
                          " (not a physical total: contains the collinear Bethe-Heitler peak)"));
  return run;
}

}  // namespace

HepMC3EventWriter::HepMC3EventWriter(std::ostream& out, const SampleFigures& sample)
    : fOut(out), fTargetMass(sample.run.targetMass) {
  const auto run = makeRunInfo(sample);
  // Writing to a stream: destroying the writer ends the listing; an explicit
  // close() as well would end it twice.
  fWriter = std::make_unique<HepMC3::WriterAscii>(out, run);
  fWriter->set_precision(kPrecision);
  if (fWriter->failed()) throw OutputError("cannot write the HepMC3 header");
  // One event record serves every event: only its number, the final-state
  // momenta and the weights change, which spares the allocations of a new
  // record per event (a fifth of the writing time).
  fEvent = std::make_unique<HepMC3::GenEvent>(run, HepMC3::Units::GEV, HepMC3::Units::MM);
  auto vertex = std::make_shared<HepMC3::GenVertex>();
  for (const Particle& p : initialParticles(sample.run.beamEnergy, sample.run.targetMass)) {
    vertex->add_particle_in(makeParticle(p, kStatusBeam));
  }
  const auto atRest = finalParticles(EventRecord{}, sample.run.targetMass);
  for (std::size_t k = 0; k < fFinal.size(); ++k) {
    fFinal[k] = makeParticle(atRest[k], kStatusFinal);
    vertex->add_particle_out(fFinal[k]);
  }
  fEvent->add_vertex(vertex);
  // Attached before it is filled: filling sizes it to the event's weights.
  auto crossSection = std::make_shared<HepMC3::GenCrossSection>();
  fEvent->set_cross_section(crossSection);
  crossSection->set_cross_section(sample.fiducial.value * kPbPerNb, sample.fiducial.error * kPbPerNb,
                                  static_cast<long>(sample.events), static_cast<long>(sample.run.trials));
}

HepMC3EventWriter::~HepMC3EventWriter() = default;

void HepMC3EventWriter::write(long long number, const EventRecord& record, const EventWeight& weight) {
  if (number > std::numeric_limits<int>::max()) {
    throw OutputError("event " + std::to_string(number) + ": beyond HepMC3's event numbers (int); "
                      "write one output per event file");
  }
  fEvent->set_event_number(static_cast<int>(number));
  const auto particles = finalParticles(record, fTargetMass);
  for (std::size_t k = 0; k < fFinal.size(); ++k) {
    const Particle& p = particles[k];
    fFinal[k]->set_momentum(HepMC3::FourVector(p.px, p.py, p.pz, p.e));
  }
  fEvent->weights()[0] = weight.wPhi * kPbPerNb;
  fEvent->weights()[1] = weight.w * kPbPerNb;
  fWriter->write_event(*fEvent);
  if (fWriter->failed()) throw OutputError("write failed at event " + std::to_string(number));
}

void HepMC3EventWriter::finish() {
  fWriter.reset();
  if (!fOut) throw OutputError("write failed at the end of the event listing");
}

void writeHepMC3(std::ostream& out, const std::vector<EventRecord>& events,
                 const WeightedSample& sample) {
  HepMC3EventWriter writer(out, sample);
  for (std::size_t i = 0; i < events.size(); ++i) {
    writer.write(static_cast<long long>(i + 1), events[i], sample.weights[i]);
  }
  writer.finish();
}

}  // namespace dvcsio
