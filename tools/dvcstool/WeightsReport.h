#pragma once
// The weights of a sample as a file (read by the report script) and as a
// readable summary.

#include <ostream>
#include <string>

#include "Weights.h"

namespace dvcsio {

// The caveat of every whole-region sum, on the terminal and in the files.
inline constexpr const char* kNotPhysicalWarning =
    "(NOT a physical total: the region contains the collinear Bethe-Heitler peak, where "
    "the cross-section is not integrable; this sum grows with the sample size)";

// Writes the weights file: "# key value..." comment lines (the run's counts,
// the weighting choices, the cross-sections, and the beam, target, ceiling
// and sampled region the report needs), then one line "N w w_phi" per event,
// N from 1, numbers %.10g.
void writeWeightsFile(std::ostream& out, const WeightedSample& sample);

// Writes the labelled summary of the cross-sections for a user; `eventFile`
// names the sample.
void writeSummary(std::ostream& out, const WeightedSample& sample, const std::string& eventFile);

// The weights an export carries per event.
enum class ExportedWeights {
  kBoth,   // w_phi and w, each with its cross-section (HepMC3)
  kPhiOnly // w_phi only (LUND)
};

// Writes what an export of `which` holds and what its weights sum to.
void writeExportNote(std::ostream& out, const WeightedSample& sample, ExportedEvents which,
                     ExportedWeights weights);

// Significant digits of the numbers in the tool's text outputs (%.10g).
inline constexpr int kTextDigits = 10;

// A number as %.10g would write it, the format of the tool's text outputs.
std::string formatNumber(double value);

// Appends the number as formatNumber writes it; std::to_chars, several times
// faster than printf, which dominated the time of the writers.
void appendNumber(std::string& out, double value);

}  // namespace dvcsio
