#pragma once
// The sample as a HepMC3 Asciiv3 event record.

#include <ostream>
#include <vector>

#include "EventReader.h"
#include "Weights.h"

namespace dvcsio {

// HepMC3 names of the event weights, in order: w_phi (with the azimuthal
// shape, the one to use) and w (flat azimuth) [pb].
inline constexpr const char* kWeightNamePhi = "w_phi";
inline constexpr const char* kWeightNameFlat = "w";

// Writes run information and one record per exported event, numbered by its
// line in the event file: beam electron and target proton (status 4) into one
// vertex at the origin, scattered electron, real photon and recoil proton out
// of it (status 1); the two weights in pb, and per weight the cross-section
// its values sum to over the written events, in pb (the fiducial one by
// default, the whole-region sum with its warning for ExportedEvents::kAll).
// Throws OutputError when the stream fails.
void writeHepMC3(std::ostream& out, const std::vector<EventRecord>& events,
                 const WeightedSample& sample, ExportedEvents which);

}  // namespace dvcsio
