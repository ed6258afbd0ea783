#include "HepMC3Writer.h"

#include <array>
#include <charconv>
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
constexpr int kStatusIntermediate = 3; // documentation: an electron between two vertices

// Digits after the point of the momenta (%.*e): 11 significant digits keep
// the six-digit momenta of the event file exactly and the energies to 1e-11.
constexpr int kPrecision = 10;

// Significant digits of the cross-sections: enough to give back the double.
constexpr int kCrossSectionDigits = 17;

// The cross-section attribute with one value and error per weight. HepMC3
// 3.1.2 writes the first weight's pair again for every other weight; this
// writes each weight's own pair, in the layout its reader takes:
// "xs0 err0 accepted attempted xs1 err1 ...".
class PerWeightCrossSection : public HepMC3::GenCrossSection {
public:
  bool to_string(std::string& att) const override {
    att.clear();
    const auto add = [&att](double v) {
      char buffer[32];
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific,
                                   kCrossSectionDigits - 1);
      att.append(buffer, r.ptr);
    };
    add(xsec(0));
    att += ' ';
    add(xsec_err(0));
    att += ' ' + std::to_string(get_accepted_events()) + ' ' + std::to_string(get_attempted_events());
    for (int i = 1; i < static_cast<int>(fWeights); ++i) {
      att += ' ';
      add(xsec(i));
      att += ' ';
      add(xsec_err(i));
    }
    return true;
  }
  // The number of weights of the event it belongs to.
  void set_weight_count(std::size_t n) { fWeights = n; }

private:
  std::size_t fWeights = 1;
};

HepMC3::GenParticlePtr makeParticle(const Particle& p, int status) {
  auto particle = std::make_shared<HepMC3::GenParticle>(
      HepMC3::FourVector(p.px, p.py, p.pz, p.e), p.pdg, status);
  // Without it the writer prints the mass from the four-momentum, which
  // rounding can make slightly negative for the massless particles.
  particle->set_generated_mass(p.mass);
  return particle;
}

// The run attributes of an output that holds the events of one run of the
// sample only: that file's own counts, while GenCrossSection (cross-sections,
// accepted and attempted events) stays the whole sample's, which the weights
// are normalised to.
void addFileAttributes(HepMC3::GenRunInfo& info, const SampleFigures& sample, ExportedEvents which,
                       std::size_t file) {
  const auto text = [](const std::string& s) { return std::make_shared<HepMC3::StringAttribute>(s); };
  long long first = 1;
  for (std::size_t k = 0; k < file; ++k) first += sample.runs[k].events;
  const SampleRun& run = sample.runs[file];
  const long long exported = which == ExportedEvents::kAll ? run.events : run.fiducialEvents;
  const ExportTotals totals = exportTotals(sample, which);
  info.add_attribute("file_event_file", text(run.eventFile));
  info.add_attribute("file_events", std::make_shared<HepMC3::LongAttribute>(exported));
  info.add_attribute("file_trials", std::make_shared<HepMC3::LongAttribute>(run.run.counts.trialCount));
  info.add_attribute("file_event_numbers", text(std::to_string(first) + "-" + std::to_string(first + run.events - 1)));
  info.add_attribute(
      "file_scope",
      text("this file holds " + std::to_string(exported) + " of the sample's " + std::to_string(totals.events) +
           " exported events (numbers file_event_numbers of " + std::to_string(sample.events) + "), from " +
           std::to_string(run.run.counts.trialCount) + " of its " + std::to_string(sample.run.counts.trialCount) +
           " trials; GenCrossSection, its accepted and attempted events, is that of the whole sample of " +
           std::to_string(sample.runs.size()) +
           " files, whose trials the weights count: the weights of all the files add up to it"));
}

