#pragma once
// The weights of a sample as a file (read by the report script) and as a
// readable summary.

#include <ostream>
#include <string>

#include "NumberText.h"
#include "Weights.h"

namespace dvcsio {

// The caveat of every whole-region sum, on the terminal and in the files.
inline constexpr const char* kNotPhysicalWarning =
    "(NOT a physical total: the region contains the collinear Bethe-Heitler peak, where "
    "the cross-section is not integrable; this sum grows with the sample size)";

// The first line of a weights file, and the version of its layout.
inline constexpr const char* kWeightsSignature = "# dvcstool weights";
inline constexpr int kWeightsFormatVersion = 3;
// The record key of the event file, a setting the header leaves to its table of runs.
inline constexpr const char* kEventFileKey = "event_file";

// Writes a weights file one event at a time (docs/formats.md): "# key
// value..." comment lines (the layout's version, the sample's counts and
// cross-sections, the weighting choices, every setting of the runs but the
// event file under its record key, and a table of its runs, "# run K trials
// events generator seed event-file", K from 1), then per event one line
// "N w w_phi K line": its number in the sample, its weights [nb, %.10g], and
// its source, run K's event file at that line; a weighted sample on a
// polarised target adds w_phi of target spin state -1 at the end.
class WeightsFileWriter {
public:
  // Writes the header; `eventsInFile` are the events this file will hold,
  // `fiducialInFile` those of them inside the fiducial region (all of the
  // sample's, or those of one run).
  WeightsFileWriter(std::ostream& out, const SampleFigures& sample, long long eventsInFile,
                    long long fiducialInFile);
  // One event: number in the sample, weights, run index (from 0) and line in its event file.
  void add(long long number, const EventWeight& weight, std::size_t run, long long line);

private:
  std::ostream& fOut;
  std::string fLine;  // reused for every event
  bool fSpinMinus;    // the column of target spin state -1
};

// The weights file of a sample in memory: its events in order, from run 1.
void writeWeightsFile(std::ostream& out, const WeightedSample& sample);

// Writes the labelled summary of the cross-sections for a user.
void writeSummary(std::ostream& out, const SampleFigures& sample);

// The weights an export carries per event.
enum class ExportedWeights {
  kBoth,   // w_phi and w, each with its cross-section (HepMC3)
  kPhiOnly // w_phi only (LUND)
};

// Writes what an export of `which` holds and what its weights sum to.
void writeExportNote(std::ostream& out, const SampleFigures& sample, ExportedEvents which,
                     ExportedWeights weights);

}  // namespace dvcsio
