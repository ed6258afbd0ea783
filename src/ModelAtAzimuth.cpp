/*
 * Builds its model from the same option and component helpers as CrossSectionGate.
 */
#include "ModelAtAzimuth.h"

#include "CrossSectionGate.h"

namespace dvcsgen {

// Stores no reference to the settings, unlike the gate.
ModelAtAzimuth::ModelAtAzimuth(const RunSettings& settings)
    : fModel(settings.beamEnergy, modelOptions(settings)), fSampledIndex(sampledComponent(settings)) {}

}  // namespace dvcsgen
