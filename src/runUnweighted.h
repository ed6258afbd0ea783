#pragma once
// The unweighted run: the majorant's pre-scan, then trials until the wanted
// number of events is accepted, each event following the model's
// cross-section at its own azimuth and beam helicity inside the fiducial
// region, with weight 1.

#include "RunSettings.h"
#include "runGenerator.h"

#include <iosfwd>

namespace dvcsgen {

// Runs the unweighted mode: constructs the model, builds the majorant over
// the fiducial region from a pre-scan, then (the run's start: control.start,
// and the event file emptied) makes trials until eventsWanted are accepted: one 16-number line per event
// (EventFile::writeUnweightedLine) and the progress lines of runGenerator to
// `out`. `summary` holds the counts and summary.unweighted the figures of the
// mode, also when the run throws (as runGenerator does, or
// std::invalid_argument, before the start, when no pre-scan point lies in the
// fiducial region). A stop (control.stop) ends it as runGenerator's does; one
// before the start returns kInterrupted with no trial made.
// Processors this process may run on: the pre-scan's threads.
unsigned usableProcessors();

RunEnd runUnweighted(const RunSettings& settings, EventFile& eventFile, std::ostream& out, RunSummary& summary,
                     const RunControl& control = {});

}  // namespace dvcsgen
