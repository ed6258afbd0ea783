#pragma once
// Defaults of the unweighted mode: its fiducial region and the adaptive
// majorant that its accept-reject uses, all defined here for this generator.

namespace dvcsgen {

// Smallest angle between the real photon and the beam [deg]: it keeps the
// collinear Bethe-Heitler peak, where the massless cross-section is not
// integrable, out of the region; the default fiducial cut of dvcstool.
inline constexpr double kMinPhotonAngleDeg = 5.0;
// Cells of the majorant; more cells follow the cross-section more closely
// (a higher acceptance) at the cost of a longer pre-scan.
inline constexpr int kMajorantCells = 4096;
// Scan points each cell holds when the partition ends: its bound is the
// largest value among them, times the safety margin. With the GK12 form
// factors 24 points missed narrow maxima (26 events above their bound in
// 2e5); 36 give 1 to 2 in 2e5 with a pre-scan of 0.165 s.
inline constexpr int kScanPointsPerCell = 36;
// Safety factor on the largest scanned value of a cell: the largest value
// of the random points lies below the cell's true maximum. With 36 points, 2
// keeps the events above their bound below 1e-4 of the sample (measured: 1
// and 2 in 2e5 events at seeds 8 and 18).
inline constexpr double kMajorantMargin = 2.0;

}  // namespace dvcsgen
