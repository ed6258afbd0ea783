#include "ModelAtAzimuth.h"

#include "ModelOptions.h"

namespace dvcsgen {

ModelAtAzimuth::ModelAtAzimuth(const RunSettings& settings)
    : fModel(settings.beamEnergy, modelOptions(settings)), fSampledIndex(componentIndex(sampledComponent(settings))) {}

}  // namespace dvcsgen
