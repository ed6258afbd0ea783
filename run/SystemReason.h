#pragma once
// The system's reason for a failure, as the messages of every stage give it.

#include <cstring>
#include <string>

namespace dvcsgen {

// strerror of `error`; a stream may fail without setting errno.
inline std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace dvcsgen
