// The program as a user runs it, in a scratch directory: once built with the
// scripted model, and with the real model.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <sstream>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::splitLines;

namespace {

// The names a run uses when it is given no -o. With -o NAME the record becomes NAME.json beside
// it, and the tests below rely on that pairing.
constexpr const char* kEventFile = "eventravu_Vindle.out";
constexpr const char* kRecordFile = "eventravu_Vindle.out.json";

// Status stays -1 when the process did not exit by itself, so a crash cannot pass for one of the
// expected statuses 0, 1 or 2.
struct Outcome {
  int status = -1;  // exit status
  std::string out, err;
};

// Runs `program` with `arguments` in `dir`, capturing both streams.
Outcome run(const std::string& program, const ScratchDir& dir, const std::string& arguments = "") {
  // Both streams go to files beside the scratch directory, named after it: entries(dir) then lists
  // just what the program left there, and runs in different directories do not share a capture
  // file. The arguments are not quoted here, so the shell splits them and honours quotes written
  // in a test case, as in --events ' 6'.
  const std::string command = "cd '" + dir.path().string() + "' && '" + program + "' " + arguments +
                              " > ../" + dir.path().filename().string() + ".out 2> ../" +
                              dir.path().filename().string() + ".err";
  const int wait = std::system(command.c_str());
  Outcome o;
  // std::system returns a wait status, not an exit status, so 2 << 8 has to be decoded to 2;
  // anything but a normal exit becomes -1.
  o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  const auto base = dir.path().parent_path() / dir.path().filename();
  o.out = readFile(base.string() + ".out");
  o.err = readFile(base.string() + ".err");
  // The captures lie outside the scratch directory, so they are removed here by hand. A later run
  // in the same directory writes to the same two names.
  std::filesystem::remove(base.string() + ".out");
  std::filesystem::remove(base.string() + ".err");
  return o;
}

// Runs the shell command `line` in `dir` under bash; standard error is captured,
// standard output goes where `line` sends it.
Outcome runShell(const ScratchDir& dir, const std::string& line) {
  const auto err = dir.path().string() + ".err";
  // The line stands inside the double quotes of an outer shell, which expands dollar signs before
  // bash sees them; a case that needs bash's own variable must escape it, as the PIPESTATUS case
  // does. A redirection of standard error within the line overrides the capture made here.
  const std::string command = "bash -c \"cd '" + dir.path().string() + "' && " + line + "\" 2> '" + err + "'";
  const int wait = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  o.err = readFile(err);
  std::filesystem::remove(err);
  return o;
}

// The names in a directory.
std::vector<std::string> entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting lets callers compare the result with a
  // literal list or with an earlier listing.
  std::sort(names.begin(), names.end());
  return names;
}

// The numbers of each line of an event file.
std::vector<std::vector<double>> eventColumns(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : splitLines(text)) {
    std::istringstream in(line);
    std::vector<double> row;
    // Extraction stops at the first token that is no number, so a malformed line gives a short
    // row. Callers that check for 15 or 16 columns catch it there.
    for (double v; in >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// The run record at `path`, parsed.
nlohmann::json readRecord(const std::filesystem::path& path) { return nlohmann::json::parse(readFile(path)); }

// A number in the stream's general notation: [-]digits[.digits][e(+|-)dd...], inf or nan.
bool isNumber(const std::string& s) {
  // The index i is the one position in the string: the digits lambda moves it over a run of digits
  // and returns how many there were. For "-1.5e-05" it skips the sign, reads 1 digit, the point, 1
  // digit, the e and its sign, then 2 digits, and ends at the size, which is the final test.
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const std::string body = s.substr(i);
  // Accepted with or without a leading minus, since the body starts after the sign.
  if (body == "inf" || body == "nan") return true;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - start;
  };
  if (digits() == 0) return false;
  // The comma expression steps over the point only when there is one, then demands a digit: "12"
  // passes on unchanged, "12." is refused.
  if (i < s.size() && s[i] == '.' && (++i, digits() == 0)) return false;
  if (i < s.size() && s[i] == 'e') {
    // The increment is compared with the size before the character is read, so a string ending in
    // e is refused without reading past its end. The exponent needs its sign: "1e5" is not
    // accepted.
    if (++i == s.size() || (s[i] != '+' && s[i] != '-')) return false;
    ++i;
    // Streams write at least two exponent digits, as in 1e-05, so a single one marks a number
    // written by other means.
    if (digits() < 2) return false;
  }
  return i == s.size();
}

// The count after `prefix` when `line` is exactly prefix + decimal digits, else -1.
long long countAfter(const std::string& line, const std::string& prefix) {
  // An empty remainder is refused here because std::stoll throws when it finds no digits. The
  // result -1 cannot be mistaken for a count, as a minus sign is not among the characters accepted
  // below.
  if (!line.starts_with(prefix) || line.size() == prefix.size()) return -1;
  const std::string digits = line.substr(prefix.size());
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoll(digits);
}

// The parameter is the path of the program to run; the instantiation at the end of the file
// supplies one built with the scripted model and one with the real model.
class Dvcsgen : public ::testing::TestWithParam<std::string> {};

TEST_P(Dvcsgen, CompleteRunsAreIdentical) {
  // The second directory gets an older event file of 100000 nines before its run. The run with no
  // arguments replaces it without --overwrite, and a single byte of it left over would break the
  // comparison of the two event files.
  ScratchDir first, second;
  { std::ofstream(second / kEventFile) << std::string(100000, '9') << "\n"; }
  // The two runs side by side, to halve the wait for a slow model.
  auto later = std::async(std::launch::async, [&] { return run(GetParam(), second); });
  // This run goes on in the test's own thread while the other one is in the background. Each has
  // its own directory and capture files, so the two share nothing that is written.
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
  // Starting at -1 makes the strict comparison do two jobs: counts must rise from line to line,
  // and a malformed line, for which countAfter gives -1, fails even when it is the first.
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
    // The line is split by hand because stream extraction would swallow repeated spaces. Starting
    // from one empty field, a leading, doubled or trailing space leaves an empty field, which
    // changes the field count and is refused by isNumber.
    std::vector<std::string> fields{""};
    for (char c : eventLines[i]) {
      if (c == ' ') fields.emplace_back(); else fields.back().push_back(c);
    }
    ASSERT_EQ(fields.size(), 15u) << "line " << i + 1 << ": " << eventLines[i];
    for (const std::string& f : fields) ASSERT_TRUE(isNumber(f)) << "line " << i + 1 << ": '" << f << "'";
  }

  // Standard error holds at most the one warning about out-of-range model values.
  const std::vector<std::string> errLines = splitLines(a.err);
  // An assertion, not an expectation: the code below reads errLines[0] on the understanding that
  // it is the whole of standard error.
  ASSERT_LE(errLines.size(), 1u) << a.err;
  // The scripted model must produce the warning, so that its form is checked at least once; the
  // real model may run with or without it.
  if (GetParam() == DVCSGEN_SCRIPTED) {
    ASSERT_EQ(errLines.size(), 1u) << "the scripted model goes out of range";
  }
  if (!errLines.empty()) {
    EXPECT_TRUE(errLines[0].starts_with("dvcsgen: warning: ")) << errLines[0];
    EXPECT_NE(errLines[0].find("ceiling 20 on "), std::string::npos) << errLines[0];
  }

  // The record of the run: completed, with the counts of the summary line.
  const auto record = readRecord(first / kRecordFile);
  EXPECT_EQ(record["state"], "completed");
  // The run with no arguments uses the root-lcg generator at seed 65539. Giving --seed would
  // switch to philox, as the options test checks.
  EXPECT_EQ(record["generator"], "root-lcg");
  EXPECT_EQ(record["seed"], 65539);
  // Ties the record to standard output: the number of trials equals the count printed on the
  // summary line.
  EXPECT_EQ(record["counts"]["trials"], lastCount + 1);
  EXPECT_EQ(record["counts"]["accepted"], 20000);
  EXPECT_EQ(record["event_file_lines"], 20000);
  EXPECT_EQ(record["event_file_bytes"], events.size());
  // This is 2 pi times a Q2 range 3 GeV^2 wide, 6 pi = 18.8495..., compared exactly: the number
  // must survive being written to JSON and read back without losing a bit.
  EXPECT_EQ(record["settings"]["volume_factor_rad_gev2"].get<double>(), 18.84955592153876);
}