std::shared_ptr<HepMC3::GenRunInfo> makeRunInfo(const SampleFigures& sample, ExportedEvents which) {
  auto run = std::make_shared<HepMC3::GenRunInfo>();
  run->tools().push_back(HepMC3::GenRunInfo::ToolInfo{
      "dvcstool", DVCSTOOL_VERSION,
      "weights and export of a dvcsgen sample of e p -> e' p' gamma, " +
          std::string(dvcsgen::name(sample.run.settings.beam)) + " beam at " +
          formatNumber(sample.run.settings.beamEnergy) + " GeV"});
  run->set_weight_names({kWeightNamePhi, kWeightNameFlat});
  const auto text = [](const std::string& s) { return std::make_shared<HepMC3::StringAttribute>(s); };
  if (sample.run.settings.unweighted) {
    const std::string common = "pb; unweighted sample: majorant_integral of the event's run/N_trials of the sample "
                               "(summed over its runs) times the event's weight factor (1, or sigma/bound for an "
                               "event above its bound); they add up to the sample's cross-section";
    run->add_attribute("weight_w_phi", text(common));
    run->add_attribute("weight_w", text(common + "; the same as w_phi"));
    run->add_attribute("beam_helicity",
                       text("event attribute: the beam helicity state, +1 or -1 of a beam of polarisation " +
                            formatNumber(sample.run.settings.beamPolarization.value_or(0.0)) + ", 0 unpolarised"));
  } else {
    // The run's own ceiling: max(ceiling, sigma_avg) is the weight's factor.
    // A radiative run: its own ceiling, and sigma the Born at the vertex
    // energy times the weight factors.
    const bool radiative = sample.run.settings.radiative && sample.run.counts.radiative;
    const std::string flat =
        "pb; volume*max(" +
        formatNumber(radiative ? sample.run.counts.radiative->ceiling : sample.run.settings.sigmaCeiling) +
        ",sigma_avg)/N_trials" +
        (radiative ? " with sigma = sigma_Born(E^ = z1 E, vacuum polarisation) w1 w3 k_factor (event attributes)" : "");
    run->add_attribute("weight_w_phi", text(flat + "*sigma(phi)/sigma_avg, with the azimuthal shape: use for "
                                                   "anything that depends on the azimuth"));
    run->add_attribute("weight_w", text(flat + ", flat azimuth"));
  }
  const std::string fiducial = "real photon at least " +
                               formatNumber(sample.options.minPhotonAngleDeg) + " deg from the beam";
  if (which == ExportedEvents::kAll) {
    run->add_attribute("events", text("all, inside and outside the fiducial region (" + fiducial + ")"));
    run->add_attribute("cross_section_region",
                       text(std::string("whole sampled region, sum of all weights ") + kNotPhysicalWarning));
  } else {
    run->add_attribute("events", text("only those inside the fiducial region: " + fiducial));
    run->add_attribute("cross_section_region", text("fiducial: " + fiducial));
  }
  run->add_attribute("beam_polarization", text(formatNumber(sample.options.beamPolarization)));
  const dvcsgen::RunSettings& settings = sample.run.settings;
  if (settings.targetPolarization) {
    run->add_attribute("target_polarization", text(formatNumber(*settings.targetPolarization)));
    run->add_attribute(
        "target_spin_direction",
        text(settings.targetDirection == dvcsgen::TargetDirection::kLongitudinal
                 ? std::string("longitudinal, along +z (beam)")
                 : "transverse, laboratory azimuth " + formatNumber(settings.targetAzimuthDeg) + " deg"));
    if (settings.unweighted)
      run->add_attribute("target_spin", text("event attribute: the target spin state, +1 or -1: the spin is +-" +
                                             formatNumber(*settings.targetPolarization) +
                                             " along target_spin_direction"));
    else
      run->add_attribute("target_spin", text("weighted sample: w_phi is that of target spin state +1 (spin +" +
                                             formatNumber(*settings.targetPolarization) +
                                             " along target_spin_direction); the weights file also gives -1"));
  }
  if (!sample.run.settings.unweighted)
    run->add_attribute("sigma_whole_region_pb",
                     text(formatNumber(sample.whole.value * kPbPerNb) + " " +
                          formatNumber(sample.whole.error * kPbPerNb) +
                          " " + kNotPhysicalWarning));
  return run;
}

}  // namespace

