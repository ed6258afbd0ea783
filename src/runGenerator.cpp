#include "runGenerator.h"

#include "CrossSectionGate.h"
#include "RunConstants.h"
#include "TRandom.h"
#include "buildFinalState.h"
#include "sampleKinematics.h"

#include <optional>
#include <ostream>

RunSummary runGenerator(std::ostream& out, const std::filesystem::path& eventFilePath) {
  EventFile eventFile(eventFilePath);
  std::optional<CrossSectionGate> gate(std::in_place);
  std::int64_t trialCount = 0;
  TRandom random(kRandomSeed);
  std::int64_t acceptedCount = 0;

  do {
    TrialKinematics k = drawKinematics(random);
    // The final state and the scalars that only it reads draw nothing, and the
    // verdict does not depend on them: they are made for written events only.
    if (gate->acceptTrial(k, random)) {
      completeKinematics(k);
      eventFile.writeEventLine(k, buildFinalState(k));
      ++acceptedCount;
      if (acceptedCount % kProgressInterval == 0)
        out << " i: " << acceptedCount << " N: " << trialCount << std::endl;
    }
    ++trialCount;
  } while (acceptedCount < kEventsWanted);

  out << " N: " << trialCount << std::endl;
  eventFile.close();
  const RunSummary summary{trialCount, acceptedCount, gate->aboveCeilingCount(), gate->notANumberCount()};
  gate.reset();  // the model goes after the file is closed
  return summary;
}
