#pragma once
// A file written whole or not at all: its content goes to a temporary file
// beside it, which is then renamed over it, so that no reader ever finds a
// half-written file under its name.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dvcsgen {

// A file that could not be written; what() names it, what it is and the
// system's reason.
class AtomicFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes `content` to `path` through a temporary file beside it, readable by
// the user's umask. `what` names the file in messages ("the run record").
// A symbolic link at `path` is refused (the rename would replace it); on any
// failure the temporary file is removed and `path` keeps what it held.
// Throws AtomicFileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content, const std::string& what);

}  // namespace dvcsgen
