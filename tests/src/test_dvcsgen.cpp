// The program as a user runs it, in a scratch directory: once built with the
// scripted model, and with the real model.

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr const char* kEventFile = "eventravu_Vindle.out";

struct Outcome {
  int status = -1;  // exit status
  std::string out, err;
};

// Runs `program` with `arguments` in `dir`, capturing both streams.
Outcome run(const std::string& program, const ScratchDir& dir, const std::string& arguments = "") {
  const std::string command = "cd '" + dir.path().string() + "' && '" + program + "' " + arguments +
                              " > ../" + dir.path().filename().string() + ".out 2> ../" +
                              dir.path().filename().string() + ".err";
  const int wait = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  const auto base = dir.path().parent_path() / dir.path().filename();
  o.out = readFile(base.string() + ".out");
  o.err = readFile(base.string() + ".err");
  std::filesystem::remove(base.string() + ".out");
  std::filesystem::remove(base.string() + ".err");
  return o;
}


// A number in the stream's general notation: [-]digits[.digits][e(+|-)dd...], inf or nan.
bool isNumber(const std::string& s) {
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const std::string body = s.substr(i);
  if (body == "inf" || body == "nan") return true;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - start;
  };
  if (digits() == 0) return false;
  if (i < s.size() && s[i] == '.' && (++i, digits() == 0)) return false;
  if (i < s.size() && s[i] == 'e') {
    if (++i == s.size() || (s[i] != '+' && s[i] != '-')) return false;
    ++i;
    if (digits() < 2) return false;
  }
  return i == s.size();
}

// The count after `prefix` when `line` is exactly prefix + decimal digits, else -1.
long long countAfter(const std::string& line, const std::string& prefix) {
  if (!line.starts_with(prefix) || line.size() == prefix.size()) return -1;
  const std::string digits = line.substr(prefix.size());
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoll(digits);
}

class Dvcsgen : public ::testing::TestWithParam<std::string> {};

TEST_P(Dvcsgen, CompleteRunsAreIdenticalWhateverTheArguments) {
  ScratchDir first, second;
  { std::ofstream(second / kEventFile) << std::string(100000, '9') << "\n"; }
  // The two runs side by side, to halve the wait for a slow model.
  auto later = std::async(std::launch::async, [&] { return run(GetParam(), second, "--events 5 -o other.out"); });
  const Outcome a = run(GetParam(), first);
  const Outcome b = later.get();
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  const std::string events = readFile(first / kEventFile);
  EXPECT_TRUE(events == readFile(second / kEventFile)) << "an older file is replaced, not appended to";

  // 20 progress lines at 1000, 2000, ... and the summary one past the last count.
  const std::vector<std::string> lines = splitLines(a.out);
  ASSERT_EQ(lines.size(), 21u) << a.out;
  long long lastCount = -1;
  for (int i = 0; i < 20; ++i) {
    const std::string head = " i: " + std::to_string(1000 * (i + 1)) + " N: ";
    const long long count = countAfter(lines[i], head);
    ASSERT_GT(count, lastCount) << lines[i];
    lastCount = count;
  }
  EXPECT_EQ(countAfter(lines[20], " N: "), lastCount + 1) << lines[20];
  EXPECT_EQ(a.out.back(), '\n');

  // 20000 lines of 15 numbers, single spaces, nothing before or after.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), '\n');
  const std::vector<std::string> eventLines = splitLines(events);
  EXPECT_EQ(eventLines.size(), 20000u);
  for (std::size_t i = 0; i < eventLines.size(); ++i) {
    std::vector<std::string> fields{""};
    for (char c : eventLines[i]) {
      if (c == ' ') fields.emplace_back(); else fields.back().push_back(c);
    }
    ASSERT_EQ(fields.size(), 15u) << "line " << i + 1 << ": " << eventLines[i];
    for (const std::string& f : fields) ASSERT_TRUE(isNumber(f)) << "line " << i + 1 << ": '" << f << "'";
  }

  // Standard error holds at most the one warning about out-of-range model values.
  const std::vector<std::string> errLines = splitLines(a.err);
  ASSERT_LE(errLines.size(), 1u) << a.err;
  if (GetParam() == DVCSGEN_SCRIPTED) {
    ASSERT_EQ(errLines.size(), 1u) << "the scripted model goes out of range";
  }
  if (!errLines.empty()) {
    EXPECT_TRUE(errLines[0].starts_with("dvcsgen: warning: ")) << errLines[0];
    EXPECT_NE(errLines[0].find("ceiling 20 on "), std::string::npos) << errLines[0];
  }
}

TEST_P(Dvcsgen, EventFileFailuresEndWithOneMessageAndStatusOne) {
  const struct {
    const char* name;
    void (*prepare)(const std::filesystem::path&);
    int error;
  } cases[] = {
      {"a directory in the file's place", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       EISDIR},
      {"the file on a full device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); },
       ENOSPC},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.prepare(dir / kEventFile);
    const Outcome o = run(GetParam(), dir);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, "") << c.name << ": stops before any progress line";
    EXPECT_EQ(o.err, std::string("dvcsgen: cannot ") + (c.error == EISDIR ? "open " : "write to ") + kEventFile +
                         (c.error == EISDIR ? " for writing: " : ": ") + std::strerror(c.error) + "\n")
        << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Dvcsgen, ::testing::Values(DVCSGEN_SCRIPTED, DVCSGEN_REAL),
                         [](const auto& info) { return info.index == 0 ? std::string("scripted") : std::string("real"); });

}  // namespace
