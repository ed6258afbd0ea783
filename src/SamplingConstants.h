#pragma once
// Defaults of the limits and widths of the trial draws (Q2, xB, t, two
// azimuths), all defined here for this generator.

#include <numbers>

namespace dvcsgen {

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

}  // namespace dvcsgen
