#pragma once
// The unweighted run: the majorant's pre-scan, then trials until the wanted
// number of events is accepted, each event following the model's
// cross-section at its own azimuth and beam helicity inside the fiducial
// region, with weight 1.

#include "MajorantFile.h"
#include "ModelAtAzimuth.h"
#include "Processors.h"
#include "RunSettings.h"
#include "runGenerator.h"

#include <iosfwd>

namespace dvcsgen {

// The majorant of the settings over the fiducial region, from the
// pre-scan of settings.majorantCells cells on every processor this process
// may run on (the result does not depend on their number: each cell's
// points come from its own stream of scanSeed), with its key. `model` serves
// one of the threads and is free again after. Throws std::invalid_argument
// when no point of the pre-scan lies in the fiducial region.
StoredMajorant preScan(const RunSettings& settings, ModelAtAzimuth& model);

// Sets result.crossSection and its error [nb] from the majorant's integral
// and the sums of the weight factors over `trials` trials (nothing for fewer
// than 2): each trial contributes majorantIntegral x its weight factor if
// accepted and 0 otherwise; the mean over the trials is the cross-section,
// its error that of a mean from the sample variance of the contributions.
void estimateCrossSection(UnweightedResult& result, std::int64_t trials);

// The majorant's figures in result: its scan points, cells, integral, scan
// estimate and the checksum of its table.
void describeMajorant(UnweightedResult& result, const Majorant& majorant);

// The weight factor of an accepted trial of value f under its cell's bound:
// 1, or f / bound above the bound (not clipped), counted with the largest.
double acceptedWeight(UnweightedResult& result, double f, double bound);

// An event written: its weight factor into the sums, its helicity state
// (+-1, 0 unpolarised) into the counts.
void countEvent(UnweightedResult& result, double weight, int helicity);

// Runs the unweighted mode: constructs the model, builds the majorant over
// the fiducial region from a pre-scan (or reads it from
// settings.majorantFile, refused with MajorantFileError when the file is
// damaged or its key is not the settings'), then (the run's start: control.start,
// and the event file emptied) makes trials until eventsWanted are accepted: one 16-number line per event
// (EventFile::writeUnweightedLine) and the progress lines of runGenerator to
// `out`. `summary` holds the counts and summary.unweighted the figures of the
// mode, also when the run throws (as runGenerator does, or
// std::invalid_argument, before the start, when no pre-scan point lies in the
// fiducial region). A stop (control.stop) ends it as runGenerator's does; one
// before the start returns kInterrupted with no trial made.
RunEnd runUnweighted(const RunSettings& settings, EventFile& eventFile, std::ostream& out, RunSummary& summary,
                     const RunControl& control = {});

}  // namespace dvcsgen