TEST_P(Dvcsgen, EventFileFailuresEndWithOneMessageAndStatusOne) {
  // The path is put in single quotes so that the shell takes it as one word inside the longer
  // command lines of the cases.
  const std::string p = "'" + GetParam() + "'";
  const struct {
    const char* name;
    std::string line;     // the shell command
    std::string message;  // the whole of standard error
    bool started;         // whether the run began (a failed record), or was refused before it
  } cases[] = {
      {"a directory in the file's place", "mkdir " + std::string(kEventFile) + " && " + p + " > /dev/null",
       std::string("dvcsgen: cannot open ") + kEventFile + " for writing: " + std::strerror(EISDIR) + "\n", false},
      // A file-size limit of 4 KiB, its signal ignored: the write fails with EFBIG, as on a full disk.
      {"the file beyond its size limit", "trap '' XFSZ; ulimit -f 4; " + p + " > /dev/null",
       std::string("dvcsgen: cannot write to ") + kEventFile + ": " + std::strerror(EFBIG) + "\n", true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const Outcome o = runShell(dir, c.line);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.err, c.message) << c.name;
    if (c.started) {
      // A run that had begun leaves a record even when it fails; one refused before it began
      // leaves none, which the other branch checks.
      EXPECT_EQ(readRecord(dir / kRecordFile)["state"], "failed") << c.name;
      const std::string events = readFile(dir / kEventFile);
      EXPECT_TRUE(!events.empty() && events.back() == '\n') << c.name << ": whole lines only";
      // The record must give the size of the file as it is left after the failure, not the number
      // of bytes the run tried to write.
      EXPECT_EQ(readRecord(dir / kRecordFile)["event_file_bytes"], events.size()) << c.name;
    } else {
      // The one entry is the directory that the case itself made in the event file's place.
      EXPECT_EQ(entries(dir), std::vector<std::string>{kEventFile}) << c.name << ": no record of a refused run";
    }
  }
}

// The program with the scripted model: its options, its refusals and its
// failures, each cheap to run.
class DvcsgenOptions : public ::testing::Test {
protected:
  const std::string program = DVCSGEN_SCRIPTED;
};

// What a terminal shows as standard error, as a pipe would have taken it:
// the bar's redraws ("\r" line "\033[K") removed, the terminal's "\r\n" a "\n".
std::string withoutBar(std::string text) {
  // The position is not advanced after an erase, because the text that follows moves up to it.
  // Each pass removes one carriage return, so the loop ends. For example "\r5% ETA 3
  // s\033[Kdvcsgen: x\r\n" loses the redraw first, then the second carriage return, leaving
  // "dvcsgen: x\n".
  for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos;) {
    // A terminal turns a newline into "\r\n". This has to be tested before the search for the
    // clear code, or the end of a message would be taken for the start of a redraw and the text
    // after it erased.
    if (at + 1 < text.size() && text[at + 1] == '\n') {
      text.erase(at, 1);
      continue;
    }
    // The clear sequence is three characters long, hence end + 3. A redraw without one is erased
    // up to the end of the text.
    const std::size_t end = text.find("\033[K", at);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
  }
  return text;
}

