#include "WeightsReport.h"

#include <charconv>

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
      << "# trials " << sample.trials << "\n"
      << "# events " << sample.weights.size() << "\n"
      << "# above_ceiling " << sample.aboveCeiling << "\n"
      << "# min_photon_angle_deg " << formatNumber(sample.options.minPhotonAngleDeg) << "\n"
      << "# beam_polarization " << formatNumber(sample.options.beamPolarization) << "\n"
      << "# sigma_whole_nb " << formatNumber(sample.whole.value) << " "
      << formatNumber(sample.whole.error) << "\n"
      << "# sigma_fiducial_nb " << formatNumber(sample.fiducial.value) << " "
      << formatNumber(sample.fiducial.error) << "\n";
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

void writeSummary(std::ostream& out, const WeightedSample& sample, const std::string& eventFile) {
  out << "events:        " << sample.weights.size() << " in " << eventFile << ", from "
      << sample.trials << " trials\n"
      << "above ceiling: " << sample.aboveCeiling << " events where the model exceeds "
      << formatNumber(kSigmaCeiling) << " nb/GeV^4\n"
      << "fiducial cross-section (real photon at least "
      << formatNumber(sample.options.minPhotonAngleDeg) << " deg from the beam, beam polarisation "
      << formatNumber(sample.options.beamPolarization) << "):\n"
      << "  " << formatNumber(sample.fiducial.value) << " +- " << formatNumber(sample.fiducial.error)
      << " nb\n"
      << "whole sampled region, sum of all weights: " << formatNumber(sample.whole.value) << " +- "
      << formatNumber(sample.whole.error) << " nb\n"
      << "  (NOT a physical total: the region contains the collinear Bethe-Heitler peak, where\n"
      << "  the cross-section is not integrable; this sum grows with the sample size)\n";
}

}  // namespace dvcsio
