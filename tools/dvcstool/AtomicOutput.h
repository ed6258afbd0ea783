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

// The same, with a descriptor of the temporary file beside the stream: what
// `fill` writes through the stream, once flushed, may be followed by what it
// appends through the descriptor (appendFile).
void writeAtomically(const std::string& path, const std::function<void(std::ostream&, int)>& fill);

// Appends the whole file of descriptor `from`, from its start, to the file of
// descriptor `to`, in the kernel where it can (copy_file_range). Throws
// OutputError, with errno the system's reason, which writeAtomically adds to
// its message.
void appendFile(int from, int to);

// A file without a name, in the directory of `besidePath` (else in the
// temporary directory, where that file system has no unnamed files), open
// for reading and writing: it vanishes with its descriptor or the process,
// whatever ends it. Throws OutputError naming `besidePath` and the system's
// reason when it cannot be made. The caller closes the descriptor.
int openUnnamedFile(const std::string& besidePath);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary files of the
// outputs being written, then end the program as they would have (the
// signal's default action, raised again). A signal the program ignores stays
// ignored. For the program's main, once.
void removeTemporaryOnSignals();

}  // namespace dvcsio
