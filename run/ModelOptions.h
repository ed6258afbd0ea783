#pragma once
// What a run's settings ask of the cross-section model: its switches and the
// component the run samples. The generator and the tools build their models
// from this one mapping, so that both evaluate the same cross-section.

#include "Radiative.h"
#include "RunSettings.h"
#include "TOstrel.h"

#include <array>

namespace dvcsgen {

// The lepton's charge in units of the positron's, as TOstrelOptions takes it.
inline int leptonCharge(BeamLepton b) { return b == BeamLepton::kPositron ? 1 : -1; }

// The model's switches of the settings, its CFF tables over the run's region.
TOstrelOptions modelOptions(const RunSettings& s);

// The component of the model's output that the run samples: Bethe-Heitler
// alone, or the total.
TOstrelComponent sampledComponent(const RunSettings& s);

// --- The radiative corrections of a run (settings.radiative).

// Where the widened vertex box leaves the region of the Born run, the CFF
// tables are built over the whole box (no fall-back to Bethe-Heitler): the
// record's radiative.domain. KM15 interpolates there with its own accuracy
// (kKm15TableAccuracy of the CFFs); below its frozen scale of 1.5 GeV^2 its
// tables hold the frozen values, as its direct evaluation does.
inline constexpr const char* kRadiativeDomain = "cff tables over the vertex box";
// The vacuum polarisation the model applies, as the record names it.
inline constexpr const char* kVacuumPolarisationName =
    "leptons (e, mu, tau) at one loop, hadrons by Burkhardt and Pietrzyk 2001";
// Random draws of one trial: five Born draws, u1 (ISR), u3 (FSR), the acceptance draw.
inline constexpr int kRadiativeDrawsPerTrial = 8;
// Random draws of a trial of the unweighted mode: the cell, its five
// coordinates (the fifth u1), the electron azimuth, u3 (FSR) and the
// acceptance draw, and one more for the helicity state of a polarised beam.
inline constexpr int kUnweightedRadiativeDrawsPerTrial = 9;

// The bands of the ISR draw u1 from which the unweighted mode's majorant
// starts its cells, u1 being their fifth coordinate (the radiative-corrections
// notes, section 3.5): at beta = 0.069 they hold 1 - z1 = u1^(2/beta) below
// 1e-3, 1e-2, 1e-1, 1/2 and 1, so that no cell mixes the four fifths of the
// draws that keep E^ within 1e-3 of E with those far below it.
inline constexpr std::array<double, 6> kIsrBandEdges = {0.0, 0.79, 0.85, 0.92, 0.976, 1.0};
inline constexpr int kIsrBands = static_cast<int>(kIsrBandEdges.size()) - 1;

// A range of vertex beam energies [GeV].
struct EnergyRange {
  double low, high;
};
// The vertex beam energies E^ = z1 E that ISR band `band` (0 .. kIsrBands - 1)
// reaches over the radiators of the vertex box, E (1 - u_high^(2/beta_max))
// to E (1 - u_low^(2/beta_min)) [GeV].
EnergyRange isrBandEnergies(const RunSettings& s, int band);

// The vertex box of a radiative run (radiative::widenedBox of its Born box).
radiative::VertexBox vertexBox(const RunSettings& s);

// The settings whose Born box is the vertex box: Q2 and the W2 floor of the
// box, no cap on xB (the W2 floor bounds it); the lower xB bound, the t bounds
// and the azimuths as in the Born box, at the nominal beam energy. The draws
// of a radiative trial are those of a Born trial of these settings.
RunSettings vertexBoxSettings(const RunSettings& s);

// The pieces of the corrections a run takes.
radiative::Pieces radiativePieces(const RunSettings& s);

// The upper end of the acceptance draw of a radiative run [nb/GeV^4]: the
// Born ceiling times the bound of w1 w3 over the box and, with vacuum
// polarisation, V(Q2max^)^2 (the largest of its factors: V grows with the
// virtuality, and -t < Q2 in the box); `vacuumFactor` is the model's
// V(box.q2Max), ignored without vacuum polarisation. 1 + delta_K < 1 needs no
// factor. The run records it (RadiativeResult::ceiling), with the largest
// sigma_RC / ceiling of its trials.
// The Born part is the settings' ceiling, not a maximum rescanned over the
// vertex box and E^: the azimuthal average of the massless Bethe-Heitler
// cross-section has no finite maximum, in the Born box as in the vertex box.
// It diverges on the collinear ridges, where a propagator P1 or P2 has a
// double zero in phi (t_c = -Q2 (1 - y)/(1 - xB y) for the beam, y =
// Q2/(2 M xB E^)): a grid over the vertex box at E^ = 0.5 .. 1 E finds
// 160, 1.7e3, 5.9e3 and 2.4e4 nb/GeV^4 at 8^3, 16^3, 32^3 and 64^3 points,
// and the Born run itself exceeds its ceiling of 20 on 0.8 % of its trials.
// A scanned ceiling would follow the grid, not the physics, and cost trials
// in proportion (about 400 times those of this one at 2.4e4). The weights
// max(ceiling, sigma) V/N of the weighted mode keep every estimate unbiased
// whatever the ceiling, so it is a choice of where hit-or-miss hands over to
// weights; the Born's choice carries over through the bounds of the factors.
double radiativeCeiling(const RunSettings& s, double vacuumFactor);

}  // namespace dvcsgen
