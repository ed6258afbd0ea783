#include "HepMC3Writer.h"

#include <array>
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

std::shared_ptr<HepMC3::GenRunInfo> makeRunInfo(const WeightedSample& sample) {
  auto run = std::make_shared<HepMC3::GenRunInfo>();
  run->tools().push_back(HepMC3::GenRunInfo::ToolInfo{
      "dvcstool", DVCSTOOL_VERSION,
      "weights and export of a dvcsgen sample of e p -> e' p' gamma at 5.75 GeV"});
  run->set_weight_names({kWeightNamePhi, kWeightNameFlat});
  const auto text = [](const std::string& s) { return std::make_shared<HepMC3::StringAttribute>(s); };
  if (sample.run.unweighted) {
    const std::string common = "pb; unweighted sample: majorant_integral/N_trials times the event's weight factor "
                               "(1, or sigma/bound for an event above its bound); they add up to the sample's "
                               "cross-section";
    run->add_attribute("weight_w_phi", text(common));
    run->add_attribute("weight_w", text(common + "; the same as w_phi"));
    run->add_attribute("beam_helicity",
                       text("event attribute: the beam helicity state, +1 or -1 of a beam of polarisation " +
                            formatNumber(sample.run.beamPolarization.value_or(0.0)) + ", 0 unpolarised"));
  } else {
    run->add_attribute("weight_w_phi",
                       text("pb; volume*max(20,sigma_avg)/N_trials*sigma(phi)/sigma_avg, "
                            "with the azimuthal shape: use for anything that depends on the azimuth"));
    run->add_attribute("weight_w", text("pb; volume*max(20,sigma_avg)/N_trials, flat azimuth"));
  }
  run->add_attribute("cross_section_region",
                     text("fiducial: real photon at least " +
                          formatNumber(sample.options.minPhotonAngleDeg) + " deg from the beam"));
  run->add_attribute("beam_polarization", text(formatNumber(sample.options.beamPolarization)));
  if (!sample.run.unweighted)
    run->add_attribute("sigma_whole_region_pb",
                     text(formatNumber(sample.whole.value * kPbPerNb) + " " +
                          formatNumber(sample.whole.error * kPbPerNb) +
                          " (not a physical total: contains the collinear Bethe-Heitler peak)"));
  return run;
}

}  // namespace

void writeHepMC3(std::ostream& out, const std::vector<EventRecord>& events,
                 const WeightedSample& sample) {
  const auto run = makeRunInfo(sample);
  const double xs = sample.fiducial.value * kPbPerNb;
  const double xsError = sample.fiducial.error * kPbPerNb;
  const long accepted = static_cast<long>(events.size());
  {
    // Writing to a stream: the destructor ends the listing; an explicit
    // close() as well would end it twice.
    HepMC3::WriterAscii writer(out, run);
    writer.set_precision(kPrecision);
    if (writer.failed()) throw OutputError("cannot write the HepMC3 header");
    // One event record serves every event: only its number, the final-state
    // momenta and the weights change, which spares the allocations of a new
    // record per event (a fifth of the writing time).
    HepMC3::GenEvent event(run, HepMC3::Units::GEV, HepMC3::Units::MM);
    auto vertex = std::make_shared<HepMC3::GenVertex>();
    for (const Particle& p : initialParticles(sample.run.beamEnergy, sample.run.targetMass)) vertex->add_particle_in(makeParticle(p, kStatusBeam));
    std::array<HepMC3::GenParticlePtr, 3> final;
    const auto atRest = finalParticles(EventRecord{}, sample.run.targetMass);
    for (std::size_t k = 0; k < final.size(); ++k) {
      final[k] = makeParticle(atRest[k], kStatusFinal);
      vertex->add_particle_out(final[k]);
    }
    event.add_vertex(vertex);
    // Attached before it is filled: filling sizes it to the event's weights.
    auto crossSection = std::make_shared<HepMC3::GenCrossSection>();
    event.set_cross_section(crossSection);
    crossSection->set_cross_section(xs, xsError, accepted, sample.run.trials);
    // The helicity state of an unweighted event, one attribute object set per event.
    std::shared_ptr<HepMC3::IntAttribute> helicity;
    if (sample.run.unweighted) {
      helicity = std::make_shared<HepMC3::IntAttribute>(0);
      event.add_attribute("beam_helicity", helicity);
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      event.set_event_number(static_cast<int>(i + 1));
      const auto particles = finalParticles(events[i], sample.run.targetMass);
      for (std::size_t k = 0; k < final.size(); ++k) {
        const Particle& p = particles[k];
        final[k]->set_momentum(HepMC3::FourVector(p.px, p.py, p.pz, p.e));
      }
      event.weights()[0] = sample.weights[i].wPhi * kPbPerNb;
      event.weights()[1] = sample.weights[i].w * kPbPerNb;
      if (helicity) helicity->set_value(static_cast<int>(events[i].helicity));
      writer.write_event(event);
      if (writer.failed()) throw OutputError("write failed at event " + std::to_string(i + 1));
    }
  }
  if (!out) throw OutputError("write failed at the end of the event listing");
}

}  // namespace dvcsio
