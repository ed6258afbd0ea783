#pragma once
// The processors this process may run on, for the programs' threads.

namespace dvcsgen {

// The processors of this process's affinity mask (at least 1); the machine's
// count where the mask cannot be read.
unsigned usableProcessors();

}  // namespace dvcsgen
