#pragma once
// The unweighted run with radiative corrections: the majorant over the cube
// and the ISR draw u1 (radiativeMajorant) from a pre-scan, then trials until the
// wanted number of events is accepted, each event following the corrected
// cross-section at its own vertex, azimuth and beam helicity inside the
// fiducial region, with weight 1.

#include "RunSettings.h"
#include "runGenerator.h"

#include <iosfwd>

namespace dvcsgen {

// Runs the unweighted mode of settings.radiative as runUnweighted runs the
// Born one (its start, stops, errors and counts alike), with one 18-number
// line per event (EventFile::writeUnweightedRadiativeLine); summary.radiative
// holds the corrections' counts beside summary.unweighted.
RunEnd runUnweightedRadiative(const RunSettings& settings, EventFile& eventFile, std::ostream& out,
                              RunSummary& summary, const RunControl& control = {});

}  // namespace dvcsgen
