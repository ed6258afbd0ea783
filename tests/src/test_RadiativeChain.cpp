// The radiative trial of the generator with the real model, end to end: the
// draws of a trial, the Born at the vertex beam energy, the builder with its
// photons, and the utility's recomputed weights and observed fiducial region.

#include "ModelOptions.h"
#include "PhiloxRandom.h"
#include "Radiative.h"
#include "RunSettings.h"
#include "TOstrel.h"
#include "Weights.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include "HepMC3Writer.h"
#include "LundWriter.h"

#include <gtest/gtest.h>

#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/ReaderAscii.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using namespace dvcsgen;
using Vec = std::array<double, 3>;

constexpr double kPi = std::numbers::pi;

Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec vec(const TLorentzVector& p) { return {p.Px(), p.Py(), p.Pz()}; }

// The azimuth [0, 2 pi) of p about q = k - k' from the lepton plane, in the
// Trento convention of the model's phi (checked against the generator's
// phiHadron on Born events below).
double azimuthAboutQ(double E, const Vec& kPrime, const Vec& p) {
  const Vec k{0.0, 0.0, E};
  const Vec q{-kPrime[0], -kPrime[1], E - kPrime[2]};
  const Vec lepton = cross(q, k), hadron = cross(q, p);
  const double qMag = std::sqrt(dot(q, q));
  const double phi = std::atan2(dot(cross(lepton, hadron), q) / qMag, dot(lepton, hadron));
  return phi < 0.0 ? phi + 2.0 * kPi : phi;
}

// A trial completed at its vertex energy as the generator completes it.
struct Built {
  TrialKinematics k;
  radiative::CollinearTrial c;
  RadiativeFinalState f;
};

Built build(const RunSettings& s, TrialKinematics k, double u1, double u3, const radiative::Pieces& pieces) {
  const radiative::CollinearTrial c =
      radiative::collinearTrial(u1, u3, k.Q2, k.nu, s.beamEnergy, s.omegaMin, pieces);
  if (c.physical) completeKinematics(s, k, c.vertexBeamEnergy);
  return {k, c, c.physical ? buildRadiativeFinalState(k, c, s.beamEnergy) : RadiativeFinalState{}};
}

// Every vertex balances four-momentum, the photons are collinear with their
// electrons, and the observed Q2 and nu follow from the vertex ones
// (Q2 = (z3/z1) Q2^, nu = nu^ + E_miss): random trials of the default vertex
// box at two beam energies. 1e-9 relative: rounding of a few operations on
// numbers of order the beam energy.
TEST(RadiativeChain, FourMomentumBalancesAtEveryVertex) {
  constexpr double kTolerance = 1e-9;
  for (double E : {5.75, 10.6}) {
    RunSettings s;
    s.beamEnergy = E;
    s.radiative = true;
    const RunSettings box = vertexBoxSettings(s);
    PhiloxRandom random(7);
    int withBoth = 0, checked = 0;
    for (int i = 0; i < 20000; ++i) {
      TrialKinematics k = drawKinematics(box, random);
      const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
      if (!(k.tLow < k.tHigh)) continue;
      const Built b = build(box, k, u1, u3, radiativePieces(s));
      if (!b.c.physical) continue;
      ++checked;
      const FinalState& o = b.f.observed;
      const double M = s.targetMass;
      const std::string at = "E " + std::to_string(E) + " trial " + std::to_string(i);
      for (int mu = 0; mu < 4; ++mu) {
        const double initial = (mu == 2 ? E : 0.0) + (mu == 3 ? E + M : 0.0);
        const double final = o.electron[mu] + o.photon[mu] + o.proton[mu] + b.f.isrPhoton[mu] + b.f.fsrPhoton[mu];
        EXPECT_NEAR(final, initial, kTolerance * (E + M)) << at << " component " << mu;
        // The hard vertex: z1 k + P -> k^' + gamma + p'.
        const double vertexIn = b.f.vertexBeam[mu] + (mu == 3 ? M : 0.0);
        EXPECT_NEAR(b.f.vertexElectron[mu] + o.photon[mu] + o.proton[mu], vertexIn, kTolerance * (E + M)) << at;
        // The FSR splitting: k^' -> e' + l3.
        EXPECT_NEAR(o.electron[mu] + b.f.fsrPhoton[mu], b.f.vertexElectron[mu], kTolerance * E) << at;
      }
      // The ISR photon along the beam, the FSR photon along the vertex electron.
      EXPECT_EQ(b.f.isrPhoton.Px(), 0.0) << at;
      EXPECT_EQ(b.f.isrPhoton.Py(), 0.0) << at;
      const Vec l3 = vec(b.f.fsrPhoton), kv = vec(b.f.vertexElectron);
      const Vec along = cross(l3, kv);
      EXPECT_NEAR(std::sqrt(dot(along, along)), 0.0, kTolerance * E * E) << at;
      // Observed against vertex.
      const double ePrime = o.electron.E();
      const double Q2 = 2.0 * E * (ePrime - o.electron.Pz());
      const double eMiss = b.f.isrPhoton.E() + b.f.fsrPhoton.E();
      EXPECT_NEAR(Q2, b.c.z3 / b.c.z1 * k.Q2, kTolerance * k.Q2 * 10) << at;
      EXPECT_NEAR(E - ePrime, k.nu + eMiss, kTolerance * E) << at;
      // Snapping: a photon below omega_min is not made, one above it is.
      EXPECT_EQ(b.f.hasIsrPhoton, b.c.oneMinusZ1 * E >= s.omegaMin) << at;
      withBoth += b.f.hasIsrPhoton && b.f.hasFsrPhoton;
    }
    EXPECT_GT(checked, 15000);
    EXPECT_GT(withBoth, 500);  // about 5 % of the trials carry both photons
  }
}

