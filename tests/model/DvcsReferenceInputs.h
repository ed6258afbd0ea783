#pragma once
// The CFF inputs tabulated in the DVCS notes (docs/physics.md) at their six reference
// points: the GPD model at xi = xB/(2 - xB) without the D-term, printed to 6
// decimals; Im Etilde = 0. Both the 2002 and the exact-kinematics formulas
// are tested with them fed directly, apart from the CFF code.

#include "ComptonFormFactors.h"

namespace reference {

// Re H, Im H, Re E, Im E, Re Ht, Im Ht, Re Et at (Q^2, xB, t) = (1.2, 0.12, -0.8),
// (1.5, 0.2, -0.15), (2.0, 0.25, -0.35), (2.5, 0.36, -0.25), (3.0, 0.45, -0.6), (4.0, 0.48, -0.95).
inline constexpr double kDvcsInputs[6][7] = {
    {-1.697543, 2.804685, -0.884461, 0.807870, 0.753236, 1.621746, 13.768701},
    {-0.165477, 10.258757, -0.713224, 3.333411, 3.303616, 2.802128, 90.757157},
    {-0.553397, 5.240653, -0.419629, 1.829598, 2.015615, 1.880468, 23.803794},
    {0.526347, 4.465282, 0.106940, 1.598567, 2.129451, 1.463037, 24.626115},
    {0.100737, 1.935502, 0.062807, 0.697006, 1.115992, 0.830724, 5.032342},
    {-0.070063, 1.088113, 0.007205, 0.395473, 0.676864, 0.588904, 2.013241},
};

// The seven numbers as a CFF set.
inline tostrel::ComptonFormFactors cffsFrom(const double (&v)[7]) {
  return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], 0.0}};
}

// The inputs at reference point i.
inline tostrel::ComptonFormFactors dvcsInputs(int i) { return cffsFrom(kDvcsInputs[i]); }

}  // namespace reference
