#pragma once
// The sample as a HepMC3 Asciiv3 event record.

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "EventReader.h"
#include "RunSettings.h"
#include "Weights.h"

namespace HepMC3 {
class GenEvent;
class GenParticle;
class GenVertex;
class IntAttribute;
class WriterAscii;
}  // namespace HepMC3

namespace dvcsio {

// HepMC3 names of the event weights, in order: w_phi (with the azimuthal
// shape, the one to use) and w (flat azimuth) [pb].
inline constexpr const char* kWeightNamePhi = "w_phi";
inline constexpr const char* kWeightNameFlat = "w";

// Writes a HepMC3 listing one event at a time: the run information first,
// then one record per exported event, numbered by its place in the sample
// (its line in the event file, for a sample of one run): beam lepton (the
// run's electron or positron) and target proton (status 4) into one vertex on
// the beam axis (at the event's place in the target cell), scattered lepton,
// real photon and recoil proton out of it (status 1); the two weights in pb,
// and per weight the cross-section its values sum to over the events the
// export of the whole sample holds, in pb (the fiducial one by default, the
// whole-region sum with its warning for ExportedEvents::kAll).
class HepMC3EventWriter {
public:
  // Writes the header. Throws OutputError when the stream fails. `file`: the
  // run (from 0) of an output of one event file of the sample (--per-file),
  // whose own counts the run attributes give beside the sample's
  // cross-sections; none for an output of the whole sample.
  HepMC3EventWriter(std::ostream& out, const SampleFigures& sample, ExportedEvents which,
                    std::optional<std::size_t> file = std::nullopt);
  ~HepMC3EventWriter();
  HepMC3EventWriter(const HepMC3EventWriter&) = delete;
  HepMC3EventWriter& operator=(const HepMC3EventWriter&) = delete;

  // One event, numbered `number` in the sample; the caller passes only the
  // events the export holds. Throws OutputError.
  // vz: the vertex on the beam axis [cm], written in mm.
  void write(long long number, const EventRecord& event, const EventWeight& weight, double vz);
  // Ends the listing. Throws OutputError when the stream failed.
  void finish();

private:
  // The event of a radiative sample, with its radiative vertices and attributes.
  void writeRadiative(int number, const EventRecord& record, const EventWeight& weight);

  std::ostream& fOut;
  dvcsgen::BeamLepton fBeam;
  double fTargetMass;  // [GeV]
  std::unique_ptr<HepMC3::WriterAscii> fWriter;
  std::unique_ptr<HepMC3::GenEvent> fEvent;  // one record for every event
  std::array<std::shared_ptr<HepMC3::GenParticle>, 3> fFinal;
  std::shared_ptr<HepMC3::GenVertex> fVertex;
  std::shared_ptr<HepMC3::IntAttribute> fHelicity;  // an unweighted sample's beam helicity, else empty
  bool fRadiative;                  // a radiative sample: one record per event, with its radiative vertices
  dvcsgen::RunSettings fSettings;   // the sample's settings
  std::shared_ptr<HepMC3::IntAttribute> fTargetSpin;  // a polarised target's spin state, else empty
};

// The listing of a sample in memory: the events of `which`, each numbered by
// its line. Throws OutputError when the stream fails.
void writeHepMC3(std::ostream& out, const std::vector<EventRecord>& events,
                 const WeightedSample& sample, ExportedEvents which);

}  // namespace dvcsio
