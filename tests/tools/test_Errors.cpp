/*
 * Pins down how untrusted text is made fit for messages: quoteInput wraps and escapes one piece of
 * input and cuts it at kQuotedPrefix bytes, while printable treats a whole message, adds no quotes
 * and cuts at kMessageLimit. Both state the full size when they cut.
 */
#include "Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dvcsio::kQuotedPrefix;

TEST(Errors, QuotedInputIsEscapedAndCut) {
  // The longest input that is quoted whole. One byte more is reported as 41 bytes, so these cases
  // hold for a prefix of 40.
  const std::string atLimit(kQuotedPrefix, 'a');
  // The NUL case passes its length of 4 explicitly, since a plain literal would end at the NUL and
  // test only "a".
  const struct {
    const char* name;
    std::string input;
    std::string quoted;
  } cases[] = {
      {"plain", "1.2.5", "'1.2.5'"},
      {"empty", "", "''"},
      {"quote and backslash", "a'b\\c", "'a\\'b\\\\c'"},
      {"line ends and tab", "a\nb\r\tc", "'a\\nb\\r\\tc'"},
      {"terminal escape", "\x1b[2J", "'\\x1b[2J'"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "'a\\x00b\\x7f'"},
      {"bytes beyond ASCII", "\xc3\xa9", "'\\xc3\\xa9'"},
      {"exactly the prefix", atLimit, "'" + atLimit + "'"},
      {"one byte more", atLimit + "b", "'" + atLimit + "'... (41 bytes)"},
      // The cut counts input bytes, before their escapes.
      {"escapes near the cut", std::string(kQuotedPrefix - 1, 'a') + "\n\n", "'" +
       std::string(kQuotedPrefix - 1, 'a') + "\\n'... (41 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(dvcsio::quoteInput(c.input), c.quoted) << c.name;
}

// Quotes already in the message stay unescaped here, unlike in quoteInput; otherwise input quoted
// earlier would be altered a second time.
TEST(Errors, MessagesReachTheTerminalPrintable) {
  EXPECT_EQ(dvcsio::printable("f.out:3: column 2: 'x' is not a number"), "f.out:3: column 2: 'x' is not a number");
  EXPECT_EQ(dvcsio::printable("dir\nname\x1b: cannot open"), "dir\\nname\\x1b: cannot open");
  // The number reported is the size before the cut, limit plus 10, not the 10 bytes dropped.
  const std::string huge(dvcsio::kMessageLimit + 10, 'p');
  EXPECT_EQ(dvcsio::printable(huge), std::string(dvcsio::kMessageLimit, 'p') + "... (" +
                                         std::to_string(huge.size()) + " bytes)");
}

}  // namespace
