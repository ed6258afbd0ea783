// The weighted cross-section of a complete generated sample against the
// model integrated by quadrature, in a sub-region away from the collinear
// Bethe-Heitler curve t_c and the backward xB edge, where the integral is
// finite and smooth. The sample directory (eventravu_Vindle.out and its run
// record) comes in DVCS_SAMPLE_DIR.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/ReaderAscii.h>

#include "Defaults.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "TOstrel.h"
#include "RunInfo.h"
#include "Weights.h"

namespace {

// The settings of the default run, which made the sample.
constexpr double kBeamEnergy = dvcsgen::kBeamEnergy;  // [GeV]
constexpr double kProtonMass = dvcsgen::kProtonMass;  // [GeV]

// The generator's sampling box (its kinematic limits, inward margin, caps).
constexpr double kQ2Min = 1.0;       // [GeV^2]
constexpr double kQ2Max = 4.0;       // [GeV^2]
constexpr double kW2Min = 4.0;       // [GeV^2]
constexpr double kEdgeMargin = 1e-5; // [1] and [GeV^2]
constexpr double kXMaxCap = 0.5;
constexpr double kTLow = -1.0;       // the t floor, which always applies [GeV^2]

// The sub-region: |t - t_c| above kCollinearGap and xB above its lower limit
// by kBackwardGap.
constexpr double kCollinearGap = 0.05; // [GeV^2]
constexpr double kBackwardGap = 0.02;

// Quadrature: composite Gauss-Legendre, panels of kOrder points.
constexpr int kOrder = 8;

double xLow(double Q2) {
  const double E = kBeamEnergy, M = kProtonMass;
  return Q2 * (2 * E) / ((4 * E * E - Q2) * M) + kEdgeMargin + kBackwardGap;
}
double xHigh(double Q2) {
  return std::min(Q2 / ((kW2Min + Q2) - kProtonMass * kProtonMass) - kEdgeMargin, kXMaxCap);
}
// t for the real photon along the virtual photon in the centre-of-mass frame, less the margin.
double tHigh(double Q2, double xB) {
  const double M = kProtonMass;
  const double nu = Q2 / (2 * M * xB);
  const double W2 = M * M - Q2 + 2 * M * nu;
  const double W = std::sqrt(W2);
  const double qStar = std::sqrt(std::pow((W2 - Q2 - M * M) / (2 * W), 2) + Q2);
  const double kStar = (W2 - M * M) / (2 * W);
  return Q2 * Q2 / (4 * W2) - (qStar - kStar) * (qStar - kStar) - kEdgeMargin;
}
// The collinear curve: photon along the beam (docs/physics.md, Bethe-Heitler).
double tCollinear(double Q2, double xB) {
  const double y = Q2 / (2 * kProtonMass * kBeamEnergy * xB);
  return -Q2 * (1 - y) / (1 - xB * y);
}
bool inSubRegion(double xB, double Q2, double t) {
  return xB > xLow(Q2) && std::abs(t - tCollinear(Q2, xB)) > kCollinearGap;
}

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method on P_n.
struct Rule {
  std::vector<double> x, w;
};
Rule gaussLegendre(int n) {
  Rule r{std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < n; ++i) {
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::abs(dz) < 1e-15) break;
    }
    r.x[i] = z;
    r.w[i] = 2 / ((1 - z * z) * dp * dp);
  }
  return r;
}

// Composite rule: `panels` equal panels between each pair of break points.
double integrate(const std::function<double(double)>& f, std::vector<double> breaks, int panels,
                 const Rule& rule) {
  std::sort(breaks.begin(), breaks.end());
  double sum = 0;
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double h = (breaks[b + 1] - breaks[b]) / panels;
    for (int p = 0; p < panels; ++p) {
      const double mid = breaks[b] + (p + 0.5) * h;
      for (std::size_t i = 0; i < rule.x.size(); ++i) sum += rule.w[i] * h / 2 * f(mid + rule.x[i] * h / 2);
    }
  }
  return sum;
}

