// A model whose total cross-section is a set constant and that costs nothing,
// so that a benchmark of the trial shows the generator's own work.

#include "ConstantModel.h"

#include "TOstrel.h"

struct TOstrel::Impl {};

TOstrel::TOstrel(double) : fImpl(std::make_unique<Impl>()) {}
TOstrel::TOstrel(double beamEnergy, const TOstrelOptions&) : TOstrel(beamEnergy) {}
TOstrel::~TOstrel() = default;
void TOstrel::Kin(double, double, double) {}
// All of it Bethe-Heitler, so that a run of either model choice sees the constant.
void TOstrel::GetSigma(double, int, double* sigma) { sigma[0] = sigma[3] = constantModel::sigma; }
void TOstrel::SigmaAtPhi(double, double, double* sigma) { sigma[0] = sigma[3] = constantModel::sigma; }
