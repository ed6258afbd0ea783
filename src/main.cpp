// dvcsgen: generates 20000 DVCS events e p -> e' p' gamma into
// eventravu_Vindle.out. Takes no arguments.

#include "CrossSectionGate.h"
#include "EventFile.h"
#include "TROOT.h"
#include "runGenerator.h"

#include <iostream>

// The framework context, there before anything else of the framework.
TROOT root("whatt", "This is just for the ROOT object");

int main() {
  try {
    const RunSummary run = runGenerator(std::cout);
    if (run.aboveCeilingCount > 0 || run.notANumberCount > 0)
      std::cerr << "dvcsgen: warning: the cross-section model gave a value above the acceptance ceiling "
                << kSigmaCeiling << " on " << run.aboveCeilingCount
                << " trials (accepted with certainty) and a value that is not a number on "
                << run.notANumberCount << " trials (rejected)" << std::endl;
    return 0;
  } catch (const EventFileError& e) {
    std::cerr << "dvcsgen: " << e.what() << std::endl;
    return 1;
  }
}