// Zeros of g on [a, b], located by a scan and bisection: the break points of
// an integrand whose t range changes shape there.
std::vector<double> zeros(const std::function<double(double)>& g, double a, double b) {
  constexpr int kScan = 64;
  std::vector<double> found;
  double x0 = a, g0 = g(a);
  for (int i = 1; i <= kScan; ++i) {
    const double x1 = a + (b - a) * i / kScan, g1 = g(x1);
    if ((g0 < 0) != (g1 < 0)) {
      double lo = x0, hi = x1;
      for (int it = 0; it < 60; ++it) {
        const double mid = (lo + hi) / 2;
        ((g(mid) < 0) == (g0 < 0) ? lo : hi) = mid;
      }
      found.push_back((lo + hi) / 2);
    }
    x0 = x1;
    g0 = g1;
  }
  return found;
}

// The model integrated over the sub-region [nb]: 2 pi times the azimuthal
// average over Q2, xB and the two t pieces on either side of the collinear
// curve; in each t piece u = ln|t - t_c| absorbs the 1/|t - t_c| rise.
double quadrature(TOstrel& model, int panels) {
  const Rule rule = gaussLegendre(kOrder);
  double sigma[4];
  const auto average = [&](double xB, double Q2, double t) {
    model.Kin(xB, Q2, t);
    model.GetSigma(0.0, 0, sigma);
    return sigma[3];
  };
  const auto overT = [&](double Q2, double xB) {
    const double tc = tCollinear(Q2, xB), top = tHigh(Q2, xB);
    double sum = 0;
    // Below the curve: t = t_c - e^u on [kTLow, min(top, t_c - gap)].
    const double belowTop = std::min(top, tc - kCollinearGap);
    if (belowTop > kTLow) {
      sum += integrate([&](double u) { const double d = std::exp(u); return average(xB, Q2, tc - d) * d; },
                       {std::log(tc - belowTop), std::log(tc - kTLow)}, panels, rule);
    }
    // Above the curve: t = t_c + e^u on [max(kTLow, t_c + gap), top].
    const double aboveLow = std::max(kTLow, tc + kCollinearGap);
    if (top > aboveLow) {
      sum += integrate([&](double u) { const double d = std::exp(u); return average(xB, Q2, tc + d) * d; },
                       {std::log(aboveLow - tc), std::log(top - tc)}, panels, rule);
    }
    return sum;
  };
  const auto overX = [&](double Q2) {
    const double a = xLow(Q2), b = xHigh(Q2);
    std::vector<double> breaks = {a, b};
    for (double x : zeros([&](double xB) { return tCollinear(Q2, xB) - kCollinearGap - kTLow; }, a, b))
      breaks.push_back(x);
    for (double x : zeros([&](double xB) { return tCollinear(Q2, xB) + kCollinearGap - tHigh(Q2, xB); }, a, b))
      breaks.push_back(x);
    return integrate([&](double xB) { return overT(Q2, xB); }, breaks, panels, rule);
  };
  // The xB cap starts to apply at Q2 = (0.5 + margin)(W2min - M^2) / (0.5 - margin).
  const double M2 = kProtonMass * kProtonMass;
  const double capStart = (kXMaxCap + kEdgeMargin) * (kW2Min - M2) / (1 - kXMaxCap - kEdgeMargin);
  return 2 * std::numbers::pi * integrate(overX, {kQ2Min, capStart, kQ2Max}, panels, rule);
}