// Table 5 of the radiative-corrections notes, in C++: Bethe-Heitler alone at
// E = 5.75 GeV, the observed bin Q2 = 2 +- 0.1, xB = 0.36 +- 0.02, t = -0.25
// +- 0.02, phi (from the proton) = phi_c +- 0.2, E_miss < 0.2 GeV; the sum of
// the weights sigma_Born(E^, phi^) w1 w3 V of the trials observed in the bin
// over the Born integral of the bin. No K-factor and no vacuum polarisation
// (the notes' R_SF): their reference is the convolution of the structure
// functions over the bin. The trials come from a box around the bin (the
// notes' preimage of the bin under the cut, times a margin), the azimuth from
// phi_c +- (0.2 + 0.15 margin), the same draws and the same builder as the
// run. Corrections off, over the bin itself: the Born integral. Fixed seeds;
// a 4 sigma window, which a new seed leaves with probability 6e-5.
TEST(RadiativeChain, ReproducesTheConvolutionOverAnObservedBin) {
  constexpr double E = 5.75, dE = 0.2;
  constexpr double Qc = 2.0, xc = 0.36, tc = -0.25;
  constexpr double hQ = 0.1, hx = 0.02, ht = 0.02, hp = 0.2, phiMargin = 0.15;
  struct Case {
    const char* name;
    double phiC;
    double margin;
    bool corrections;
    double expected;  // the convolution over the bin (table 5), 1 for corrections off
    std::uint64_t seed;
  };
  const Case cases[] = {
      {"phi_c = pi/2", kPi / 2, 1.0, true, 0.84555, 20240611},
      {"phi_c = 0", 0.0, 1.0, true, 0.83932, 20240612},
      {"phi_c = pi/2, margins doubled", kPi / 2, 2.0, true, 0.84555, 20240613},
      {"phi_c = pi/2, corrections off", kPi / 2, 1.0, false, 1.0, 20240614},
  };
  // Trials per unit margin: the error grows with the box.
  constexpr int kTrials = 2000000;
  RunSettings s;
  s.beamEnergy = E;
  s.components = ModelComponents::kBetheHeitler;
  s.cffModel = TOstrelCffModel::kGk2012;  // Bethe-Heitler alone: any model's tables
  TOstrel model(E, modelOptions(s));
  const int bh = componentIndex(TOstrelComponent::kBetheHeitler);
  const double M = s.targetMass;
  const auto bornAt = [&](double Q2, double xB, double t, double phi, double energy) {
    std::array<double, 4> sigma{};
    model.Kin(xB, Q2, t, energy);
    model.SigmaAtPhi(phi, 0.0, sigma.data());
    return sigma[bh];
  };
  for (const Case& c : cases) {
    // The Born integral of the bin: Gauss-Legendre, 5 points per axis
    // (converged to 1e-6 of it on this smooth stretch of the cross-section).
    constexpr std::array<double, 5> node{-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                         0.9061798459386640};
    constexpr std::array<double, 5> weight{0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                           0.4786286704993665, 0.2369268850561891};
    double born = 0.0;
    for (int a = 0; a < 5; ++a)
      for (int b = 0; b < 5; ++b)
        for (int d = 0; d < 5; ++d)
          for (int e = 0; e < 5; ++e)
            born += weight[a] * weight[b] * weight[d] * weight[e] *
                    bornAt(Qc + node[a] * hQ, xc + node[b] * hx, tc + node[d] * ht, c.phiC + node[e] * hp, E);
    born *= hQ * hx * ht * hp;

    // The vertex box.
    const double m = c.margin;
    const double eprimeLow = E - (Qc + hQ) / (2 * M * (xc - hx));
    const double nuLow = (Qc - hQ) / (2 * M * (xc + hx));
    const double qLow = c.corrections ? (Qc - hQ) * (1 - m * dE / E) : Qc - hQ;
    const double qHigh = c.corrections ? (Qc + hQ) * (1 + m * dE / eprimeLow) : Qc + hQ;
    const double xHigh = c.corrections ? (xc + hx) * (1 + m * dE / eprimeLow) / (1 - m * dE / nuLow) : xc + hx;
    const double phiWidth = c.corrections ? hp + m * phiMargin : hp;
    const double volume = (qHigh - qLow) * (xHigh - (xc - hx)) * (2 * ht) * (2 * phiWidth);
    radiative::Pieces pieces{c.corrections, c.corrections, false};

    PhiloxRandom random(c.seed);
    double sum = 0.0, squares = 0.0;
    const int trials = static_cast<int>(kTrials * c.margin * c.margin);
    for (int i = 0; i < trials; ++i) {
      TrialKinematics k;
      k.Q2 = random.Uniform(qLow, qHigh);
      k.xB = random.Uniform(xc - hx, xHigh);
      k.phiHadron = random.Uniform(c.phiC - phiWidth, c.phiC + phiWidth);
      if (k.phiHadron < 0.0) k.phiHadron += 2 * kPi;
      k.t = random.Uniform(tc - ht, tc + ht);
      const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
      deriveScattering(s, k);
      const DrawBounds tb = tBounds(s, k);
      k.tHigh = tb.high;
      k.tAlongQ = tAlongQ(s, k);
      k.tLow = tb.low;
      if (!(k.t < k.tHigh)) continue;
      const Built b = build(s, k, u1, u3, pieces);
      if (!b.c.physical) continue;
      const double w = volume * bornAt(k.Q2, k.xB, k.t, k.phiHadron, b.c.vertexBeamEnergy) * b.c.factor();
      // The observed point: e' and the nominal beam, t and phi from the proton.
      const FinalState& o = b.f.observed;
      const double ePrime = o.electron.E();
      const double Q2 = 2.0 * E * (ePrime - o.electron.Pz());
      const double xB = Q2 / (2.0 * M * (E - ePrime));
      const double t = 2.0 * M * (M - o.proton.E());
      const double phi = azimuthAboutQ(E, vec(o.electron), vec(o.proton)) - kPi;
      const double dPhi = std::remainder(phi - c.phiC, 2 * kPi);
      const double eMiss = b.f.isrPhoton.E() + b.f.fsrPhoton.E();
      if (std::abs(Q2 - Qc) < hQ && std::abs(xB - xc) < hx && std::abs(t - tc) < ht && std::abs(dPhi) < hp &&
          eMiss < dE) {
        sum += w;
        squares += w * w;
      }
      if (!c.corrections && i < 100) {
        // Born events: the azimuth of the photon is the drawn phi.
        ASSERT_NEAR(azimuthAboutQ(E, vec(o.electron), vec(o.photon)), k.phiHadron, 1e-9) << c.name;
      }
    }
    const double n = trials;
    const double mean = sum / n;
    const double error = std::sqrt((squares / n - mean * mean) / n);
    const double ratio = mean / born, ratioError = error / born;
    EXPECT_NEAR(ratio, c.expected, 4.0 * ratioError) << c.name << ": " << ratio << " +- " << ratioError;
    // The window is narrow enough to see the Born taken at E instead of E^
    // or vacuum polarisation applied (each several per cent).
    EXPECT_LT(ratioError, 0.0025) << c.name;
  }
}

