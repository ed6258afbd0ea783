#include "EventReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <sstream>

namespace dvcsio {
namespace {

std::string where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a line at runs of blanks; fills at most kEventColumns + 1 fields so
// that a line with too many numbers is recognised without storing them all.
int splitFields(std::string_view line, std::array<std::string_view, kEventColumns + 1>& fields) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (count <= kEventColumns) fields[count] = line.substr(i, end - i);
    ++count;
    i = end;
  }
  return count;
}

EventRecord parseLine(std::string_view line, const std::string& name, std::size_t lineNumber) {
  std::array<std::string_view, kEventColumns + 1> fields;
  const int count = splitFields(line, fields);
  if (count != kEventColumns) {
    throw InputError(where(name, lineNumber) + "expected " + std::to_string(kEventColumns) +
                     " numbers, found " + std::to_string(count) + " fields");
  }
  std::array<double, kEventColumns> v{};
  for (int c = 0; c < kEventColumns; ++c) {
    const std::string_view f = fields[c];
    // std::from_chars: locale-independent and strict (the whole field must parse).
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v[c]);
    if (ec == std::errc::result_out_of_range && end == f.data() + f.size()) {
      throw InputError(where(name, lineNumber) + "column " + std::to_string(c + 1) + ": '" +
                       std::string(f) + "' lies outside the range of double precision");
    }
    if (ec != std::errc() || end != f.data() + f.size()) {
      throw InputError(where(name, lineNumber) + "column " + std::to_string(c + 1) + ": '" +
                       std::string(f) + "' is not a number");
    }
    if (!std::isfinite(v[c])) {
      throw InputError(where(name, lineNumber) + "column " + std::to_string(c + 1) + ": '" +
                       std::string(f) + "' is not a finite number");
    }
  }
  EventRecord e{v[0], v[1], v[2], v[3], v[4],
                {v[5], v[6], v[7]}, {v[8], v[9], v[10]}, {v[11], v[12], v[13]}, v[14]};
  if (!(e.volume > 0.0)) {
    throw InputError(where(name, lineNumber) + "column 15: generation volume " +
                     std::string(fields[14]) + " is not positive");
  }
  return e;
}

}  // namespace

std::vector<EventRecord> parseEvents(std::string_view text, const std::string& name) {
  std::vector<EventRecord> events;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      throw InputError(where(name, lineNumber) +
                       "last line has no newline: the file is truncated");
    }
    std::string_view line = text.substr(pos, newline - pos);
    // A file that passed through Windows ends its lines in CR LF: the CR is
    // part of the line end, not of the last number.
    if (line.ends_with('\r')) line.remove_suffix(1);
    events.push_back(parseLine(line, name, lineNumber));
    pos = newline + 1;
  }
  if (events.empty()) throw InputError(name + ": holds no events");
  return events;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw InputError(path + ": is a directory");
  std::ostringstream content;
  // Copying an empty file inserts nothing and sets failbit on `content`: only
  // a failure of the input stream itself is an error.
  content << in.rdbuf();
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return std::move(content).str();
}

std::vector<EventRecord> readEventFile(const std::string& path) {
  return parseEvents(readTextFile(path), path);
}

namespace {

// Bytes read at a time when counting lines.
constexpr std::size_t kCountBlock = 1 << 20;

void openForReading(std::ifstream& in, const std::string& path) {
  in.open(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw InputError(path + ": is a directory");
}

}  // namespace

std::int64_t countLines(const std::string& path) {
  std::ifstream in;
  openForReading(in, path);
  std::vector<char> block(kCountBlock);
  std::int64_t lines = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    lines += std::count(block.data(), block.data() + in.gcount(), '\n');
  }
  if (in.bad()) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return lines;
}

EventStream::EventStream(const std::string& path) : fPath(path) { openForReading(fIn, fPath); }

bool EventStream::next(EventRecord& event) {
  if (!std::getline(fIn, fText)) {
    if (fIn.bad()) throw InputError(fPath + ": cannot read: " + std::strerror(errno));
    if (fLine == 0) throw InputError(fPath + ": holds no events");
    return false;
  }
  ++fLine;
  // getline stopped at the end of the file, not at a newline.
  if (fIn.eof()) {
    throw InputError(where(fPath, static_cast<std::size_t>(fLine)) +
                     "last line has no newline: the file is truncated");
  }
  std::string_view line = fText;
  if (line.ends_with('\r')) line.remove_suffix(1);
  event = parseLine(line, fPath, static_cast<std::size_t>(fLine));
  return true;
}

}  // namespace dvcsio
