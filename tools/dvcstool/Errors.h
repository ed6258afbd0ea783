#pragma once
// The faults a user of the tool can meet; each message names the file and,
// where there is one, the line.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dvcsio {

// A fault in an input file or an input value.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Options that do not fit the inputs (exit status 2).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An output that cannot be written completely.
class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Bytes of an input shown in a message before it is cut.
inline constexpr std::size_t kQuotedPrefix = 40;

// A piece of input in single quotes for a message: cut after kQuotedPrefix
// bytes (saying how long it was), and every byte outside printable ASCII, a
// quote or a backslash written as an escape (\n, \t, \r, \', \\, \xNN).
std::string quoteInput(std::string_view text);

// Bytes of a message shown before it is cut: room for a path of PATH_MAX
// (4096) and the words around it.
inline constexpr std::size_t kMessageLimit = 8192;

// A message as it may reach a terminal: the bytes outside printable ASCII
// escaped as in quoteInput, quotes and backslashes left alone, and a message
// longer than kMessageLimit cut there (saying how long it was).
std::string printable(std::string_view message);

}  // namespace dvcsio