// The utility recomputes the weight of a radiative event from its line and
// the record (the model at E^ with vacuum polarisation, w1, w3, the K-factor)
// to the line's precision, and selects the fiducial region on the observed
// point: an event whose vertex lies inside the Born box but whose observed
// point (ISR lowers Q2) lies below Q2 = 1 is excluded, and one inside both is kept.
TEST(RadiativeChain, UtilityWeighsTheLineAndCutsOnTheObservedPoint) {
  RunSettings s;
  s.radiative = true;
  s.cffModel = TOstrelCffModel::kGk2012;
  s.seed = 3;
  const RunSettings box = vertexBoxSettings(s);
  TOstrel model(s.beamEnergy, modelOptions(s));
  dvcsio::RunInfo run;
  run.settings = s;
  run.counts.trialCount = 1000;
  run.counts.radiative.emplace().ceiling = 1e-30;  // w = volume sigma_RC / N
  run.source = "test";
  dvcsio::EventWeigher weigher(run, run.counts.trialCount, dvcsio::WeightOptions{});
  PhiloxRandom random(11);
  int excluded = 0, kept = 0;
  for (int i = 0; i < 200000 && (excluded < 20 || kept < 20); ++i) {
    TrialKinematics k = drawKinematics(box, random);
    const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
    // A vertex well inside the Born box (Q2, W2, t), where only Q2 can leave
    // it: ISR lowers it (or FSR raises it, beyond 4 only for z3 < 1/2).
    if (!(k.tLow < k.tHigh) || !(k.Q2 > s.q2Min + 0.02 && k.Q2 < 2.0 && k.W2 > s.w2Min + 0.1 && k.xB < 0.45 &&
                                 k.t < -0.1 && k.t > -0.9))
      continue;
    const Built b = build(box, k, u1, u3, radiativePieces(s));
    if (!b.c.physical || !b.f.hasIsrPhoton) continue;
    const FinalState& o = b.f.observed;
    const double observedQ2 = 2.0 * s.beamEnergy * (o.electron.E() - o.electron.Pz());
    const double photonAngle = std::atan2(std::hypot(o.photon.Px(), o.photon.Py()), o.photon.Pz());
    if (photonAngle < 10.0 * kPi / 180.0) continue;  // well inside the photon-angle cut
    const bool inside = observedQ2 > s.q2Min + 0.01 && observedQ2 < s.q2Max - 0.01;
    // Not at an edge, where the rounding of the line decides.
    if (!inside && std::abs(observedQ2 - s.q2Min) < 0.01) continue;
    if (!inside && std::abs(observedQ2 - s.q2Max) < 0.01) continue;
    dvcsgen::EventRecord e{k.xB, k.Q2, k.t, k.phiHadron, k.phiBeam,
                           {o.electron.Px(), o.electron.Py(), o.electron.Pz()},
                           {o.photon.Px(), o.photon.Py(), o.photon.Pz()},
                           {o.proton.Px(), o.proton.Py(), o.proton.Pz()},
                           k.volume, 0.0, b.c.oneMinusZ1, b.c.oneMinusZ3};
    // Through the line's text, as the utility reads it.
    std::string text;
    appendEventLine(text, e, EventLayout::kRadiative);
    text.pop_back();
    ASSERT_FALSE(parseEventLine(text, EventLayout::kRadiative, e));
    const dvcsio::EventWeight w = weigher.weigh(e, "test", i);
    // The trial's own E^ and factor, with the model at the line's (rounded)
    // vertex: what remains is the rounding of 1 - z1 and 1 - z3 to six
    // digits. It moves E^ by up to 5e-6 (1 - z1)/z1 of itself, and
    // Bethe-Heitler near its collinear ridges, which move with y, changes up
    // to about 50 times as fast (measured: 6e-5 at 1 - z1 = 0.27); w1, w3 and
    // the K-factor far less. Hence 2e-4; a weight from the wrong column or
    // energy is off by per cents.
    std::array<double, 4> sigma{};
    model.Kin(e.xB, e.Q2, e.t, b.c.vertexBeamEnergy);
    model.GetSigma(0.0, 0, sigma.data());
    const double expected = e.volume * sigma[3] * b.c.factor() / 1000.0;
    EXPECT_NEAR(w.w, expected, 2e-4 * expected) << "trial " << i << " " << k.xB << " " << k.Q2 << " " << k.t << " " << b.c.oneMinusZ1 << " " << b.c.oneMinusZ3;
    const dvcsio::ObservedKinematics ob = dvcsio::observedKinematics(e, s.beamEnergy, s.targetMass);
    EXPECT_EQ(w.fiducial, inside) << "trial " << i << ": vertex Q2 " << k.Q2 << ", observed " << observedQ2 << " "
                                  << ob.Q2 << " xB " << ob.xB << " W2 " << ob.W2 << " t " << ob.t << " " << ob.missingEnergy;
    (inside ? kept : excluded) += 1;
  }
  EXPECT_GE(excluded, 20);
  EXPECT_GE(kept, 20);
}

}  // namespace

