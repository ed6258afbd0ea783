/*
 * Turns a kinematic point into the cross-sections and asymmetries that xsec reports, and puts a
 * rejected point into words. PointModel::at does no check of its own, so a caller passes the point
 * through explainDefect first. The constructor builds one TOstrel for the beam's charge and a
 * second one only when the charge asymmetry is wanted. For each point, at fixes the kinematics
 * with Kin and then evaluates at the azimuth, which changes the models' state: one object must not
 * serve two threads at once.
 */
#include "PointModel.h"

#include "BmkKinematics.h"

#include <cstdio>

namespace xsec {

namespace {

std::string format(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

}  // namespace

std::string explainDefect(double beamEnergy, double xB, double Q2, double t) {
  using tostrel::KinematicsDefect;
  switch (tostrel::findDefect(beamEnergy, xB, Q2, t)) {
    case KinematicsDefect::kNone: return "";
    case KinematicsDefect::kQ2NotPositive: return "Q2 = " + format(Q2) + " GeV^2 is not positive";
    case KinematicsDefect::kXBOutsideUnitInterval: return "xB = " + format(xB) + " is not in (0, 1)";
    case KinematicsDefect::kYNotBelowOne:
      return "y = " + format(tostrel::leptonY(beamEnergy, xB, Q2)) +
             " is not below 1 (energy transfer above the beam energy)";
    case KinematicsDefect::kBeyondBackwardScattering:
      return "xB = " + format(xB) + " is below the backward-scattering limit at Q2 = " + format(Q2) + " GeV^2";
    case KinematicsDefect::kTAboveTMin:
      return "t = " + format(t) + " GeV^2 is above t_min = " + format(tostrel::tMinimum(xB, Q2)) + " GeV^2";
    case KinematicsDefect::kTBelowTMax:
      return "t = " + format(t) + " GeV^2 is below t_max = " + format(tostrel::tMaximum(xB, Q2)) + " GeV^2";
    // Leaves the switch for the final return, the only case that does so.
    case KinematicsDefect::kBeamEnergyNotPositive: break;
  }
  return "the beam energy is not positive";
}

PointModel::PointModel(const Beam& beam) : fBeam(beam), fModel(std::make_unique<TOstrel>(beam.energy, beam.options)) {
  if (beam.chargeAsymmetry) {
    TOstrelOptions opposite = beam.options;
    opposite.leptonCharge = -beam.options.leptonCharge;
    fOpposite = std::make_unique<TOstrel>(beam.energy, opposite);
  }
}

PointModel::~PointModel() = default;

Observables PointModel::at(double xB, double Q2, double t, double phi) {
  constexpr int kTotal = 3;  // index of the total in TOstrel's four values
  // Zeroes every field, so spin and charge observables that were not asked for read 0 and pass the
  // finiteness test in runBatch.
  Observables o{};
  double sigma[4], plus[4], minus[4];
  fModel->Kin(xB, Q2, t);
  if (fBeam.targetSpin)
    fModel->SigmaAtPhi(phi, fBeam.polarization, *fBeam.targetSpin, fBeam.phiE, sigma);
  else
    fModel->SigmaAtPhi(phi, fBeam.polarization, sigma);
  // Neither call takes a target spin, so sigmaUU, dsigmaLU and aLU refer to an unpolarised target
  // even when the beam has one set. Totals of 3 at +1 and 1 at -1 give 2, 1 and 0.5.
  fModel->SigmaAtPhi(phi, 1.0, plus);
  fModel->SigmaAtPhi(phi, -1.0, minus);
  o.bh = sigma[0];
  o.dvcs = sigma[1];
  o.interference = sigma[2];
  o.total = sigma[kTotal];
  o.sigmaUU = (plus[kTotal] + minus[kTotal]) / 2.0;
  o.dsigmaLU = (plus[kTotal] - minus[kTotal]) / 2.0;
  o.aLU = o.dsigmaLU / o.sigmaUU;
  if (fBeam.targetSpin) {
    TOstrelSpinStructure st;
    fModel->SpinStructureAtPhi(phi, st);
    // The order must match kSpinRatioNames, from which runBatch writes the column names.
    const std::array<double, 4>* parts[6] = {&st.UL, &st.LL, &st.UT0, &st.UT90, &st.LT0, &st.LT90};
    for (int i = 0; i < 6; ++i) o.spinRatios[i] = (*parts[i])[kTotal] / st.UU[kTotal];
    const TOstrelTargetSpin& s = *fBeam.targetSpin;
    const TOstrelTargetSpin flipped{-s.x, -s.y, -s.z};
    double value[2][2][4];  // [helicity +1, -1][spin S, -S]: the four components
    double unpolarisedBeam[2][4];  // [spin S, -S] at helicity 0
    for (int k = 0; k < 2; ++k) {
      const TOstrelTargetSpin& spin = k == 0 ? s : flipped;
      fModel->SigmaAtPhi(phi, 1.0, spin, fBeam.phiE, value[0][k]);
      fModel->SigmaAtPhi(phi, -1.0, spin, fBeam.phiE, value[1][k]);
      fModel->SigmaAtPhi(phi, 0.0, spin, fBeam.phiE, unpolarisedBeam[k]);
    }
    o.aS = (unpolarisedBeam[0][kTotal] - unpolarisedBeam[1][kTotal]) /
           (unpolarisedBeam[0][kTotal] + unpolarisedBeam[1][kTotal]);
    // Totals of 4 and 2 at helicity +1 (spin S, -S) and 1 and 3 at helicity -1 give (4 - 2 - 1 +
    // 3) / 10 = 0.4.
    o.aLS = (value[0][0][kTotal] - value[0][1][kTotal] - value[1][0][kTotal] + value[1][1][kTotal]) /
            (value[0][0][kTotal] + value[0][1][kTotal] + value[1][0][kTotal] + value[1][1][kTotal]);
  }
  if (fOpposite) {
    double unpolarised[4], other[4];
    fModel->SigmaAtPhi(phi, 0.0, unpolarised);
    fOpposite->Kin(xB, Q2, t);
    fOpposite->SigmaAtPhi(phi, 0.0, other);
    // fModel holds whichever charge the beam has, so the totals are sorted by charge first;
    // otherwise A_C would change sign with --beam.
    const bool positron = fBeam.options.leptonCharge > 0;
    const double sigmaPositron = positron ? unpolarised[kTotal] : other[kTotal];
    const double sigmaElectron = positron ? other[kTotal] : unpolarised[kTotal];
    o.aC = (sigmaPositron - sigmaElectron) / (sigmaPositron + sigmaElectron);
  }
  return o;
}

}  // namespace xsec