// The progress bar goes to standard error only when that is a terminal (a
// pseudo-terminal of script(1)), never for the run with no arguments, and
// changes nothing else: standard output, the event file, the messages.
TEST_F(DvcsgenOptions, AProgressBarOnlyOnATerminal) {
  // Long enough for several redraws of the bar (some seconds here).
  const std::string args = "--seed 3 -n 300000";
  ScratchDir piped, pipedDefault;
  // The two piped runs are the reference for the terminal runs below: same arguments, same
  // expected output, messages and events.
  const Outcome o = run(program, piped, args);
  const Outcome d = run(program, pipedDefault);
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(d.status, 0) << d.err;
  for (const std::string& err : {o.err, d.err}) {
    EXPECT_EQ(err.find('\r'), std::string::npos) << "a progress bar in a pipe";
    EXPECT_EQ(err.find("ETA"), std::string::npos) << err;
  }
  // The pipe checks above have already been made at this point; only the terminal half of the test
  // is skipped where script(1) is not installed.
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
  ScratchDir tty;
  // In script(1), -e passes on the program's exit status, -c gives the command, and /dev/null
  // takes the typescript. The inner redirection sends standard output to run.log, so what reaches
  // the pseudo-terminal, and thus terminal.txt, is standard error alone.
  const Outcome t = runShell(tty, "script -qec '" + program + " " + args + " > run.log' /dev/null > terminal.txt");
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string terminal = readFile(tty / "terminal.txt");
  // Looks for a redraw together with its clear code, which shows that the bar was really drawn.
  // Without this the comparison below could pass on a run that showed no bar.
  EXPECT_NE(terminal.find("/300000 events\033[K"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("% ETA "), std::string::npos) << terminal;
  // The whole of what is left is compared with the piped run's standard error, so a piece of the
  // bar that stays on the screen fails as much as a changed message.
  EXPECT_EQ(withoutBar(terminal), o.err) << "the bar changed the messages, or was not cleared";
  EXPECT_EQ(readFile(tty / "run.log"), o.out);
  EXPECT_TRUE(readFile(tty / kEventFile) == readFile(piped / kEventFile)) << "the bar changed the event file";
  // The run with no arguments shows no bar: only its messages.
  ScratchDir plain;
  ASSERT_EQ(runShell(plain, "script -qec '" + program + " > run.log' /dev/null > terminal.txt").status, 0);
  const std::string plainTerminal = readFile(plain / "terminal.txt");
  EXPECT_EQ(plainTerminal.find("ETA"), std::string::npos) << plainTerminal;
  // Compared with the piped run with no arguments, not with the 300000-event run, as the two
  // samples need not give the same warning.
  EXPECT_EQ(withoutBar(plainTerminal), d.err);
}

TEST_F(DvcsgenOptions, HelpAndVersionPrintAndWriteNothing) {
  for (const char* args : {"--help", "-h", "--version"}) {
    ScratchDir dir;
    const Outcome o = run(program, dir, args);
    EXPECT_EQ(o.status, 0) << args;
    EXPECT_EQ(o.err, "") << args;
    // The streams are captured outside this directory, so an empty listing means neither an event
    // file nor a record was made.
    EXPECT_TRUE(entries(dir).empty()) << args << ": wrote something";
    if (std::string(args) == "--version") {
      EXPECT_TRUE(o.out.starts_with("0.")) << o.out;
    } else {
      // This list is kept by hand: an option added to the program is looked for in its help only
      // once it is named here.
      for (const char* option : {"--seed", "--events", "--trig", "--output", "--beam-energy", "--q2-min", "--q2-max",
                                 "--w2-min", "--ceiling", "--model", "--no-d-term", "--rng", "--unweighted",
                                 "--min-photon-angle", "--min-photon-electron-angle", "--beam-polarization",
                                 "--xb-max", "--t-min", "--docker", "--lund", "--target-length", "--target-center",
                                 "--target-polarization", "--target-direction", "--target-azimuth", "--check",
                                 "--overwrite", "--no-time-limit"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option << " missing from the help";
    }
  }
}

TEST_F(DvcsgenOptions, InvalidCommandLinesAreRefusedBeforeAnythingIsWritten) {
  // Several numbers sit just past a limit: 2147483648 is 2^31, one above the largest root-lcg
  // seed; 9223372036854775808 is 2^63, one above the signed 64-bit range; 18446744073709551616 is
  // 2^64 and 18446744073709551617 would wrap round to 1 in 64 bits. --trig is answered under the
  // name --events, since the two are one option.
  const struct {
    const char* args;
    const char* message;  // part of the one line on standard error
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--events 0", "the number of events 0 is not positive"},
      {"--trig=-5", "the number of events -5 is not positive"},
      {"--events many", "--events"},
      {"--beam-energy nan", "the beam energy nan GeV is not positive and finite"},
      {"--beam-energy inf", "the beam energy inf GeV is not positive and finite"},
      {"--beam-energy -5.75", "the beam energy -5.75 GeV is not positive and finite"},
      {"--beam-energy 0", "the beam energy 0 GeV is not positive and finite"},
      {"--q2-min 3 --q2-max 2", "the Q2 range [3, 2] GeV^2 is empty or inverted"},
      {"--q2-min 2 --q2-max 2", "the Q2 range [2, 2] GeV^2 is empty or inverted"},
      {"--q2-min -1", "the Q2 range [-1, 4] GeV^2 is not positive and finite"},
      {"--q2-min 20 --q2-max 30", "no allowed kinematics at Q2 = 20 GeV^2"},
      {"--q2-max 12", "no allowed kinematics at Q2 = "},
      {"--beam-energy 1", "no allowed kinematics at Q2 = "},
      {"--w2-min 0.5", "the W2 minimum 0.5 GeV^2 is not above the squared target mass"},
      {"--w2-min 30", "no allowed kinematics"},
      {"--ceiling 0", "the ceiling 0 nb/GeV^4 is not positive and finite"},
      {"--model dvcs", "--model"},
      {"--formulas bmk", "--formulas"},
      {"--cff km17", "--cff"},
      {"--rng mersenne", "--rng"},
      {"--rng root-lcg --seed 2147483648", "the root-lcg generator takes seeds from 1 to 2147483647"},
      {"--seed -3", "--seed"},
      // An option given no value: its name and its kind, not a range of 300 digits.
      {"--seed", "--seed needs a value N (see dvcsgen --help)"},
      {"--trig", "--events needs a value N (see dvcsgen --help)"},
      {"--beam-energy", "--beam-energy needs a value"},
      // Integers: exact, decimal, in range, with nothing around them.
      {"--events 0x10", "'0x10' is not an integer written in decimal digits"},
      {"--events ' 6'", "' 6' is not an integer"},
      {"--events '6 '", "'6 ' is not an integer"},
      {"--events 5.75", "'5.75' is not a whole number"},
      {"--events 2.5e0", "'2.5e0' is not a whole number"},
      {"--events 1e", "'1e' is not an integer"},
      {"--events 9223372036854775808", "'9223372036854775808' is out of range"},
      {"--events 18446744073709551617", "'18446744073709551617' is out of range"},
      {"--events 1e99999", "'1e99999' is out of range"},
      {"--seed 18446744073709551616", "'18446744073709551616' is out of range"},
      {"--seed 1e20", "'1e20' is out of range"},
      {"--seed 0x10", "'0x10' is not an integer"},
      {"--seed '5 '", "'5 ' is not an integer"},
      {"extra", "extra"},
      {"--min-photon-angle 10", "--min-photon-angle requires --unweighted"},
      {"--unweighted --ceiling 30", "--ceiling excludes --unweighted"},
      {"--beam-polarization 0.5", "--beam-polarization requires --unweighted"},
      {"--unweighted --beam-polarization 1.5", "the beam polarisation 1.5 does not lie in [-1, 1]"},
      {"--unweighted --beam-polarization nan", "the beam polarisation nan does not lie in [-1, 1]"},
      {"--unweighted --target-direction transverse", "--target-direction requires --target-polarization"},
      {"--unweighted --target-azimuth 30", "--target-azimuth requires --target-polarization"},
      {"--unweighted --target-polarization 1.2", "the target polarisation 1.2 does not lie in [-1, 1]"},
      {"--unweighted --target-polarization nan", "the target polarisation nan does not lie in [-1, 1]"},
      {"--unweighted --target-polarization 0.8 --target-direction sideways", "--target-direction"},
      {"--unweighted --target-polarization 0.8 --target-azimuth 30", "a target azimuth 30 deg needs a transverse target"},
      {"--unweighted --target-polarization 0.8 --target-direction transverse --target-azimuth inf",
       "the target azimuth is not finite"},
      {"--unweighted --target-polarization 0.8 --formulas bmk2002",
       "a polarised target needs the exact formulas: bmk2002's target-spin terms are incomplete"},
      {"--unweighted --min-photon-angle 0", "the minimum photon angle 0 deg does not lie between 0 and 180"},
      {"--unweighted --min-photon-angle 180", "the minimum photon angle 180 deg does not lie between 0 and 180"},
      {"--min-photon-electron-angle 10", "--min-photon-electron-angle requires --unweighted"},
      {"--unweighted --min-photon-electron-angle 0",
       "the minimum photon-electron angle 0 deg does not lie between 0 and 180"},
      {"--xb-max 1", "the xB floor and cap must lie in (0, 1)"},
      {"--t-min inf", "the t floor and cap must be finite and negative"},
      {"--omega-min 0.002", "--omega-min requires --radiative"},
      {"--no-isr", "--no-isr requires --radiative"},
      {"--radiative --unweighted --target-polarization 0.5", "--radiative excludes --target-polarization"},
      {"--radiative --unweighted --majorant m", "--majorant excludes --radiative"},
      {"--radiative --unweighted --write-majorant m", "--write-majorant excludes --radiative"},
      {"--majorant m", "--majorant requires --unweighted"},
      {"--write-majorant m", "--write-majorant requires --unweighted"},
      {"--unweighted --majorant m --write-majorant n", "excludes"},
      {"--unweighted --majorant-seed 0", "the majorant seed must not be 0"},
      {"--unweighted --write-majorant eventravu_Vindle.out",
       "the majorant eventravu_Vindle.out exists: give --overwrite to replace it"},
      {"--radiative --omega-min 0", "the photon threshold omega_min 0 GeV is not positive and finite"},
      {"--radiative --omega-max 6", "the widening cut omega_max 6 GeV does not lie in [0, beam energy)"},
      {"--radiative --eprime-min 0", "the lowest electron energy E'_min 0 GeV is not positive and finite"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // The older sample lies at the default name and most cases do not ask for --overwrite, yet the
    // message wanted is the one about the option: bad settings are reported ahead of the existing
    // file. The same file serves as the existing majorant in the case that names it.
    const std::string old = "an older sample\n";
    { std::ofstream(dir / kEventFile) << old; }
    const Outcome o = run(program, dir, c.args);
    // Status 2 stands for a command line that is refused, as against 1 for a run that fails;
    // scripts can tell the two apart by it.
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
    EXPECT_TRUE(o.err.starts_with("dvcsgen: ")) << c.args << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << ": " << o.err;
    // One newline means one message: a fault must not set off a second complaint or print the
    // usage text.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.args << ": " << o.err;
    EXPECT_EQ(entries(dir), std::vector<std::string>{kEventFile}) << c.args << ": created something";
    EXPECT_EQ(readFile(dir / kEventFile), old) << c.args << ": truncated the older sample";
  }
}

// --check, which the farm scripts run once before their jobs: the verdict
// and the message of a run, and nothing created or truncated either way.
TEST_F(DvcsgenOptions, CheckJudgesTheOptionsAsARunWouldAndWritesNothing) {
  // Some cases come in pairs that differ in one point. With the older file in place, --unweighted
  // --beam-polarization 0.5 passes only with --overwrite; at 4.4 GeV the default xB cap leaves an
  // empty region and --xb-max 0.6 opens it. The empty case passes without --overwrite because the
  // run with no arguments replaces its file.
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"", 0},
      {"--seed 3 --events 10 --output other.out --beam-energy 10.6 --model bh", 0},
      {"--unweighted --beam-polarization 0.5 --overwrite", 0},
      {"--unweighted --beam-polarization 0.5", 2},
      {"--trig 1000 --seed 3 --docker --overwrite", 0},
      {"--beam-energy 4.4 --xb-max 0.6 --overwrite", 0},
      {"--beam-energy 10.6 --q2-max 10 --xb-max 0.6 --overwrite", 0},
      {"--beam-energy 4.4 --overwrite", 2},
      {"--unweighted --target-polarization -0.8 --target-direction transverse --target-azimuth 45 --overwrite", 0},
      {"--target-polarization 0.8 --overwrite", 0},
      {"--bogus", 2},
      {"--beam-energy 1", 2},
      {"--rng root-lcg --seed 2147483648", 2},
      {"--unweighted --beam-polarization 1.5", 2},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string old = "an older sample\n";
    { std::ofstream(dir / kEventFile) << old; }
    const Outcome check = run(program, dir, std::string("--check ") + c.args);
    EXPECT_EQ(check.status, c.status) << c.args << ": " << check.err;
    EXPECT_EQ(check.out, "") << c.args;
    EXPECT_EQ(entries(dir), std::vector<std::string>{kEventFile}) << c.args << ": created something";
    EXPECT_EQ(readFile(dir / kEventFile), old) << c.args << ": truncated the older sample";
    if (c.status == 0) {
      EXPECT_EQ(check.err, "") << c.args;
    } else {
      // A refused case is run once more without --check, in its own directory with the same older
      // file, so that both commands judge the same situation. Accepted cases are not run, which
      // keeps the test short.
      ScratchDir runDir;
      { std::ofstream(runDir / kEventFile) << old; }
      // Equality of the whole text: the check must word a refusal as the run does, not only reach
      // the same verdict.
      EXPECT_EQ(check.err, run(program, runDir, c.args).err) << c.args << ": not the run's message";
    }
  }
}

// A region empty at some Q2: the message names the limit that empties it
// and offers the largest --q2-max that works with the other settings, which
// must then work, while 1 % more must not.
TEST_F(DvcsgenOptions, AnEmptyRegionNamesItsLimitAndTheLargestQ2MaxThatWorks) {
  const struct {
    const char* args;   // the settings but the Q2 maximum
    const char* q2Max;  // the Q2 maximum of the refused region
    const char* limit;  // part of the message that names the limit
    bool offersQ2Max;
  } cases[] = {
      {"--beam-energy 4.4", "4", "the xB cap --xb-max 0.5 lies below the kinematic lower limit of xB", true},
      {"--beam-energy 10.6", "10", "the xB cap --xb-max 0.5 lies below the kinematic lower limit", true},
      {"--t-min -0.3", "4", "the t floor --t-min -0.3 GeV^2 lies above the kinematic limit t_min", true},
      {"--beam-energy 2.2", "4", "the W2 minimum --w2-min 4 GeV^2 keeps xB below", false},
  };
  // The number is read from the text right after this phrase, so its wording and its closing space
  // belong to the test.
  const std::string offer = "the largest --q2-max that works with the other settings is about ";
  for (const auto& c : cases) {
    ScratchDir dir;
    const Outcome o = run(program, dir, std::string("--check ") + c.args + " --q2-max " + c.q2Max);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.limit), std::string::npos) << c.args << ": " << o.err;
    const std::size_t at = o.err.find(offer);
    // Compares two truth values, so an offer that is missing and an offer made where no Q2 maximum
    // can work both fail.
    ASSERT_EQ(at != std::string::npos, c.offersQ2Max) << c.args << ": " << o.err;
    if (!c.offersQ2Max) {
      EXPECT_NE(o.err.find("no --q2-max works with --q2-min"), std::string::npos) << o.err;
      continue;
    }
    // std::stod reads the number at the start of the rest of the message and ignores what follows
    // it.
    const double q2Max = std::stod(o.err.substr(at + offer.size()));
    std::ostringstream works, fails;
    // The stream writes six significant digits, far finer than the 1 % step used for the failing
    // case. Both commands use --check, so neither generates events.
    works << "--check " << c.args << " --q2-max " << q2Max;
    fails << "--check " << c.args << " --q2-max " << q2Max * 1.01;
    EXPECT_EQ(run(program, dir, works.str()).status, 0) << works.str();
    EXPECT_EQ(run(program, dir, fails.str()).status, 2) << fails.str();
  }
}