namespace {

// The model of a radiative run with the default KM15 form factors: its CFF
// tables span the whole vertex box (the record's radiative.domain), Q2^ down
// below KM15's frozen scale and xB^ up to the box's largest, and agree there
// with the direct evaluation, at the vertex energies of ISR, as well as over
// the Born box. The default box reaches xB^ = 0.79; omega_max = 0.6 GeV puts
// its W2 floor at the threshold, xB^ up to 0.9998 (the t range is empty there
// above Q2^ = 1, so the grid meets large xB^ at small Q2^ only). On this grid
// the largest deviation is 2.9e-4 of |BH| + |DVCS| + |INT| over the default
// vertex box and 2.1e-4 over the wider one (KM15's tables hold its CFFs to
// kKm15TableAccuracy = 2e-3), so 5e-4. The values come from the tables, not a
// direct evaluation after a miss (which would also agree, 40 times slower).
TEST(RadiativeChain, Km15TablesCoverTheVertexBox) {
  using namespace dvcsgen;
  struct Case {
    const char* name;
    double omegaMax;
  };
  for (const Case& c : {Case{"the default box", 0.3}, Case{"omega_max 0.6, the W2 floor at threshold", 0.6}}) {
    RunSettings s;
    s.radiative = true;
    s.omegaMax = c.omegaMax;
    TOstrelOptions direct = modelOptions(s);
    direct.cffTables = false;
    TOstrel tabled(s.beamEnergy, modelOptions(s)), exact(s.beamEnergy, direct);
    const RunSettings box = vertexBoxSettings(s);
    double worst = 0.0;
    int compared = 0, fromTables = 0;
    constexpr int kSteps = 6;
    for (double z : {1.0, 0.8})
      for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j)
          for (int k = 0; k <= kSteps / 2; ++k) {
            TrialKinematics p;
            p.Q2 = box.q2Min + (box.q2Max - box.q2Min) * i / kSteps;
            const DrawBounds x = xBBounds(box, p.Q2);
            p.xB = x.low + (x.high - x.low) * j / kSteps;
            deriveScattering(box, p);
            const DrawBounds t = tBounds(box, p);
            if (!(t.low < t.high)) continue;
            p.t = t.low + (t.high - t.low) * k / (kSteps / 2);
            tabled.Kin(p.xB, p.Q2, p.t, z * s.beamEnergy);
            exact.Kin(p.xB, p.Q2, p.t, z * s.beamEnergy);
            std::array<double, 4> a{}, b{};
            for (double phi : {0.5, 2.5}) {
              tabled.SigmaAtPhi(phi, 1.0, a.data());
              exact.SigmaAtPhi(phi, 1.0, b.data());
              if (!(b[3] > 0.0)) continue;
              const double size = std::abs(b[0]) + std::abs(b[1]) + std::abs(b[2]);
              worst = std::max(worst, std::abs(a[3] - b[3]) / size);
              ++compared;
              fromTables += a[1] != b[1];
            }
          }
    EXPECT_GT(compared, 300) << c.name;
    EXPECT_LT(worst, 5e-4) << c.name;
    EXPECT_GT(fromTables, compared * 9 / 10) << c.name;
  }
}

}  // namespace

