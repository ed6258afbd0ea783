#pragma once
// The model's observables at one point (xB, Q^2, t, phi_Trento) for one beam:
// the components at the beam's polarisation, the helicity sum and difference,
// the beam-spin asymmetry and, when asked, the beam-charge asymmetry. Shared
// by xsec's two modes.

#include "TOstrel.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace xsec {

// What a run of xsec evaluates: the beam and the model.
struct Beam {
  double energy = 5.75;            // lepton beam energy in the laboratory [GeV]
  double polarization = 0.0;       // longitudinal polarisation of the components, in [-1, 1]
  TOstrelOptions options{};        // the model, the lepton charge included
  bool chargeAsymmetry = false;    // also evaluate the opposite charge for A_C
  // The target's laboratory spin (|S| <= 1, exact formulas only), with the
  // scattered electron's laboratory azimuth phiE [rad]; none: unpolarised.
  std::optional<TOstrelTargetSpin> targetSpin;
  double phiE = 0.0;
};

// The photon-frame spin ratios of Observables::spinRatios, by index: A_UL =
// UL/UU, A_LL, A_UT at phi_S = 0 and 90 deg, A_LT at phi_S = 0 and 90 deg.
inline constexpr const char* kSpinRatioNames[6] = {"A_UL", "A_LL", "A_UT0", "A_UT90", "A_LT0", "A_LT90"};

// All at one point, cross-sections d^4 sigma/(dQ^2 dxB dt dphi) [nb/GeV^4].
struct Observables {
  double bh, dvcs, interference, total;  // at the beam's polarisation
  double sigmaUU;    // (sigma(+1) + sigma(-1))/2, sigma(h) the total at helicity h
  double dsigmaLU;   // (sigma(+1) - sigma(-1))/2
  double aLU;        // dsigmaLU / sigmaUU
  // (sigma(e+) - sigma(e-)) / (sigma(e+) + sigma(e-)), unpolarised totals of
  // the two lepton charges (whatever the beam's charge); 0 unless asked.
  double aC;
  // With a target spin only (0 otherwise): the totals' ratios of the spin
  // structure (TOstrelSpinStructure) to UU, per unit photon-frame spin, in
  // the order of kSpinRatioNames; and the laboratory asymmetries of the given
  // spin S (its length included): aS = (s(0, S) - s(0, -S))/(s(0, S) + s(0, -S))
  // on an unpolarised beam, aLS = (s(+, S) - s(+, -S) - s(-, S) + s(-, -S))/sum
  // with the beam's helicity at +-1, s(h, S) the total.
  std::array<double, 6> spinRatios;
  double aS, aLS;
};

// Why (xB, Q2 [GeV^2], t [GeV^2]) lies outside the physical region of a beam
// of energy [GeV], in words; empty inside it.
std::string explainDefect(double beamEnergy, double xB, double Q2, double t);

class PointModel {
public:
  // Builds the model (its CFF tables) for the beam, and for the opposite
  // charge when A_C is asked; throws std::invalid_argument as TOstrel does.
  explicit PointModel(const Beam& beam);
  ~PointModel();
  // The observables at a physical point (see explainDefect), phi in radians.
  Observables at(double xB, double Q2, double t, double phi);

private:
  Beam fBeam;
  std::unique_ptr<TOstrel> fModel;     // the beam's charge
  std::unique_ptr<TOstrel> fOpposite;  // the other charge, for A_C
};

}  // namespace xsec