TEST_F(DvcsgenOptions, EachOptionChangesWhatItShould) {
  // All the runs share this directory and each names its own output, so no --overwrite is needed.
  // few.out, made first with default settings, is the reference that later runs are compared with.
  ScratchDir dir;
  // The expectation is inside the helper, so each run below is checked for success without a line
  // of its own.
  const auto generate = [&](const std::string& args) {
    const Outcome o = run(program, dir, args);
    EXPECT_EQ(o.status, 0) << args << ": " << o.err;
    return o;
  };
  const auto record = [&](const char* file) { return readRecord(dir.path() / (std::string(file) + ".json")); };

  // --events (and --trig): that many lines, and a run that stops there.
  const Outcome few = generate("--events 500 -o few.out");
  EXPECT_EQ(splitLines(readFile(dir / "few.out")).size(), 500u);
  EXPECT_TRUE(few.out.starts_with(" N: ")) << "no progress line below 1000 events: " << few.out;
  EXPECT_EQ(record("few.out")["counts"]["accepted"], 500);
  // The last line of standard output is the summary, and its count has to be the one in the
  // record.
  EXPECT_EQ(record("few.out")["counts"]["trials"], countAfter(splitLines(few.out).back(), " N: "));
  generate("--trig 500 -o trig.out");
  EXPECT_EQ(readFile(dir / "trig.out"), readFile(dir / "few.out")) << "--trig is --events";

  // Seeds: the same seed the same sample, another seed another; a seed
  // selects the Philox generator unless the old one is asked for.
  generate("--events 300 --seed 7 -o a.out");
  generate("--events 300 --seed 7 -o b.out");
  generate("--events 300 --seed 8 -o c.out");
  EXPECT_TRUE(readFile(dir / "a.out") == readFile(dir / "b.out"));
  EXPECT_FALSE(readFile(dir / "a.out") == readFile(dir / "c.out"));
  EXPECT_EQ(record("a.out")["generator"], "philox");
  EXPECT_EQ(record("a.out")["seed"], 7);
  EXPECT_EQ(record("c.out")["seed"], 8);
  generate("--events 300 --rng root-lcg --seed 65539 -o lcg.out");
  // The 300 events must be the first 300 of the 500 in few.out, so only that many bytes of it are
  // compared: asking for fewer events cuts the sample short and changes nothing before the cut.
  EXPECT_EQ(readFile(dir / "lcg.out"), readFile(dir / "few.out").substr(0, readFile(dir / "lcg.out").size()))
      << "the old generator at the default seed is the default run";
  EXPECT_EQ(record("lcg.out")["generator"], "root-lcg");

  // Seed 0: one from the clock, printed and recorded, and the run repeats from it.
  const Outcome clock = generate("--events 200 --seed 0 -o clock.out");
  const std::string firstLine = splitLines(clock.out).front();
  ASSERT_TRUE(firstLine.starts_with(" seed: ")) << clock.out;
  // The prefix " seed: " is 7 characters long; the rest of the line is the seed in decimal.
  const std::string chosen = firstLine.substr(7);
  // Compared as text, because a seed may use all 64 bits and need not fit a signed integer.
  EXPECT_EQ(record("clock.out")["seed"].dump(), chosen);
  generate("--events 200 --seed " + chosen + " -o again.out");
  EXPECT_TRUE(readFile(dir / "again.out") == readFile(dir / "clock.out")) << "seed " << chosen;

  // The Q2 range: every Q2 inside it, and a generation volume of its width.
  generate("--events 300 --q2-min 2 --q2-max 3 -o q2.out");
  for (const auto& row : eventColumns(readFile(dir / "q2.out"))) {
    ASSERT_EQ(row.size(), 15u);
    // Columns 0, 1 and 2 hold xB, Q2 and t. The edges can be tested exactly although the file has
    // rounded values: 2 and 3 are themselves six-digit numbers, so rounding a value inside the
    // range cannot carry it past them.
    EXPECT_TRUE(row[1] >= 2 && row[1] <= 3) << "Q2 " << row[1];
  }
  // The width is 3 - 2 = 1 GeV^2, which leaves the factor 2 pi, compared exactly.
  EXPECT_EQ(record("q2.out")["settings"]["volume_factor_rad_gev2"].get<double>(), 2 * std::numbers::pi);

  // The beam energy: every event balances energy and momentum with a 10.6 GeV
  // beam, and some lie where a 5.75 GeV beam cannot reach (xB below its limit).
  generate("--events 300 --beam-energy 10.6 -o clas12.out");
  constexpr double E = 10.6, M = 0.938272;
  // Six significant digits of momenta up to 10.6 GeV: 5e-5 GeV each, three particles.
  constexpr double kRounding = 2e-4;
  // A momentum near 10.6 GeV is written in steps of 1e-4 GeV, so it is off by at most 5e-5. Three
  // particles add up to 1.5e-4, which the tolerance covers.
  int beyondLowerBeam = 0;
  for (const auto& row : eventColumns(readFile(dir / "clas12.out"))) {
    ASSERT_EQ(row.size(), 15u);
    const double xB = row[0], Q2 = row[1];
    double px = 0, py = 0, pz = 0, energy = 0;
    for (int p = 0; p < 3; ++p) {
      // The momenta start at column 5, three columns to a particle, so the third one ends at
      // column 13.
      const double x = row[5 + 3 * p], y = row[6 + 3 * p], z = row[7 + 3 * p];
      px += x, py += y, pz += z;
      // Energies are rebuilt from the momenta: the first two particles count as massless and the
      // third carries the mass M.
      energy += std::sqrt(x * x + y * y + z * z + (p == 2 ? M * M : 0.0));
    }
    EXPECT_NEAR(px, 0, kRounding);
    EXPECT_NEAR(py, 0, kRounding);
    EXPECT_NEAR(pz, E, kRounding);
    EXPECT_NEAR(energy, E + M, kRounding);
    // The lower limit of xB at a beam energy E is 2 E Q2 / ((4 E^2 - Q2) M), reached when the
    // electron scatters straight back. With E = 5.75 GeV the factor 2 E is 11.5, and Q2 = 2 GeV^2
    // gives 23 / (130.25 * 0.938272) = 0.188. An event below it needs a higher beam energy.
    const double lowerBeamXMin = Q2 * 11.5 / ((4 * 5.75 * 5.75 - Q2) * M);
    beyondLowerBeam += xB < lowerBeamXMin;
  }
  // Without these events the balance above would still hold, but nothing would show that the
  // kinematic region had grown with the beam energy.
  EXPECT_GT(beyondLowerBeam, 30) << "of 300 events";
  EXPECT_EQ(record("clas12.out")["settings"]["beam_energy_gev"], 10.6);

  // The ceiling: above 30 nb/GeV^4 the scripted model never exceeds it.
  generate("--events 300 --ceiling 40 -o ceiling.out");
  EXPECT_EQ(record("ceiling.out")["counts"]["above_ceiling"], 0);
  // The counterpart to the zero above: at the default ceiling the counter does count, so the zero
  // is not just an unused field.
  EXPECT_GT(record("few.out")["counts"]["above_ceiling"], 0);

  // The model switches are recorded (the gate passes them on: its own test).
  generate("--events 100 --model bh --no-d-term --formulas bmk2002 --cff gk2009 -o bh.out");
  // Each switch is compared with few.out, which has the default. A record that ignored the option
  // would fail one of the two lines.
  EXPECT_EQ(record("bh.out")["settings"]["model"], "bh");
  EXPECT_EQ(record("bh.out")["settings"]["d_term"], false);
  EXPECT_EQ(record("few.out")["settings"]["model"], "full");
  EXPECT_EQ(record("few.out")["settings"]["d_term"], true);
  EXPECT_EQ(record("bh.out")["settings"]["formulas"], "bmk2002");
  EXPECT_EQ(record("few.out")["settings"]["formulas"], "exact");
  EXPECT_EQ(record("bh.out")["settings"]["cff_model"], "gk2009");
  EXPECT_EQ(record("few.out")["settings"]["cff_model"], "km15");

  // The caps of xB and t: every event inside them, and both recorded.
  generate("--events 300 --q2-max 3 --xb-max 0.3 --t-min -0.5 -o caps.out");
  for (const auto& row : eventColumns(readFile(dir / "caps.out"))) {
    // Both caps are six-digit numbers, so rounding in the file cannot push a value inside the cap
    // beyond it and no tolerance is needed.
    EXPECT_LE(row[0], 0.3) << "xB";
    EXPECT_GE(row[2], -0.5) << "t";
  }
  EXPECT_EQ(record("caps.out")["settings"]["xb_max_cap"], 0.3);
  EXPECT_EQ(record("caps.out")["settings"]["t_low_floor_gev2"], -0.5);
  EXPECT_EQ(record("few.out")["settings"]["xb_max_cap"], 0.5);
  EXPECT_EQ(record("few.out")["settings"]["t_low_floor_gev2"], -1.0);
  // --docker changes nothing: the CLAS12 convention's flag.
  generate("--events 500 --docker -o docker.out");
  EXPECT_EQ(readFile(dir / "docker.out"), readFile(dir / "few.out"));
}