namespace {

// The exports of a radiative sample: LUND keeps the Born's three lines, then
// the photons made, then their electrons as documentation lines, the parents
// pointing at them; HepMC3, read back, has the ISR and FSR vertices exactly
// when the photons exist, statuses 4 / 3 / 1, and four-momentum balance at
// every vertex to the rounding of the six-digit momenta (1e-5 relative).
TEST(RadiativeChain, ExportsCarryThePhotonsAndTheirElectrons) {
  using namespace dvcsgen;
  RunSettings s;
  s.radiative = true;
  s.cffModel = TOstrelCffModel::kGk2012;
  const RunSettings box = vertexBoxSettings(s);
  std::vector<EventRecord> events;
  std::vector<int> photons;  // 1 ISR, 2 FSR, 3 both
  PhiloxRandom random(5);
  for (int i = 0; events.size() < 60; ++i) {
    TrialKinematics k = drawKinematics(box, random);
    const double u1 = random.Uniform(0.0, 1.0), u3 = random.Uniform(0.0, 1.0);
    if (!(k.tLow < k.tHigh)) continue;
    const Built b = build(box, k, u1, u3, radiativePieces(s));
    if (!b.c.physical) continue;
    const int kind = int{b.f.hasIsrPhoton} + 2 * int{b.f.hasFsrPhoton};
    // Every kind of event, and enough energy in each photon that its
    // direction survives the rounding of the line.
    if (std::count(photons.begin(), photons.end(), kind) >= 15) continue;
    if ((b.f.hasIsrPhoton && b.f.isrPhoton.E() < 0.01) || (b.f.hasFsrPhoton && b.f.fsrPhoton.E() < 0.01)) continue;
    const FinalState& o = b.f.observed;
    EventRecord e{k.xB, k.Q2, k.t, k.phiHadron, k.phiBeam,
                  {o.electron.Px(), o.electron.Py(), o.electron.Pz()},
                  {o.photon.Px(), o.photon.Py(), o.photon.Pz()},
                  {o.proton.Px(), o.proton.Py(), o.proton.Pz()},
                  k.volume, 0.0, b.c.oneMinusZ1, b.c.oneMinusZ3};
    std::string text;
    appendEventLine(text, e, EventLayout::kRadiative);
    text.pop_back();
    ASSERT_FALSE(parseEventLine(text, EventLayout::kRadiative, e));
    events.push_back(e);
    photons.push_back(kind);
  }
  dvcsio::RunInfo run;
  run.settings = s;
  run.counts.trialCount = 100000;
  run.counts.radiative.emplace().ceiling = 20.0;
  run.source = "test";
  const dvcsio::WeightedSample sample = dvcsio::weighSample(events, run, dvcsio::WeightOptions{}, "test");

  std::ostringstream lund;
  dvcsio::writeLund(lund, events, sample, dvcsio::ExportedEvents::kAll);
  std::istringstream lundIn(lund.str());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const int kind = photons[i];
    const int made = (kind & 1) + (kind >> 1);
    int count = 0;
    std::string header;
    ASSERT_TRUE(std::getline(lundIn, header));
    std::istringstream(header) >> count;
    ASSERT_EQ(count, 3 + 2 * made) << "event " << i;
    std::vector<std::array<double, 6>> lines;  // type, pdg, parent, px, py, pz
    for (int l = 0; l < count; ++l) {
      std::string line;
      ASSERT_TRUE(std::getline(lundIn, line));
      std::istringstream in(line);
      double index, life, type, pdg, parent, daughter, px, py, pz;
      in >> index >> life >> type >> pdg >> parent >> daughter >> px >> py >> pz;
      lines.push_back({type, pdg, parent, px, py, pz});
    }
    const int pdgs[3] = {11, 22, 2212};
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(lines[l][0], 1.0);
      EXPECT_EQ(lines[l][1], pdgs[l]);
      EXPECT_EQ(lines[l][2], 0.0);
    }
    for (int l = 3; l < 3 + made; ++l) {
      EXPECT_EQ(lines[l][0], 1.0) << "event " << i;
      EXPECT_EQ(lines[l][1], 22.0);
      const int parent = static_cast<int>(lines[l][2]);
      ASSERT_GT(parent, 3 + made) << "event " << i;
      ASSERT_LE(parent, count);
      EXPECT_EQ(lines[parent - 1][0], 0.0);  // a documentation line
      EXPECT_EQ(lines[parent - 1][1], 11.0);
    }
  }

  std::stringstream hepmc;
  {
    dvcsio::HepMC3EventWriter writer(hepmc, sample, dvcsio::ExportedEvents::kAll);
    for (std::size_t i = 0; i < events.size(); ++i) writer.write(static_cast<long long>(i + 1), events[i], sample.weights[i], 0.0);
    writer.finish();
  }
  HepMC3::ReaderAscii reader(hepmc);
  for (std::size_t i = 0; i < events.size(); ++i) {
    HepMC3::GenEvent event;
    ASSERT_TRUE(reader.read_event(event)) << "event " << i;
    const int kind = photons[i];
    EXPECT_EQ(event.vertices().size(), 1u + (kind & 1) + (kind >> 1)) << "event " << i;
    int intermediate = 0, final = 0;
    for (const auto& p : event.particles()) {
      intermediate += p->status() == 3;
      final += p->status() == 1;
    }
    EXPECT_EQ(intermediate, (kind & 1) + (kind >> 1)) << "event " << i;
    EXPECT_EQ(final, 3 + (kind & 1) + (kind >> 1)) << "event " << i;
    for (const auto& v : event.vertices()) {
      HepMC3::FourVector in, out;
      for (const auto& p : v->particles_in()) in += p->momentum();
      for (const auto& p : v->particles_out()) out += p->momentum();
      const double scale = in.e();
      EXPECT_NEAR(out.px(), in.px(), 1e-5 * scale) << "event " << i;
      EXPECT_NEAR(out.py(), in.py(), 1e-5 * scale) << "event " << i;
      EXPECT_NEAR(out.pz(), in.pz(), 1e-5 * scale) << "event " << i;
      EXPECT_NEAR(out.e(), in.e(), 1e-5 * scale) << "event " << i;
    }
    EXPECT_TRUE(event.attribute<HepMC3::DoubleAttribute>("one_minus_z1")) << "event " << i;
  }
}

}  // namespace

