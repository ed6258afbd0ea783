#pragma once
// What a run's settings ask of the cross-section model: its switches and the
// component the run samples. The generator and the tools build their models
// from this one mapping, so that both evaluate the same cross-section.

#include "RunSettings.h"
#include "TOstrel.h"

namespace dvcsgen {

// The lepton's charge in units of the positron's, as TOstrelOptions takes it.
inline int leptonCharge(BeamLepton b) { return b == BeamLepton::kPositron ? 1 : -1; }

// The model's switches of the settings, its CFF tables over the run's region.
TOstrelOptions modelOptions(const RunSettings& s);

// The component of the model's output that the run samples: Bethe-Heitler
// alone, or the total.
TOstrelComponent sampledComponent(const RunSettings& s);

}  // namespace dvcsgen
