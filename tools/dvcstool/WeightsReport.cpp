/*
 * Renders a weighed sample as text: a table of event weights under a header of "# key value"
 * lines, a summary of its cross-sections, and a note on what an export holds. The figures come
 * ready-made in SampleFigures, so they must have been set from the weight sums before any of this
 * runs; only formatting and the choice of wording happen here. The table's writer puts out its
 * whole header on construction and then takes one event per call, so a caller can stream events
 * without holding them all. Weighted and unweighted samples part ways in the wording, since their
 * weights mean different things.
 */
#include "WeightsReport.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "RunRecord.h"

namespace dvcsio {

// The counts for this file have to be known up front, because the header is complete before the
// first row and is not revisited. The stream must outlive the writer. The spin flag repeats the
// condition under which EventWeigher fills wPhiMinus; in other samples that value is 0 and gets no
// column.
WeightsFileWriter::WeightsFileWriter(std::ostream& out, const SampleFigures& sample, long long eventsInFile,
                                     long long fiducialInFile)
    : fOut(out), fSpinMinus(sample.run.settings.targetPolarization && !sample.run.settings.unweighted) {
  // The events and fiducial_events lines count this file's rows, whereas trials, sample_events and
  // both cross-sections belong to the whole sample, so a file holding part of the sample does not
  // sum to them. sigma_whole_nb is a sum of w, but sigma_fiducial_nb is a sum of w_phi.
  out << kWeightsSignature << "\n"
      << "# format_version " << kWeightsFormatVersion << "\n"
      << "# trials " << sample.run.counts.trialCount << "\n"
      << "# events " << eventsInFile << "\n"
      << "# fiducial_events " << fiducialInFile << "\n"
      << "# sample_events " << sample.events << "\n"
      << "# above_ceiling " << sample.aboveCeiling << "\n"
      << "# sigma_whole_nb " << formatNumber(sample.whole.value) << " " << formatNumber(sample.whole.error) << "\n"
      << "# sigma_fiducial_nb " << formatNumber(sample.fiducial.value) << " " << formatNumber(sample.fiducial.error)
      << "\n"
      << "# weighting_min_photon_angle_deg " << formatNumber(sample.options.minPhotonAngleDeg) << "\n"
      << "# weighting_min_photon_electron_angle_deg " << formatNumber(sample.options.minPhotonElectronAngleDeg)
      << "\n"
      << "# weighting_beam_polarization " << formatNumber(sample.options.beamPolarization) << "\n";
  // The weighting's exclusivity cuts, which a fiducial cross-section depends on.
  const auto cut = [](const std::optional<double>& value) { return value ? formatNumber(*value) : "null"; };
  // An absent cut still gets its line, with the value "null", so the set of keys does not depend
  // on the options.
  out << "# weighting_max_missing_energy_gev " << cut(sample.options.maxMissingEnergy) << "\n"
      << "# weighting_max_missing_mass2_gev2 " << cut(sample.options.maxMissingMass2) << "\n";
  // The run's settings under the keys of its record; the event files are
  // those of the table of runs below.
  for (const auto& [key, value] : dvcsgen::settingsText(sample.run.settings))
    if (key != kEventFileKey) out << "# " << key << " " << value << "\n";
  out << "# runs " << sample.runs.size() << "\n";
  // Runs are numbered from 1 here, and the rows refer to them by that number. The path comes last,
  // so spaces in it cannot shift the fields before it.
  for (std::size_t k = 0; k < sample.runs.size(); ++k) {
    const RunInfo& run = sample.runs[k].run;
    out << "# run " << k + 1 << " " << run.counts.trialCount << " " << sample.runs[k].events << " "
        << run.generatorName() << " " << run.seedName() << " " << sample.runs[k].eventFile << "\n";
  }
}

void WeightsFileWriter::add(long long number, const EventWeight& weight, std::size_t run, long long line) {
  fLine = std::to_string(number);
  fLine += ' ';
  appendNumber(fLine, weight.w);
  fLine += ' ';
  appendNumber(fLine, weight.wPhi);
  fLine += ' ';
  fLine += std::to_string(run + 1);
  fLine += ' ';
  fLine += std::to_string(line);
  // This must follow the same flag for every row, so that all rows of a file have either five or
  // six columns.
  if (fSpinMinus) {
    fLine += ' ';
    appendNumber(fLine, weight.wPhiMinus);
  }
  fLine += '\n';
  fOut << fLine;
}

// For a sample of one run: the run index is fixed at 0, and the event's position serves both as
// its number and as its line in the event file. Events outside the fiducial region are written
// too.
void writeWeightsFile(std::ostream& out, const WeightedSample& sample) {
  WeightsFileWriter writer(out, sample, static_cast<long long>(sample.weights.size()), sample.fiducialEvents);
  for (std::size_t i = 0; i < sample.weights.size(); ++i) {
    const auto number = static_cast<long long>(i + 1);
    writer.add(number, sample.weights[i], 0, number);
  }
}

namespace {

// The caveat of a whole-region sum on two lines, broken after its "where".
void writeWarning(std::ostream& out) {
  const std::string_view warning = kNotPhysicalWarning;
  const std::size_t cut = warning.find(" the cross-section");
  // The phrase must occur in the warning. Otherwise `cut` is npos, `cut + 1` wraps to 0 and the
  // full text appears on both lines. The + 1 drops the space at the break.
  out << "  " << warning.substr(0, cut) << "\n  " << warning.substr(cut + 1) << "\n";
}

}  // namespace

void writeSummary(std::ostream& out, const SampleFigures& sample) {
  out << "events:        " << sample.events << (sample.run.settings.unweighted ? " unweighted" : "") << " in ";
  if (sample.runs.size() == 1) out << sample.runs.front().eventFile << ", from ";
  else out << sample.runs.size() << " event files, from ";
  out << sample.run.counts.trialCount << " trials" << (sample.runs.size() == 1 ? "" : " summed over the runs") << "\n";
  if (sample.run.settings.unweighted) {
    out << "above bound:   " << sample.aboveCeiling << " events above their majorant, kept with weight sigma/bound\n";
    // The record's own figure: that of a single run only.
    if (sample.runs.size() == 1) {
      // This figure applies the run's own photon cut, the one below applies the cut of the
      // weighting options, so the two may differ.
      out << "cross-section of the run (real photon at least " << formatNumber(sample.run.settings.minPhotonAngleDeg)
          << " deg from the beam" << (sample.run.settings.radiative ? ", over the vertex box" : "")
          << "): " << formatNumber(sample.run.counts.unweighted->crossSection) << " +- "
          << formatNumber(sample.run.counts.unweighted->crossSectionError) << " nb\n";
    }
    out << "fiducial cross-section (real photon at least " << formatNumber(sample.options.minPhotonAngleDeg)
        << " deg from the beam, beam polarisation " << formatNumber(sample.options.beamPolarization) << "):\n"
        << "  " << formatNumber(sample.fiducial.value) << " +- " << formatNumber(sample.fiducial.error) << " nb\n";
    // The ceiling and the whole-region sum, with its caveat, are reported for weighted samples
    // only.
    return;
  }
  // A run without its record (--log) has no count of its own: its events
  // are recounted here, at the file's rounded kinematics, where the model
  // may fall on the other side of the ceiling than it did in the run.
  const bool recounted =
      std::any_of(sample.runs.begin(), sample.runs.end(), [](const SampleRun& run) { return run.run.assumed; });
  // A radiative sample is weighed against its own ceiling, that of sigma_RC.
  const auto& radiative = sample.run.counts.radiative;
  // One run without a record is enough to mark the count as recounted, since it is a single total
  // over all runs.
  out << "above ceiling: " << sample.aboveCeiling << " events where the model exceeds "
      << (radiative ? "the radiative ceiling " : "")
      << formatNumber(radiative ? radiative->ceiling : sample.run.settings.sigmaCeiling) << " nb/GeV^4"
      << (recounted ? " (recounted from the file's rounded kinematics)" : "") << "\n"
      << "fiducial cross-section (real photon at least "
      << formatNumber(sample.options.minPhotonAngleDeg) << " deg from the beam, beam polarisation "
      << formatNumber(sample.options.beamPolarization) << "):\n"
      << "  " << formatNumber(sample.fiducial.value) << " +- " << formatNumber(sample.fiducial.error)
      << " nb\n"
      << "whole sampled region, sum of all weights: " << formatNumber(sample.whole.value) << " +- "
      << formatNumber(sample.whole.error) << " nb\n";
  writeWarning(out);
}

void writeExportNote(std::ostream& out, const SampleFigures& sample, ExportedEvents which,
                     ExportedWeights weights) {
  // The totals cover the whole sample, even if the export is split into one output per run.
  const ExportTotals totals = exportTotals(sample, which);
  const bool all = which == ExportedEvents::kAll;
  if (all) {
    out << "exported:      all " << totals.events << " events";
  } else {
    out << "exported:      the " << totals.events << " events inside the fiducial region (of "
        << sample.events << "; --all-events for all)";
  }
  if (weights == ExportedWeights::kBoth) {
    // An unweighted event's w is its w_phi: the azimuth was drawn from the
    // model, so only a weighted sample's w is flat in phi.
    const char* flatNote = sample.run.settings.unweighted ? " (the same: an unweighted event's w is its w_phi)"
                           : all                           ? ""
                                                           : " (flat in phi: no physical meaning inside the cut)";
    out << ";\n  per weight the file's cross-section is the sum of that weight over them:\n"
        << "  w_phi " << formatNumber(totals.wPhi.value) << " nb"
        << (all ? "" : " (the fiducial cross-section)") << ", w " << formatNumber(totals.w.value) << " nb"
        << flatNote << "\n";
  } else {
    out << ";\n  their weights w_phi sum to " << (all ? "" : "the fiducial cross-section, ")
        << formatNumber(totals.wPhi.value) << " nb\n";
  }
  // Only an export of all events sums over the whole sampled region, which is what the caveat is
  // about.
  if (all) writeWarning(out);
}

}  // namespace dvcsio
