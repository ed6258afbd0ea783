#pragma once
// The unweighted run: the majorant's pre-scan, then trials until the wanted
// number of events is accepted, each event following the model's
// cross-section at its own azimuth and beam helicity inside the fiducial
// region, with weight 1.

#include "RunSettings.h"
#include "runGenerator.h"

#include <iosfwd>

namespace dvcsgen {

// Runs the unweighted mode: opens (truncates) the event file, constructs the
// model, builds the majorant over the fiducial region from a pre-scan, then
// makes trials until eventsWanted are accepted: one 16-number line per event
// (EventFile::writeUnweightedLine) and the progress lines of runGenerator to
// `out`. `summary` holds the counts and summary.unweighted the figures of the
// mode, also when the run throws (as runGenerator does, or
// std::invalid_argument when no pre-scan point lies in the fiducial region).
void runUnweighted(const RunSettings& settings, std::ostream& out, RunSummary& summary);

}  // namespace dvcsgen
