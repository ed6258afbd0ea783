// A model whose total cross-section is a set constant and that costs nothing,
// so that a benchmark of the trial shows the generator's own work.

#include "ConstantModel.h"

#include "TOstrel.h"

struct TOstrel::Impl {};

TOstrel::TOstrel(double) : fImpl(std::make_unique<Impl>()) {}
TOstrel::TOstrel(double beamEnergy, const TOstrelOptions&) : TOstrel(beamEnergy) {}
TOstrel::~TOstrel() = default;
void TOstrel::Kin(double, double, double) {}
void TOstrel::Kin(double, double, double, double) {}
double vacuumPolarisationFactor(double) { return 1.0; }
namespace {
// All of it Bethe-Heitler, so that a run of either model choice sees the constant.
void writeConstant(double* sigma) {
  sigma[componentIndex(TOstrelComponent::kBetheHeitler)] = constantModel::sigma;
  sigma[componentIndex(TOstrelComponent::kTotal)] = constantModel::sigma;
}
}  // namespace
void TOstrel::GetSigma(double, int, double* sigma) { writeConstant(sigma); }
void TOstrel::SigmaAtPhi(double, double, double* sigma) { writeConstant(sigma); }
// A polarised target changes nothing: the constant has no spin parts.
void TOstrel::SigmaAtPhi(double, double, const TOstrelTargetSpin&, double, double* sigma) { writeConstant(sigma); }
void TOstrel::SpinStructureAtPhi(double, TOstrelSpinStructure& out) {
  out = {};
  writeConstant(out.UU.data());
}