TEST_F(DvcsgenOptions, IntegersAreReadExactlyInDecimal) {
  ScratchDir dir;
  // The values tell apart ways of reading that would go wrong: 0100 and 010 would be 64 and 8 in
  // octal; 18446744073709551615 is 2^64 - 1, which a double would round up to 2^64; 1.8e19 is
  // exact but lies above the signed 64-bit range.
  const struct {
    const char* args;
    const char* key;  // of the record
    std::uint64_t value;
  } cases[] = {
      {"--events 1e3", "events_wanted", 1000},
      {"--events 2.5E2", "events_wanted", 250},
      {"--events 0100", "events_wanted", 100},
      {"--events 1000 --seed 010", "seed", 10},
      {"--events 100 --seed 18446744073709551615", "seed", 18446744073709551615u},
      {"--events 100 --seed 1.8e19", "seed", 18000000000000000000u},
  };
  for (const auto& c : cases) {
    // Taking the last event file away lets the next case use the same name without --overwrite.
    // The old record may stay: it does not stop the run, which replaces it.
    std::filesystem::remove(dir / "n.out");
    const Outcome o = run(program, dir, std::string(c.args) + " -o n.out");
    ASSERT_EQ(o.status, 0) << c.args << ": " << o.err;
    const auto record = readRecord(dir / "n.out.json");
    // The seed stands at the top level of the record, the number of events wanted under its
    // settings.
    const auto& value = std::string(c.key) == "seed" ? record["seed"] : record["settings"][c.key];
    EXPECT_EQ(value.get<std::uint64_t>(), c.value) << c.args;
  }
}

