// scan_region [N]: the model's azimuthal average over an N^3 grid of the
// generator's region (default N = 400): the largest value, and the share of
// the region where it exceeds the generator's acceptance ceiling, both per
// trial (the sampling measure) and per unit phase space (each trial weighted
// by its generation volume).
#include "TOstrel.h"

#include "GeneratorRegion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDefaultSteps = 400;
constexpr double kSigmaCeiling = 20.0;  // the generator's acceptance ceiling [nb/GeV^4]

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : kDefaultSteps;
  if (steps < 1) {
    std::fprintf(stderr, "scan_region: N must be a positive integer, got '%s'\n", argv[1]);
    return 2;
  }
  TOstrel model(region::kBeamEnergy);
  double sigma[4];

  // Cell midpoints: shares of the region.
  double trialsAbove = 0.0, volumeAbove = 0.0, volumeTotal = 0.0, largest = 0.0;
  region::Point largestAt{};
  for (int i = 0; i < steps; ++i)
    for (int j = 0; j < steps; ++j) {
      const double u = (i + 0.5) / steps, v = (j + 0.5) / steps;
      const auto p0 = region::at(u, v, 0.0);
      const double weight = region::volumeWeight(p0.Q2, p0.xB);
      for (int k = 0; k < steps; ++k) {
        const auto p = region::at(u, v, (k + 0.5) / steps);
        model.Kin(p.xB, p.Q2, p.t);
        model.GetSigma(0.0, 0, sigma);
        const double total = sigma[componentIndex(TOstrelComponent::kTotal)];
        volumeTotal += weight;
        if (total > kSigmaCeiling) {
          trialsAbove += 1.0;
          volumeAbove += weight;
        }
        if (total > largest) {
          largest = total;
          largestAt = p;
        }
      }
    }
  // Grid points including the edges of the region (corners, t at its upper bound).
  double largestEdge = 0.0;
  region::Point largestEdgeAt{};
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j)
      for (int k = 0; k <= steps; k += steps) {
        const auto p = region::at(double(i) / steps, double(j) / steps, double(k) / steps);
        model.Kin(p.xB, p.Q2, p.t);
        model.GetSigma(0.0, 0, sigma);
        if (sigma[componentIndex(TOstrelComponent::kTotal)] > largestEdge) {
          largestEdge = sigma[componentIndex(TOstrelComponent::kTotal)];
          largestEdgeAt = p;
        }
      }
  const double cells = double(steps) * steps * steps;
  std::printf("grid: %d^3 cell midpoints of (Q2, xB, t) in the generator's sampling variables\n", steps);
  std::printf("largest average at midpoints: %.6g nb/GeV^4 at Q2 %.6g, xB %.6g, t %.6g\n", largest, largestAt.Q2,
              largestAt.xB, largestAt.t);
  std::printf("largest average on the t-faces (t = -1, t = tHigh) of the grid: %.6g nb/GeV^4 at Q2 %.6g, xB %.6g, t %.6g\n",
              largestEdge, largestEdgeAt.Q2, largestEdgeAt.xB, largestEdgeAt.t);
  std::printf("share above %g nb/GeV^4: %.6f of trials, %.6f of the generation volume\n", kSigmaCeiling,
              trialsAbove / cells, volumeAbove / volumeTotal);
  return 0;
}
