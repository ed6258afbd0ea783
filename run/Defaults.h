#pragma once
// The defaults of a run, one place for the generator and the tools: the run
// with no arguments is made of these. Every value is defined here for this
// generator unless a source is given.

#include <cstdint>
#include <numbers>

namespace dvcsgen {

// Beam and target.

// Electron beam energy in the laboratory [GeV]; the target proton is at rest.
inline constexpr double kBeamEnergy = 5.75;
// Proton mass [GeV]: the PDG value 0.93827208816 GeV to six decimals, as the
// generator has always used it.
inline constexpr double kProtonMass = 0.938272;

// The run itself.

// Accepted events a run produces before it stops.
inline constexpr std::int64_t kEventsWanted = 20000;
// A progress line is printed after every this many accepted events.
inline constexpr std::int64_t kProgressInterval = 1000;
// Seed of the run's random generator when none is given: fixed, so every run repeats.
inline constexpr std::uint64_t kRandomSeed = 65539;
// Largest seed TRandom takes as it is (its state is mod 2^31).
inline constexpr std::uint64_t kRootSeedMax = 2147483647;
// Upper end of the acceptance draw, in the units of the model's total
// cross-section [nb/GeV^4]; its lower end is 0.
inline constexpr double kSigmaCeiling = 20.0;
// Name of the event file, in the working directory.
inline constexpr const char* kEventFileName = "eventravu_Vindle.out";

// The limits and widths of the trial draws (Q2, xB, t, two azimuths).

// Lower end of the Q2 draw [GeV^2].
inline constexpr double kQ2Min = 1.0;
// Upper end of the Q2 draw [GeV^2].
inline constexpr double kQ2Max = 4.0;
// Smallest squared invariant mass of the virtual photon-proton system [GeV^2];
// it sets the upper kinematic limit of xB.
inline constexpr double kW2Min = 4.0;
// Inward margin on the kinematic limits, dimensionless for xB and in GeV^2 for
// t: one number for both.
inline constexpr double kEdgeMargin = 1e-5;
// Smallest value the lower xB bound may take (dimensionless).
inline constexpr double kXMinFloor = 0.01;
// Largest value the upper xB bound may take (dimensionless).
inline constexpr double kXMaxCap = 0.5;
// Smallest value the lower t bound may take [GeV^2].
inline constexpr double kTLowFloor = -1.0;
// Largest value the upper t bound may take [GeV^2].
inline constexpr double kTHighCap = -0.005;
// Width of each azimuth draw [rad]: twice 3.14159265, the eight-decimal pi,
// not 2 pi at full precision; the event files have always been drawn so.
inline constexpr double kPhiSpan = 6.2831853;
// 2 pi at full double precision [rad]: with the width of the Q2 range, the
// fixed factor of the generation volume.
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The target cell: the vertices of the exports lie uniformly along the beam
// over this length about this centre; length 0, the origin, by default.

// Length of the target cell along the beam [cm].
inline constexpr double kTargetLengthCm = 0.0;
// Position of the cell's centre on the beam axis [cm].
inline constexpr double kTargetCenterCm = 0.0;

// The unweighted mode: its fiducial region and its adaptive majorant.

// Smallest angle between the real photon and the beam [deg]: it keeps the
// collinear Bethe-Heitler peak, where the massless cross-section is not
// integrable, out of the region; also the default fiducial cut of dvcstool.
inline constexpr double kMinPhotonAngleDeg = 5.0;
// Smallest angle between the real photon and the scattered electron [deg]:
// it keeps the second collinear Bethe-Heitler peak, radiation along the
// outgoing electron, out of the region in the same way. Within the default
// region the photon never comes closer than 7.7 deg to the electron, so the
// cut leaves that region's fiducial events as they were.
inline constexpr double kMinPhotonElectronAngleDeg = 5.0;
// Cells of the majorant; more cells follow the cross-section more closely
// (a higher acceptance) at the cost of a longer pre-scan.
inline constexpr int kMajorantCells = 4096;
// Scan points each cell holds when the partition ends: its bound is the
// largest value among them, times the safety margin. With the GK12 form
// factors 24 points missed narrow maxima (26 events above their bound in
// 2e5); 36 give 1 to 2 in 2e5 with a pre-scan of 0.165 s.
inline constexpr int kScanPointsPerCell = 36;
// Scan points per cell of a radiative unweighted run, whose cells have a
// fifth edge, the ISR draw u1: with 36 the largest of a cell's points missed
// its maximum often (6 to 38 events above their bound in 1e5 at 5.75 and
// 10.6 GeV, seeds 12 and 13); 72 give 0 to 5 (seeds 41 to 43 at both
// energies), 100 hardly fewer (0 to 3) for 40 % more pre-scan: 72 keep the
// run within twice the Born run's time on one processor.
inline constexpr int kRadiativeScanPointsPerCell = 72;
// Safety factor on the largest scanned value of a cell: the largest value
// of the random points lies below the cell's true maximum. With 36 points, 2
// keeps the events above their bound below 1e-4 of the sample (measured: 1
// and 2 in 2e5 events at seeds 8 and 18).
inline constexpr double kMajorantMargin = 2.0;

}  // namespace dvcsgen
