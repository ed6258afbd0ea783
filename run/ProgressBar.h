#pragma once
// A one-line progress bar with rate and ETA on standard error, shown only
// when standard error is a terminal: files and pipes get nothing.

#include <chrono>
#include <cstdint>
#include <string>

namespace dvcsgen {

class ProgressBar {
public:
  // `total`: the count that ends the work; `unit`: what is counted ("events").
  // Shown only when `wanted` and descriptor `fd` is a terminal.
  ProgressBar(std::int64_t total, std::string unit, bool wanted = true, int fd = 2);
  ~ProgressBar();  // clears the line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool shown() const { return fShown; }
  // `done` of the total so far; redraws at most every kRedrawInterval.
  void update(std::int64_t done) {
    if (fShown && (++fCalls & kCallMask) == 0) redraw(done);
  }
  // The same, looking at the clock on every call: for calls far apart.
  void show(std::int64_t done) {
    if (fShown) redraw(done);
  }
  // Erases the line, if one is drawn, before other text goes to the terminal.
  void clear();

  // The line for `done` of `total` after `seconds` (no carriage return), at
  // most `width` characters.
  static std::string line(std::int64_t done, std::int64_t total, const std::string& unit, double seconds,
                          std::size_t width);

private:
  // Calls between two looks at the clock, minus one: the clock costs tens of ns.
  static constexpr std::uint64_t kCallMask = 63;
  void redraw(std::int64_t done);

  std::int64_t fTotal;
  std::string fUnit;
  bool fShown;
  bool fDrawn = false;  // a line is on the terminal
  int fFd;
  std::uint64_t fCalls = 0;
  std::chrono::steady_clock::time_point fStart, fLast;
};

}  // namespace dvcsgen