HepMC3EventWriter::HepMC3EventWriter(std::ostream& out, const SampleFigures& sample, ExportedEvents which,
                                     std::optional<std::size_t> file)
    : fOut(out), fBeam(sample.run.settings.beam), fTargetMass(sample.run.settings.targetMass),
      fRadiative(sample.run.settings.radiative), fSettings(sample.run.settings) {
  const auto run = makeRunInfo(sample, which);
  if (file) addFileAttributes(*run, sample, which, *file);
  const ExportTotals totals = exportTotals(sample, which);
  // Writing to a stream: destroying the writer ends the listing; an explicit
  // close() as well would end it twice.
  fWriter = std::make_unique<HepMC3::WriterAscii>(out, run);
  fWriter->set_precision(kPrecision);
  if (fWriter->failed()) throw OutputError("cannot write the HepMC3 header");
  // One event record serves every event: only its number, the final-state
  // momenta and the weights change, which spares the allocations of a new
  // record per event (a fifth of the writing time).
  fEvent = std::make_unique<HepMC3::GenEvent>(run, HepMC3::Units::GEV, HepMC3::Units::MM);
  auto vertex = fVertex = std::make_shared<HepMC3::GenVertex>();
  for (const Particle& p : initialParticles(sample.run.settings.beam, sample.run.settings.beamEnergy,
                                                  sample.run.settings.targetMass)) {
    vertex->add_particle_in(makeParticle(p, kStatusBeam));
  }
  const auto atRest = finalParticles(EventRecord{}, fBeam, sample.run.settings.targetMass);
  for (std::size_t k = 0; k < fFinal.size(); ++k) {
    fFinal[k] = makeParticle(atRest[k], kStatusFinal);
    vertex->add_particle_out(fFinal[k]);
  }
  fEvent->add_vertex(vertex);
  // Attached before it is filled: filling sizes it to the event's weights.
  auto crossSection = std::make_shared<PerWeightCrossSection>();
  fEvent->set_cross_section(crossSection);
  crossSection->set_cross_section(totals.wPhi.value * kPbPerNb, totals.wPhi.error * kPbPerNb,
                                  static_cast<long>(totals.events), static_cast<long>(sample.run.counts.trialCount));
  crossSection->set_xsec(kWeightNameFlat, totals.w.value * kPbPerNb);
  crossSection->set_xsec_err(kWeightNameFlat, totals.w.error * kPbPerNb);
  crossSection->set_weight_count(fEvent->weights().size());
  // The helicity state of an unweighted event, one attribute object set per event.
  if (sample.run.settings.unweighted) {
    fHelicity = std::make_shared<HepMC3::IntAttribute>(0);
    fEvent->add_attribute("beam_helicity", fHelicity);
  }
  if (sample.run.settings.unweighted && sample.run.settings.targetPolarization) {
    fTargetSpin = std::make_shared<HepMC3::IntAttribute>(0);
    fEvent->add_attribute("target_spin", fTargetSpin);
  }
}

HepMC3EventWriter::~HepMC3EventWriter() = default;

void HepMC3EventWriter::write(long long number, const EventRecord& record, const EventWeight& weight, double vz) {
  if (number > std::numeric_limits<int>::max()) {
    throw OutputError("event " + std::to_string(number) + ": beyond HepMC3's event numbers (int); "
                      "write one output per event file");
  }
  if (fRadiative) {
    writeRadiative(static_cast<int>(number), record, weight);
    return;
  }
  fEvent->set_event_number(static_cast<int>(number));
  const auto particles = finalParticles(record, fBeam, fTargetMass);
  for (std::size_t k = 0; k < fFinal.size(); ++k) {
    const Particle& p = particles[k];
    fFinal[k]->set_momentum(HepMC3::FourVector(p.px, p.py, p.pz, p.e));
  }
  // HepMC3 leaves a vertex at the origin out of the listing: one not set stays so.
  if (vz != 0.0 || !fVertex->position().is_zero()) fVertex->set_position(HepMC3::FourVector(0, 0, vz * kMmPerCm, 0));
  fEvent->weights()[0] = weight.wPhi * kPbPerNb;
  fEvent->weights()[1] = weight.w * kPbPerNb;
  if (fHelicity) fHelicity->set_value(static_cast<int>(record.helicity));
  if (fTargetSpin) fTargetSpin->set_value(static_cast<int>(record.targetSpin));
  fWriter->write_event(*fEvent);
  if (fWriter->failed()) throw OutputError("write failed at event " + std::to_string(number));
}