namespace {

// A number as the event line writes it: six significant digits.
double sixDigits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return std::strtod(text, nullptr);
}

}  // namespace

// The tools weigh a radiative event again from its line's six digits at
// E^ = (1 - (1 - z1)) E. A vertex just inside the backward-electron limit at
// E^ can fall outside it once rounded, where the model has no cross-section:
// the line of such a 10.6 GeV event (seed 31) could not be weighed. The
// generator keeps the box's inward margin at E^ as at E; every vertex on that
// margin stays inside the limit once rounded, and the event that failed lies
// inside the margin, so that the generator no longer makes it.
TEST(RadiativeChain, VerticesKeepTheBoxMarginAtTheVertexEnergy) {
  const RunSettings s;
  const double M = s.targetMass;
  TOstrel model(s.beamEnergy, modelOptions(s));
  const auto positiveAt = [&](double xB, double Q2, double t, double energy) {
    std::array<double, 4> sigma{};
    model.Kin(xB, Q2, t, energy);
    model.GetSigma(0.0, 0, sigma.data());
    return sigma[3] > 0.0;
  };
  struct Case {
    const char* name;
    double E, Q2, oneMinusZ1, t;
  };
  const Case cases[] = {
      {"the event that failed", 10.6, 1.08346, 0.00161449, -0.113662},
      {"5.75 GeV, soft ISR", 5.75, 1.0, 0.00123457, -0.2},
      {"5.75 GeV, hard ISR", 5.75, 2.5, 0.432109, -0.3},
      {"10.6 GeV, Q2 at the box's top", 10.6, 5.2, 0.0987654, -0.5},
      {"10.6 GeV, the box's lowest Q2", 10.6, 0.972, 0.0123457, -0.1},
  };
  for (const Case& c : cases) {
    const double energy = c.E * (1.0 - c.oneMinusZ1);
    const double xOnMargin = backwardLimitXB(c.Q2, energy, M) + s.edgeMargin;
    const double eHat = c.E * (1.0 - sixDigits(c.oneMinusZ1));
    EXPECT_TRUE(positiveAt(sixDigits(xOnMargin), sixDigits(c.Q2), sixDigits(c.t), eHat)) << c.name;
  }
  // The failed line itself: outside the limit as written, inside the margin.
  const Case& failed = cases[0];
  const double eHat = failed.E * (1.0 - failed.oneMinusZ1);
  EXPECT_FALSE(positiveAt(0.0546892, failed.Q2, failed.t, eHat));
  EXPECT_LT(0.0546892, backwardLimitXB(failed.Q2, eHat, M) + s.edgeMargin);
}