TEST_F(DvcsgenOptions, AnEventFileIsReplacedOnlyWhenAskedAndNeverThroughALink) {
  const std::string old = "an older sample\n";
  // Two kinds of refusal: an existing file is a matter of the command line, status 2, and
  // --overwrite lifts it; a symbolic link is status 1 and stays refused with --overwrite, in a
  // check, and for the run with no arguments.
  const struct {
    const char* name;
    const char* args;
    const char* link;     // the event file a symbolic link to this, or nullptr for an older file
    int status;
    const char* message;  // part of standard error
  } cases[] = {
      {"an older file, other arguments", "-n 10", nullptr, 2,
       "the event file eventravu_Vindle.out exists: give --overwrite to replace it, or another -o"},
      {"an older file, --check", "--check -n 10", nullptr, 2, "give --overwrite"},
      {"a link, no arguments", "", "target", 1, "eventravu_Vindle.out is a symbolic link: dvcsgen never writes through one"},
      {"a link, --overwrite", "-n 10 --overwrite", "target", 1, "is a symbolic link"},
      {"a dangling link", "-n 10", "missing", 1, "is a symbolic link"},
      {"a link to a device, --check", "--check --overwrite", "/dev/null", 1, "is a symbolic link"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    { std::ofstream(dir / (c.link ? "target" : kEventFile)) << old; }
    // Relative link targets are resolved from the link's own directory, so "target" is the older
    // sample next to it, "missing" leads nowhere, and /dev/null is a device.
    if (c.link) std::filesystem::create_symlink(c.link, dir / kEventFile);
    // Taken after the link is made, so that the comparison covers what the program does and not
    // the set-up.
    const auto before = entries(dir);
    const Outcome o = run(program, dir, c.args);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.name << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.name;
    EXPECT_EQ(entries(dir), before) << c.name << ": created something";
    // Read through the real file, not the link. In the dangling and device cases this file is only
    // a bystander that must stay as it was.
    EXPECT_EQ(readFile(dir / (c.link ? "target" : kEventFile)), old) << c.name << ": changed the file";
  }
  // Asked, the run replaces the file; a link in the record's place is
  // refused as well, before anything is written.
  ScratchDir dir;
  { std::ofstream(dir / kEventFile) << old; }
  { std::ofstream(dir / "target") << old; }
  // The event file is an ordinary one this time, and --overwrite would allow it to be replaced;
  // only the record's name is a link.
  std::filesystem::create_symlink("target", dir / kRecordFile);
  const Outcome linked = run(program, dir, "-n 10 --overwrite");
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "dvcsgen: eventravu_Vindle.out.json is a symbolic link: dvcsgen never writes through one "
                        "(give the file's own name, or remove the link)\n");
  // The event file is still whole, so the record's name must be examined before the event file is
  // truncated.
  EXPECT_EQ(readFile(dir / kEventFile), old);
  EXPECT_EQ(readFile(dir / "target"), old);
  // Removes the link and not the file it points to, which clears the way for the run below.
  std::filesystem::remove(dir / kRecordFile);
  const Outcome o = run(program, dir, "-n 10 --overwrite");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(splitLines(readFile(dir / kEventFile)).size(), 10u);
  EXPECT_EQ(readRecord(dir / kRecordFile)["state"], "completed");
}

TEST_F(DvcsgenOptions, ARunThatCannotFinishStopsWithAFailure) {
  ScratchDir dir;
  // The scripted model's cross-section reaches 30, so the chance to accept a trial is at most 30 /
  // 1e308 and in practice no event comes. The run has to give up by itself, after 10^7 trials.
  const Outcome o = run(program, dir, "--ceiling 1e308 -n 10");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "dvcsgen: no event accepted in 10000000 trials: the ceiling 1e+308 nb/GeV^4 lies far above the "
                   "largest cross-section seen, 30 nb/GeV^4; the run cannot finish (--no-time-limit lets it go on)\n");
  const auto record = readRecord(dir / kRecordFile);
  EXPECT_EQ(record["state"], "failed");
  EXPECT_EQ(record["counts"]["trials"], 10000000);
}

// A run started in the background of a scratch directory, its streams into
// files there; ended by the test, by its process id.
class BackgroundRun {
public:
  // The program path has to be absolute: execv does not search PATH, and by then the child has
  // moved to the scratch directory. The arguments are taken by value because argv needs writable
  // characters.
  BackgroundRun(const std::string& program, const ScratchDir& dir, std::vector<std::string> args) : fDir(dir) {
    fPid = fork();
    if (fPid == 0) {
      // Failures in the child end with _exit, which skips the exit handlers and stream buffers
      // copied from the test process; a plain exit could print the test's pending output twice.
      // Status 127 is the shell's for a command that cannot be run.
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      // Reopened after the change of directory, so that both logs land in the scratch directory,
      // where the tests read them.
      freopen("stdout.log", "w", stdout);
      freopen("stderr.log", "w", stderr);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      // execv finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~BackgroundRun() {
    // Runs when a test leaves early on a failed assertion, or when stop gave up waiting. Waiting
    // after SIGKILL reaps the child, so it is gone before the scratch directory, declared earlier
    // in the tests, is destroyed.
    if (fPid > 0 && !fDone) {
      kill(fPid, SIGKILL);
      waitpid(fPid, nullptr, 0);
    }
  }
  pid_t pid() const { return fPid; }
  // Waits (at most kWait) until `file` in the directory holds `bytes` bytes.
  bool waitForBytes(const std::string& file, std::uintmax_t bytes) const {
    for (int i = 0; i < kWaitSteps; ++i) {
      std::error_code ec;
      // On an error, such as a file not yet created, file_size returns the largest possible value,
      // which passes the comparison; the error code, examined after the call, is what keeps the
      // wait going.
      if (std::filesystem::file_size(fDir / file, ec) >= bytes && !ec) return true;
      usleep(kStepMicroseconds);
    }
    return false;
  }
  // Sends `signal` and waits for the end; the exit status, or -1.
  int stop(int signal) {
    kill(fPid, signal);
    int status = 0;
    for (int i = 0; i < kWaitSteps; ++i) {
      // Polls without blocking, so that a program that ignores the signal makes the test fail
      // after the time limit instead of hanging it. In that case fDone stays false and the
      // destructor kills the process.
      if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fDone = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(kStepMicroseconds);
    }
    return -1;
  }

private:
  static constexpr int kWaitSteps = 3000;              // 60 s in all
  static constexpr useconds_t kStepMicroseconds = 20000;
  // Held by reference: the directory must outlive this object, so tests declare it first.
  const ScratchDir& fDir;
  pid_t fPid = -1;
  // Set once the child has been reaped. From then on its process id may belong to another process,
  // so the destructor must not signal it.
  bool fDone = false;
};

TEST_F(DvcsgenOptions, ASignalEndsTheRunAsASampleOfItsTrialsUnderItsLock) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    // So many events that the run cannot finish before the signal, with the time limit switched
    // off so that it does not stop itself either.
    BackgroundRun background(program, dir, {"-n", "1e12", "--no-time-limit", "--seed", "5", "-o", "ev.out"});
    ASSERT_TRUE(background.waitForBytes("ev.out", 200000)) << "the run wrote no events";