void HepMC3EventWriter::writeRadiative(int number, const EventRecord& record, const EventWeight& weight) {
  // A record of its own: the vertices depend on the photons the event has.
  // [e] -> gamma_ISR + e~ (status 3); [e~ or e, p] -> e^' (status 3, with
  // FSR) or e', gamma, p'; [e^'] -> e' + gamma_FSR. Four-momentum balances
  // at each, as the generator built them.
  HepMC3::GenEvent event(fEvent->run_info(), HepMC3::Units::GEV, HepMC3::Units::MM);
  event.set_event_number(number);
  const RadiativeVertex v = radiativeVertex(record, fSettings);
  const auto initial = initialParticles(fBeam, fSettings.beamEnergy, fSettings.targetMass);
  auto beam = makeParticle(initial[0], kStatusBeam);
  auto target = makeParticle(initial[1], kStatusBeam);
  HepMC3::GenParticlePtr incoming = beam;
  if (v.isrPhoton) {
    auto isr = std::make_shared<HepMC3::GenVertex>();
    isr->add_particle_in(beam);
    isr->add_particle_out(makeParticle(v.isr, kStatusFinal));
    incoming = makeParticle(v.vertexBeam, kStatusIntermediate);
    isr->add_particle_out(incoming);
    event.add_vertex(isr);
  }
  const auto final = finalParticles(record, fBeam, fTargetMass);
  auto hard = std::make_shared<HepMC3::GenVertex>();
  hard->add_particle_in(incoming);
  hard->add_particle_in(target);
  if (v.fsrPhoton) {
    auto bornElectron = makeParticle(v.vertexElectron, kStatusIntermediate);
    hard->add_particle_out(bornElectron);
    auto fsr = std::make_shared<HepMC3::GenVertex>();
    fsr->add_particle_in(bornElectron);
    fsr->add_particle_out(makeParticle(final[0], kStatusFinal));
    fsr->add_particle_out(makeParticle(v.fsr, kStatusFinal));
    hard->add_particle_out(makeParticle(final[1], kStatusFinal));
    hard->add_particle_out(makeParticle(final[2], kStatusFinal));
    event.add_vertex(hard);
    event.add_vertex(fsr);
  } else {
    for (const Particle& p : final) hard->add_particle_out(makeParticle(p, kStatusFinal));
    event.add_vertex(hard);
  }
  event.set_cross_section(fEvent->cross_section());
  event.weights() = {weight.wPhi * kPbPerNb, weight.w * kPbPerNb};
  const auto number_ = [](double x) { return std::make_shared<HepMC3::DoubleAttribute>(x); };
  event.add_attribute("one_minus_z1", number_(record.oneMinusZ1));
  event.add_attribute("one_minus_z3", number_(record.oneMinusZ3));
  event.add_attribute("vertex_beam_energy_gev", number_(v.beamEnergy));
  event.add_attribute("w1", number_(v.w1));
  event.add_attribute("w3", number_(v.w3));
  event.add_attribute("k_factor", number_(v.kFactor));
  if (fSettings.unweighted)
    event.add_attribute("beam_helicity", std::make_shared<HepMC3::IntAttribute>(static_cast<int>(record.helicity)));
  fWriter->write_event(event);
  if (fWriter->failed()) throw OutputError("write failed at event " + std::to_string(number));
}

void HepMC3EventWriter::finish() {
  fWriter.reset();
  if (!fOut) throw OutputError("write failed at the end of the event listing");
}

void writeHepMC3(std::ostream& out, const std::vector<EventRecord>& events,
                 const WeightedSample& sample, ExportedEvents which) {
  HepMC3EventWriter writer(out, sample, which);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (isExported(sample.weights[i], which)) {
      const auto line = static_cast<long long>(i + 1);
      writer.write(line, events[i], sample.weights[i], vertexZ(sample.run.settings, line));
    }
  }
  writer.finish();
}

}  // namespace dvcsio