TEST(SampleCrossSection, WeightedSubRegionAgreesWithQuadrature) {
  const char* dir = std::getenv("DVCS_SAMPLE_DIR");
  ASSERT_NE(dir, nullptr) << "DVCS_SAMPLE_DIR is not set";
  const std::string events = std::string(dir) + "/eventravu_Vindle.out";
  const std::string text = dvcsio::readTextFile(events);
  const auto run = dvcsio::readRunRecord(dvcsio::runRecordPath(events));
  const auto sample = dvcsio::parseEvents(text, events, dvcsio::eventBounds(run.settings));
  const long long trials = run.counts.trialCount;
  const auto weighted = dvcsio::weighSample(sample, run, {}, events);

  dvcsio::WeightSum sum;
  std::size_t inside = 0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    if (!inSubRegion(sample[i].xB, sample[i].Q2, sample[i].t)) continue;
    sum.add(weighted.weights[i].w);
    ++inside;
  }
  const auto mc = sum.estimate(trials);

  TOstrel model(kBeamEnergy);
  const double coarse = quadrature(model, 2);
  const double fine = quadrature(model, 4);
  std::cout << "sub-region: " << inside << " events, weighted " << mc.value << " +- " << mc.error
            << " nb; quadrature " << fine << " nb (coarser " << coarse << "); pull "
            << (mc.value - fine) / mc.error << "\n";
  // The quadrature must be far more accurate than the sample: its change on
  // halving the panels bounds its error.
  ASSERT_LT(std::abs(fine - coarse), 0.1 * mc.error) << "quadrature not converged";
  // A correct weighting lies within 3 standard errors (fails with 0.3 %
  // probability; the sample is fixed by the seed, so the verdict is too).
  EXPECT_NEAR(mc.value, fine, 3 * mc.error);
}

// The HepMC3 export of the whole sample as an analysis reads it: per named
// weight, the file's cross-section over the sum of its weights must be 1, by
// default (the fiducial events) and with every event.
TEST(SampleCrossSection, HepMC3ExportIsSelfConsistent) {
  const char* dir = std::getenv("DVCS_SAMPLE_DIR");
  ASSERT_NE(dir, nullptr) << "DVCS_SAMPLE_DIR is not set";
  const std::string path = std::string(dir) + "/eventravu_Vindle.out";
  const auto events = dvcsio::readEventFile(path, dvcsio::EventBounds{kBeamEnergy, kProtonMass});
  const auto run = dvcsio::readRunRecord(dvcsio::runRecordPath(path));
  const long long trials = run.counts.trialCount;
  const auto sample = dvcsio::weighSample(events, run, {}, path);
  const struct {
    const char* name;
    dvcsio::ExportedEvents which;
    long long events;
  } cases[] = {{"fiducial events", dvcsio::ExportedEvents::kFiducial, sample.fiducialEvents},
               {"all events", dvcsio::ExportedEvents::kAll, static_cast<long long>(events.size())}};
  for (const auto& c : cases) {
    std::stringstream file;
    dvcsio::writeHepMC3(file, events, sample, c.which);
    HepMC3::ReaderAscii reader(file);
    long long read = 0;
    double sums[2] = {0, 0};
    std::shared_ptr<HepMC3::GenCrossSection> cs;
    for (;;) {
      HepMC3::GenEvent event;
      reader.read_event(event);
      if (reader.failed()) break;
      ++read;
      for (int i = 0; i < 2; ++i) sums[i] += event.weights()[i];
      cs = event.cross_section();
    }
    ASSERT_TRUE(cs) << c.name;
    EXPECT_EQ(read, c.events) << c.name;
    EXPECT_EQ(cs->get_accepted_events(), c.events) << c.name;
    EXPECT_EQ(cs->get_attempted_events(), trials) << c.name;
    // Positive weights, each written to 23 digits and summed in double
    // precision: the sum is good to some N * 1e-16 relative, below 1e-11.
    constexpr double kSumRounding = 1e-11;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(sums[i] / cs->xsec(i), 1.0, kSumRounding) << c.name << ", weight " << i;
    }
    std::cout << c.name << ": " << read << " events; w_phi sums to " << sums[0] << " pb, w to " << sums[1]
              << " pb\n";
  }
}

}  // namespace
