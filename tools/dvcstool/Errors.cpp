/*
 * Turns arbitrary bytes into text fit for an error message. Both public functions cut their input
 * first and then pass it byte by byte through one escaping helper, so the limits count input bytes
 * and the escaped result can be longer than them.
 */
#include "Errors.h"

namespace dvcsio {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends byte `c`, escaped unless it is printable ASCII (or, with
// `escapeQuotes`, a quote or a backslash).
void appendEscaped(std::string& out, unsigned char c, bool escapeQuotes) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\'':
    case '\\':
      if (escapeQuotes) out += '\\';
      out += static_cast<char>(c);
      return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7f) {
    out += static_cast<char>(c);
  } else {
    out += "\\x";
    // The unsigned type keeps both halves between 0 and 15, as the table index needs: 0xe9 gives e
    // and 9, written as \xe9.
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xf];
  }
}

}  // namespace

std::string quoteInput(std::string_view text) {
  std::string out = "'";
  const std::string_view shown = text.substr(0, kQuotedPrefix);
  for (char c : shown) appendEscaped(out, static_cast<unsigned char>(c), true);
  out += '\'';
  if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string printable(std::string_view message) {
  const std::string_view shown = message.substr(0, kMessageLimit);
  std::string out;
  out.reserve(shown.size());
  for (char c : shown) appendEscaped(out, static_cast<unsigned char>(c), false);
  if (shown.size() < message.size()) out += "... (" + std::to_string(message.size()) + " bytes)";
  return out;
}

}  // namespace dvcsio