    // A second writer of the file stops at once, naming the first.
    const Outcome second = run(program, dir, "-n 10 --overwrite -o ev.out");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "dvcsgen: ev.out is being written by another run (process " +
                              std::to_string(background.pid()) + "): wait for it to end, or choose another -o\n");

    // SIGHUP, SIGINT and SIGTERM give 129, 130 and 143. stop returns -1 for a process killed by a
    // signal, so these values also show that the program caught it and ended on its own terms.
    ASSERT_EQ(background.stop(signal), 128 + signal) << strsignal(signal);
    const auto record = readRecord(dir / "ev.out.json");
    EXPECT_EQ(record["state"], "interrupted") << strsignal(signal);
    EXPECT_EQ(record["reason"], "stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
    const std::string events = readFile(dir / "ev.out");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), '\n') << "the last line is whole";
    // This count is used twice: it must match the lines in the file, and it is the number of
    // events asked of the complete run below.
    const long long accepted = record["counts"]["accepted"].get<long long>();
    EXPECT_EQ(static_cast<long long>(splitLines(events).size()), accepted);
    EXPECT_EQ(record["event_file_bytes"], events.size());
    const std::string out = readFile(dir / "stdout.log");
    EXPECT_EQ(countAfter(splitLines(out).back(), " N: "), record["counts"]["trials"].get<long long>())
        << "the summary line: " << out;
    EXPECT_NE(readFile(dir / "stderr.log").find("the record says interrupted"), std::string::npos);

    // The complete run of as many events is the same sample, trial count included.
    ScratchDir again;
    ASSERT_EQ(run(program, again, "-n " + std::to_string(accepted) + " --seed 5 -o ev.out").status, 0);
    EXPECT_TRUE(readFile(again / "ev.out") == events) << strsignal(signal);
    // Equal counts include the trials, so an interrupted record may not count trials made after
    // its last accepted event; the complete run stops at that event.
    EXPECT_EQ(readRecord(again / "ev.out.json")["counts"], record["counts"]) << strsignal(signal);
  }
}

TEST_F(DvcsgenOptions, AnInterruptedUnweightedRunIsTheCompleteRunOfItsEvents) {
  ScratchDir dir;
  BackgroundRun background(program, dir, {"--unweighted", "-n", "1e12", "--no-time-limit", "--seed", "9", "-o", "ev.out"});
  ASSERT_TRUE(background.waitForBytes("ev.out", 100000)) << "the run wrote no events";
  ASSERT_EQ(background.stop(SIGINT), 128 + SIGINT);
  // Not const, since a field is erased below before the comparison.
  auto record = readRecord(dir / "ev.out.json");
  ASSERT_EQ(record["state"], "interrupted");
  const long long accepted = record["counts"]["accepted"].get<long long>();
  ScratchDir again;
  ASSERT_EQ(run(program, again, "--unweighted -n " + std::to_string(accepted) + " --seed 9 -o ev.out").status, 0);
  auto complete = readRecord(again / "ev.out.json");
  EXPECT_TRUE(readFile(again / "ev.out") == readFile(dir / "ev.out"));
  EXPECT_EQ(complete["counts"], record["counts"]);
  // The cross-section and every figure but the wall time of the pre-scan.
  record["unweighted"].erase("prescan_seconds");
  complete["unweighted"].erase("prescan_seconds");
  EXPECT_EQ(complete["unweighted"], record["unweighted"]);
}

// The majorant of an unweighted run: the same on one processor as on all,
// the same from its file as from the run's own pre-scan, so the same
// events; a run refuses, in one line naming the file, a majorant file that
// is missing, damaged or of other settings, and creates nothing then.
TEST_F(DvcsgenOptions, AMajorantFileGivesTheEventsOfTheRunThatMakesIt) {
  ScratchDir dir;
  const std::string args = "--unweighted --seed 4 -n 500 --beam-polarization 0.5";
  cpu_set_t all, one;
  // The set of allowed processors is saved first, to be put back after the single-processor run.
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  // Picks the first processor this process may use. Processor 0 need not be among them, for
  // instance in a container or under a batch system.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  // The limit is set on the test process itself, and the program started next inherits it.
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const Outcome alone = run(program, dir, args + " -o alone.out");
  // Put back before the outcome of the run is examined, so that a failure there does not leave the
  // later tests on one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(run(program, dir, args + " -o self.out").status, 0);
  EXPECT_TRUE(readFile(dir / "alone.out") == readFile(dir / "self.out")) << "one processor and all differ";

  const Outcome made = run(program, dir, args + " --write-majorant m");
  ASSERT_EQ(made.status, 0) << made.err;
  auto self = readRecord(dir / "self.out.json");
  // The key from the record of the run that made its own pre-scan. The written file and the run
  // that reads it must show the same one.
  const std::string key = self["unweighted"]["majorant_key"];
  EXPECT_NE(made.out.find("\n majorant written to m, key " + key + "\n"), std::string::npos) << made.out;
  // Status 2: an existing majorant is protected in the same way as an existing event file, and the
  // next line lifts that with --overwrite.
  EXPECT_EQ(run(program, dir, args + " --write-majorant m").status, 2) << "an existing majorant replaced";
  ASSERT_EQ(run(program, dir, args + " --write-majorant m --overwrite").status, 0);
  const Outcome fromFile = run(program, dir, args + " --majorant m -o file.out");
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_TRUE(fromFile.out.starts_with(" majorant: 4096 cells from ")) << fromFile.out;
  EXPECT_NE(fromFile.out.find(" points, read from m, in "), std::string::npos) << fromFile.out;
  // The point of the whole test: reading the bounds back from the file must not change a single
  // byte of the events.
  EXPECT_TRUE(readFile(dir / "file.out") == readFile(dir / "self.out")) << "the majorant file changed the events";
  auto record = readRecord(dir / "file.out.json");
  EXPECT_EQ(record["settings"]["majorant_file"], "m");
  EXPECT_EQ(self["settings"]["majorant_file"], "");
  EXPECT_EQ(record["unweighted"]["majorant_key"], key);
  // Before the records are compared, the fields that must differ are taken out: the time spent and
  // the names of the files. All other settings and results have to agree.
  for (auto* r : {&record, &self}) {
    (*r)["unweighted"].erase("prescan_seconds");
    (*r)["settings"].erase("majorant_file");
    (*r)["settings"].erase("event_file");
  }
  EXPECT_EQ(record["unweighted"], self["unweighted"]);
  EXPECT_EQ(record["settings"], self["settings"]);

  std::string damaged = readFile(dir / "m");
  // The searched text is 7 characters long, so this is the second character after "cells ".
  // Flipping its lowest bit turns a digit into a neighbouring one, '0' into '1', and keeps the
  // file's length and layout, so the damage has to be found by the checksum.
  damaged[damaged.find("\ncells ") + 8] ^= 1;
  testsupport::writeFile(dir / "bad.majorant", damaged);
  // The messages are parts of the line. For other settings the text stops before this run's own
  // key, which the test does not know; for another seed it names the one field that differs, 4 in
  // the file and 5 in the run.
  const struct {
    const char* name;
    std::string args;
    std::string message;
  } refusals[] = {
      {"missing", args + " --majorant none", "dvcsgen: cannot read the majorant none: No such file or directory\n"},
      {"damaged", args + " --majorant bad.majorant",
       "dvcsgen: bad.majorant: damaged: its content does not match its checksum xxh3_128 (changed or cut short since it was "
       "written)\n"},
      {"other settings", args + " --majorant m --beam-energy 6.6",
       "dvcsgen: the majorant m was made with other settings than this run's: its key " + key + ", this run's "},
      {"another seed", "--unweighted --seed 5 -n 500 --beam-polarization 0.5 --majorant m",
       "they differ in scan_seed (4 and 5)\n"},
  };
  for (const auto& r : refusals) {
    // Each refusal gets a new directory with copies of the two majorants only, so that anything
    // the run creates shows up in the listing.
    ScratchDir empty;
    std::filesystem::copy(dir / "m", empty / "m");
    std::filesystem::copy(dir / "bad.majorant", empty / "bad.majorant");
    const Outcome o = run(program, empty, r.args + " -o new.out");
    EXPECT_EQ(o.status, 1) << r.name;
    EXPECT_NE(o.err.find(r.message), std::string::npos) << r.name << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << r.name << ": " << o.err;
    EXPECT_EQ(entries(empty), (std::vector<std::string>{"bad.majorant", "m"})) << r.name << ": created something";
  }
}

