#pragma once
// The number of trials of a generator run, read from a saved copy of the
// generator's standard output: its last line is the summary " N: <count>",
// after progress lines " i: <accepted> N: <trials so far>".

#include <string>
#include <string_view>

namespace dvcsio {

// Parses the text of a generator log, lines ending in LF or CR LF; `name`
// labels the messages. Throws
// InputError when the last line is not the summary line (a run that did not
// finish, or not a generator log) or the count is not a positive integer.
long long parseTrialCount(std::string_view text, const std::string& name);

// Reads the log at `path` and parses it; throws InputError also when the file
// cannot be read.
long long readTrialCount(const std::string& path);

}  // namespace dvcsio
