#pragma once
// The faults a user of the tool can meet; each message names the file and,
// where there is one, the line.

#include <stdexcept>

namespace dvcsio {

// A fault in an input file or an input value.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An output that cannot be written completely.
class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace dvcsio