TEST_F(DvcsgenOptions, UnweightedModeDeclaresItsColumnsAndFailsWithoutAFiducialRegion) {
  ScratchDir dir;
  // 16 numbers a line, the last the helicity state: 0 unpolarised, +-1 polarised.
  for (const char* polarization : {"", "--beam-polarization -0.5"}) {
    // The second pass replaces the first pass's files in the same directory, hence --overwrite;
    // for the first pass it has no effect.
    const Outcome o = run(program, dir, std::string("--unweighted --events 2000 --overwrite ") + polarization);
    ASSERT_EQ(o.status, 0) << polarization << ": " << o.err;
    // The majorant first, before the progress of the events; the summary last.
    const auto lines = splitLines(o.out);
    ASSERT_GE(lines.size(), 5u) << o.out;
    EXPECT_TRUE(lines[0].starts_with(" majorant: ")) << o.out;
    EXPECT_TRUE(lines[1].starts_with(" i: 1000 ")) << o.out;
    EXPECT_TRUE(lines.back().starts_with(" N: ")) << o.out;
    const auto record = readRecord(dir / kRecordFile);
    EXPECT_EQ(record["settings"]["mode"], "unweighted");
    EXPECT_EQ(record["event_columns"].size(), 16u);
    for (const auto& row : eventColumns(readFile(dir / kEventFile))) {
      ASSERT_EQ(row.size(), 16u);
      // The first character tells the passes apart: an empty string ends at once and means an
      // unpolarised beam.
      if (*polarization) {
        EXPECT_TRUE(row[15] == 1 || row[15] == -1) << row[15];
      } else {
        EXPECT_EQ(row[15], 0);
      }
    }
  }
  // A photon cut that leaves no direction: one message, status 1, and the
  // sample already there untouched, its record included.
  // The same with radiative corrections, whose pre-scan also has the ISR bands.
  const std::string events = readFile(dir / kEventFile), record = readFile(dir / kRecordFile);
  for (const std::string mode : {"--unweighted", "--unweighted --radiative"}) {
    // An angle of 179 degrees is a valid option, unlike 180, which the command line refuses with
    // status 2. That nothing is left is found by the pre-scan, so the status is 1, and the older
    // sample must not be touched before the pre-scan is over.
    const Outcome o = run(program, dir, mode + " --min-photon-angle 179 --overwrite");
    EXPECT_EQ(o.status, 1) << mode;
    EXPECT_NE(o.err.find("no point of the pre-scan lies in the fiducial region"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(readFile(dir / kEventFile) == events) << mode << ": the refusal truncated the sample";
    EXPECT_EQ(readFile(dir / kRecordFile), record) << mode;
    // Into a new file, the refusal creates nothing.
    ScratchDir fresh;
    EXPECT_EQ(run(program, fresh, mode + " --min-photon-angle 179.9 -o good.out").status, 1) << mode;
    EXPECT_TRUE(entries(fresh).empty()) << mode << ": created something";
  }
}

TEST_F(DvcsgenOptions, OutputFailuresEndWithOneMessageAndStatusOne) {
  const std::string p = "'" + program + "'";
  // The message has to be the whole of standard error. In the pipe case the escaped PIPESTATUS
  // reaches bash unexpanded and gives the program's own status, not that of head. Writing to
  // /dev/full fails as on a full disk, while a closed standard output is noticed before the run
  // begins and so leaves no record.
  const struct {
    const char* name;
    std::string line;            // the shell command
    std::string message;         // the whole of standard error
    const char* recordState;     // state of the record afterwards, or nullptr for none
  } cases[] = {
      {"standard output closed", p + " >&-", "dvcsgen: cannot write to standard output: Bad file descriptor\n", nullptr},
      {"standard output on a full device", p + " > /dev/full",
       "dvcsgen: cannot write to standard output: No space left on device\n", "failed"},
      {"standard output a pipe whose reader has gone",
       p + " | head -1 > /dev/null; exit \\${PIPESTATUS[0]}", "dvcsgen: cannot write to standard output: Broken pipe\n",
       "failed"},
      {"record unwritable", "mkdir eventravu_Vindle.out.json && " + p + " > /dev/null",
       "dvcsgen: cannot write the run record eventravu_Vindle.out.json: Is a directory\n", nullptr},
      {"help to a full device", p + " --help > /dev/full",
       "dvcsgen: cannot write to standard output: No space left on device\n", nullptr},
      {"out of memory while the model is built",
       std::string("SCRIPTED_MODEL_THROW_BAD_ALLOC") + "=1 " + p + " > /dev/null", "dvcsgen: out of memory (std::bad_alloc)\n",
       "failed"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const Outcome o = runShell(dir, c.line);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.err, c.message) << c.name;
    if (c.recordState) {
      const auto record = readRecord(dir / kRecordFile);
      EXPECT_EQ(record["state"], c.recordState) << c.name;
      // The record's reason is the message without its prefix "dvcsgen: ", 9 characters, and
      // without the final newline, which makes the length the size less 10. A message "dvcsgen:
      // out of memory (std::bad_alloc)" is thus recorded as "out of memory (std::bad_alloc)".
      EXPECT_EQ(record["reason"], c.message.substr(9, c.message.size() - 10)) << c.name;
      // The event file keeps whole lines only, and the record counts them.
      const std::string events = readFile(dir / kEventFile);
      EXPECT_TRUE(events.empty() || events.back() == '\n') << c.name;
      for (const auto& row : eventColumns(events)) ASSERT_EQ(row.size(), 15u) << c.name;
      EXPECT_EQ(record["event_file_lines"], splitLines(events).size()) << c.name;
      EXPECT_EQ(record["event_file_bytes"], events.size()) << c.name;
    } else {
      // Tests for a regular file and not for mere existence, because in the unwritable case a
      // directory made by the test stands at this name.
      EXPECT_FALSE(std::filesystem::is_regular_file(dir / kRecordFile)) << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir / kEventFile)) << c.name << ": nothing to write into";
    }
  }
}

TEST_F(DvcsgenOptions, WarningsLostOnAFullStandardErrorFailTheRun) {
  ScratchDir dir;
  // The scripted model goes above the ceiling: the run warns.
  const Outcome full = runShell(dir, "'" + program + "' -n 100 2> /dev/full > /dev/null");
  EXPECT_EQ(full.status, 1);
  // The control run: the same events with a working standard error succeed and do warn, so the
  // failure above is due to the lost warning. --overwrite allows for an event file left by the
  // first run.
  const Outcome open = runShell(dir, "'" + program + "' -n 100 --overwrite > /dev/null");
  EXPECT_EQ(open.status, 0);
  EXPECT_NE(open.err.find("dvcsgen: warning: "), std::string::npos) << "no warning to lose: " << open.err;
}

// The names go by position, so they must be kept in the order of the two values. They are needed
// because a test name may hold only letters, digits and underscores, which a program's path does
// not satisfy.
INSTANTIATE_TEST_SUITE_P(Programs, Dvcsgen, ::testing::Values(DVCSGEN_SCRIPTED, DVCSGEN_REAL),
                         [](const auto& info) { return info.index == 0 ? std::string("scripted") : std::string("real"); });

}  // namespace
