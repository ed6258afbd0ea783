#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dvcsgen {
namespace {

// Time between two redraws [s]: five a second reads as smooth and costs nothing.
constexpr double kRedrawInterval = 0.2;
// Width of the line when the terminal does not say [characters].
constexpr std::size_t kDefaultWidth = 80;
// Cells of the bar itself [characters].
constexpr std::size_t kBarCells = 24;

std::string duration(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::int64_t total, std::string unit, bool wanted, int fd)
    : fTotal(total), fUnit(std::move(unit)), fShown(wanted && total > 0 && ::isatty(fd) == 1), fFd(fd),
      fStart(std::chrono::steady_clock::now()), fLast(fStart) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::clear() {
  if (!fDrawn) return;
  fDrawn = false;
  // Carriage return, erase to the end of the line: the terminal as it was.
  // A lost write of the bar loses nothing of the run's: it is not checked.
  static constexpr char kErase[] = "\r\033[K";
  [[maybe_unused]] const auto n = ::write(fFd, kErase, sizeof kErase - 1);
}

std::string ProgressBar::line(std::int64_t done, std::int64_t total, const std::string& unit, double seconds,
                              std::size_t width) {
  const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
  const auto cells = static_cast<std::size_t>(fraction * kBarCells);
  // Appended piece by piece: "literal" + std::string trips a false
  // -Wrestrict of GCC 12 in optimised builds.
  std::string text = "[";
  text.append(cells, '#');
  text.append(kBarCells - cells, '.');
  text += "] ";
  // The time to go before the counts: a narrow terminal cuts the line's end.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char figures[160];
  std::snprintf(figures, sizeof figures, "%3.0f%% ETA %s, %.0f/s, %lld/%lld %s", 100 * fraction,
                rate > 0 ? duration(static_cast<double>(total - done) / rate).c_str() : "-", rate,
                static_cast<long long>(done), static_cast<long long>(total), unit.c_str());
  text += figures;
  if (text.size() > width) text.resize(width);
  return text;
}

void ProgressBar::redraw(std::int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - fLast).count() < kRedrawInterval) return;
  fLast = now;
  std::size_t width = kDefaultWidth;
  winsize size{};
  if (::ioctl(fFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width = size.ws_col - 1u;
  std::string text = "\r";
  text += line(done, fTotal, fUnit, std::chrono::duration<double>(now - fStart).count(), width);
  text += "\033[K";
  [[maybe_unused]] const auto n = ::write(fFd, text.data(), text.size());
  fDrawn = true;
}

}  // namespace dvcsgen
