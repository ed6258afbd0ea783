/*
 * Extracts the trial count from the last line of a saved generator log and refuses whatever might
 * be a partial or foreign log. Earlier lines serve only to number the last one for messages.
 */
#include "TrialCount.h"

#include <algorithm>
#include <charconv>

#include "EventReader.h"

namespace dvcsio {
namespace {
constexpr std::string_view kSummaryPrefix = " N: ";
constexpr std::string_view kProgressPrefix = " i: ";
}  // namespace

long long parseTrialCount(std::string_view text, const std::string& name) {
  if (text.empty()) throw InputError(name + ": is empty, no summary line \" N: <count>\"");
  // The summary is the last line; the generator ends every line with a newline.
  if (text.back() != '\n') {
    throw InputError(name + ": last line has no newline: the log is truncated");
  }
  text.remove_suffix(1);
  const std::size_t start = text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
  const std::size_t lineNumber =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + start, '\n'));
  std::string_view line = text.substr(start);
  // A log that passed through Windows ends its lines in CR LF.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
  if (line.starts_with(kProgressPrefix)) {
    throw InputError(where + "last line is a progress line, not the summary \" N: <count>\": "
                     "the run did not finish");
  }
  if (!line.starts_with(kSummaryPrefix)) {
    throw InputError(where + "last line is not the generator's summary \" N: <count>\"");
  }
  const std::string_view digits = line.substr(kSummaryPrefix.size());
  long long count = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // from_chars takes no leading blank or plus sign and reports overflow in ec; the end test
  // refuses trailing text, as in "12x".
  if (ec != std::errc() || end != digits.data() + digits.size() || count <= 0) {
    throw InputError(where + "trial count " + quoteInput(digits) + " is not a positive integer");
  }
  return count;
}

long long readTrialCount(const std::string& path) {
  return parseTrialCount(readTextFile(path), path);
}

}  // namespace dvcsio
