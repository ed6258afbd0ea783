#include "WeightsReport.h"

#include <cstdio>

#include "Constants.h"

namespace dvcsio {

std::string formatNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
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
  // One snprintf per line: exactly %.10g, whatever the stream's state.
  char line[96];
  for (std::size_t i = 0; i < sample.weights.size(); ++i) {
    const int n = std::snprintf(line, sizeof line, "%zu %.10g %.10g\n", i + 1,
                                sample.weights[i].w, sample.weights[i].wPhi);
    out.write(line, n);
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
