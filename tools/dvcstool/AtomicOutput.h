#pragma once
// Writing an output file so that nothing half-written ever carries its name:
// the content goes to a temporary file in the same directory, which is
// renamed onto the output only once it is complete.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace dvcsio {

// Outputs that may be written at the same time (by as many threads).
inline constexpr std::size_t kMaxOutputsAtOnce = 256;

// Creates `path` with what `fill` writes. Throws OutputError, naming `path`
// and the system's reason, when the output cannot be created, written,
// closed or renamed, or when `fill` throws; the temporary file is removed
// and an older file at `path` stays as it was.
void writeAtomically(const std::string& path, const std::function<void(std::ostream&)>& fill);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary files of the
// outputs being written, then end the program as they would have (the
// signal's default action, raised again). A signal the program ignores stays
// ignored. For the program's main, once.
void removeTemporaryOnSignals();

}  // namespace dvcsio
