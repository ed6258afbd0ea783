#include "WeightsReport.h"

#include <charconv>
#include <string_view>

#include "Constants.h"

namespace dvcsio {

void appendNumber(std::string& out, double value) {
  char buffer[32];
  // general format with a precision: the same text as printf's %.10g.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::general, kTextDigits);
  out.append(buffer, result.ptr);
}

std::string formatNumber(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

void writeWeightsFile(std::ostream& out, const WeightedSample& sample) {
  out << "# dvcstool weights\n"
      << "# trials " << sample.run.trials << "\n"
      << "# events " << sample.weights.size() << "\n"
      << "# above_ceiling " << sample.aboveCeiling << "\n"
      << "# beam_energy_gev " << formatNumber(sample.run.beamEnergy) << "\n"
      << "# target_mass_gev " << formatNumber(sample.run.targetMass) << "\n"
      << "# sigma_ceiling_nb_per_gev4 " << formatNumber(sample.run.sigmaCeiling) << "\n"
      << "# q2_range_gev2 " << formatNumber(sample.run.q2Min) << " " << formatNumber(sample.run.q2Max) << "\n"
      << "# w2_min_gev2 " << formatNumber(sample.run.w2Min) << "\n"
      << "# model " << (sample.run.betheHeitlerOnly ? "bh" : "full") << "\n"
      << "# d_term " << (sample.run.dTerm ? 1 : 0) << "\n"
      << "# formulas " << formulasName(sample.run.formulas) << "\n"
      << "# cff_model " << cffModelName(sample.run.cffModel) << "\n"
      << "# min_photon_angle_deg " << formatNumber(sample.options.minPhotonAngleDeg) << "\n"
      << "# beam_polarization " << formatNumber(sample.options.beamPolarization) << "\n"
      << "# sigma_whole_nb " << formatNumber(sample.whole.value) << " "
      << formatNumber(sample.whole.error) << "\n"
      << "# sigma_fiducial_nb " << formatNumber(sample.fiducial.value) << " "
      << formatNumber(sample.fiducial.error) << "\n"
      << "# fiducial_events " << sample.fiducialEvents << "\n"
      << "# xb_max " << formatNumber(sample.run.xBMax) << "\n"
      << "# t_floor_gev2 " << formatNumber(sample.run.tFloor) << "\n"
      << "# edge_margin " << formatNumber(sample.run.edgeMargin) << "\n"
      << "# mode " << sample.run.mode() << "\n";
  std::string line;
  for (std::size_t i = 0; i < sample.weights.size(); ++i) {
    line = std::to_string(i + 1);
    line += ' ';
    appendNumber(line, sample.weights[i].w);
    line += ' ';
    appendNumber(line, sample.weights[i].wPhi);
    line += '\n';
    out << line;
  }
}

namespace {

// The caveat of a whole-region sum on two lines, broken after its "where".
void writeWarning(std::ostream& out) {
  const std::string_view warning = kNotPhysicalWarning;
  const std::size_t cut = warning.find(" the cross-section");
  out << "  " << warning.substr(0, cut) << "\n  " << warning.substr(cut + 1) << "\n";
}

}  // namespace

void writeSummary(std::ostream& out, const WeightedSample& sample, const std::string& eventFile) {
  if (sample.run.unweighted) {
    out << "events:        " << sample.weights.size() << " unweighted in " << eventFile << ", from "
        << sample.run.trials << " trials\n"
        << "above bound:   " << sample.aboveCeiling << " events above their majorant, kept with weight sigma/bound\n"
        << "cross-section of the run (real photon at least " << formatNumber(sample.run.minPhotonAngleDeg)
        << " deg from the beam): " << formatNumber(sample.run.crossSection) << " +- "
        << formatNumber(sample.run.crossSectionError) << " nb\n"
        << "fiducial cross-section (real photon at least " << formatNumber(sample.options.minPhotonAngleDeg)
        << " deg from the beam, beam polarisation " << formatNumber(sample.options.beamPolarization) << "):\n"
        << "  " << formatNumber(sample.fiducial.value) << " +- " << formatNumber(sample.fiducial.error) << " nb\n";
    return;
  }
  out << "events:        " << sample.weights.size() << " in " << eventFile << ", from "
      << sample.run.trials << " trials\n"
      << "above ceiling: " << sample.aboveCeiling << " events where the model exceeds "
      << formatNumber(sample.run.sigmaCeiling) << " nb/GeV^4\n"
      << "fiducial cross-section (real photon at least "
      << formatNumber(sample.options.minPhotonAngleDeg) << " deg from the beam, beam polarisation "
      << formatNumber(sample.options.beamPolarization) << "):\n"
      << "  " << formatNumber(sample.fiducial.value) << " +- " << formatNumber(sample.fiducial.error)
      << " nb\n"
      << "whole sampled region, sum of all weights: " << formatNumber(sample.whole.value) << " +- "
      << formatNumber(sample.whole.error) << " nb\n";
  writeWarning(out);
}

void writeExportNote(std::ostream& out, const WeightedSample& sample, ExportedEvents which,
                     ExportedWeights weights) {
  const ExportTotals totals = exportTotals(sample, which);
  const bool all = which == ExportedEvents::kAll;
  if (all) {
    out << "exported:      all " << totals.events << " events";
  } else {
    out << "exported:      the " << totals.events << " events inside the fiducial region (of "
        << sample.weights.size() << "; --all-events for all)";
  }
  if (weights == ExportedWeights::kBoth) {
    out << ";\n  per weight the file's cross-section is the sum of that weight over them:\n"
        << "  w_phi " << formatNumber(totals.wPhi.value) << " nb"
        << (all ? "" : " (the fiducial cross-section)") << ", w " << formatNumber(totals.w.value) << " nb"
        << (all ? "" : " (flat in phi: no physical meaning inside the cut)") << "\n";
  } else {
    out << ";\n  their weights w_phi sum to " << (all ? "" : "the fiducial cross-section, ")
        << formatNumber(totals.wPhi.value) << " nb\n";
  }
  if (all) writeWarning(out);
}

}  // namespace dvcsio
