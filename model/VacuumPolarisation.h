#pragma once
// Vacuum polarisation of a spacelike photon (q^2 = -Q^2 < 0): Pi(Q^2), the
// real part of the photon self-energy renormalised at q^2 = 0 and positive
// here, so that the running coupling is alpha(Q^2) = alpha / (1 - Pi(Q^2)).
// Leptons (e, mu, tau) exactly at one loop; hadrons by the parametrisation of
// Burkhardt and Pietrzyk (2001). Constants in VacuumPolarisationConstants.h.

namespace tostrel {

// Pi of one lepton loop of mass m [GeV] at Q2 >= 0 [GeV^2]:
// (alpha/3pi)[-5/3 + r + b(1 - r/2) ln((b + 1)/(b - 1))], r = 4m^2/Q^2,
// b = sqrt(1 + r); below Q^2 = 1e-3 m^2 the series (alpha/15pi)(Q^2/m^2)(1 - 3Q^2/(28 m^2)).
double leptonLoop(double Q2, double mass);

// Delta alpha_had at Q2 >= 0 [GeV^2] (the last band serves above the Z mass too).
double hadronicVacuumPolarisation(double Q2);

// Pi(Q^2) = the three lepton loops + Delta alpha_had, at Q2 >= 0 [GeV^2].
double vacuumPolarisationPi(double Q2);

// V(Q^2) = 1/(1 - Pi(Q^2)) = alpha(Q^2)/alpha, at Q2 >= 0 [GeV^2]: the factor
// of one photon propagator's coupling in the amplitude (the resummed form).
double vacuumPolarisationFactor(double Q2);

}  // namespace tostrel
