#include "EventLine.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace dvcsgen {
namespace {

// Longest number appendGeneral writes: "-1.23457e+308" has 13 characters.
constexpr std::size_t kNumberText = 32;

constexpr const char* kWeightedNames[kEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "volume_gev4"};
constexpr const char* kUnweightedNames[kUnweightedEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "weight_factor", "beam_helicity"};

constexpr const char* kTargetSpinNames[kTargetSpinEventColumns] = {
    "xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
    "electron_px_gev", "electron_py_gev", "electron_pz_gev",
    "photon_px_gev", "photon_py_gev", "photon_pz_gev",
    "proton_px_gev", "proton_py_gev", "proton_pz_gev", "weight_factor", "beam_helicity", "target_spin"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::span<const char* const> columnNames(EventLayout layout) {
  switch (layout) {
    case EventLayout::kWeighted: break;
    case EventLayout::kUnweighted: return kUnweightedNames;
    case EventLayout::kUnweightedTargetSpin: return kTargetSpinNames;
  }
  return kWeightedNames;
}

void appendGeneral(std::string& out, double v) {
  // The stream formats through printf's "%.6g", about 1 us a number here;
  // to_chars in general notation with precision 6 is defined to give the same
  // characters, at a tenth of the cost.
  char text[kNumberText];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
  out.append(text, end);
}

void appendEventLine(std::string& out, const EventRecord& e, EventLayout layout) {
  for (double v : {e.xB, e.Q2, e.t, e.phiHadron, e.phiBeam, e.electron[0], e.electron[1], e.electron[2],
                   e.photon[0], e.photon[1], e.photon[2], e.proton[0], e.proton[1], e.proton[2], e.volume}) {
    appendGeneral(out, v);
    out += ' ';
  }
  if (isUnweighted(layout)) {
    appendGeneral(out, e.helicity);
    out += ' ';
  }
  if (layout == EventLayout::kUnweightedTargetSpin) {
    appendGeneral(out, e.targetSpin);
    out += ' ';
  }
  out.back() = '\n';
}

LineFault parseEventLine(std::string_view line, EventLayout layout, EventRecord& e) {
  const int columns = columnCount(layout);
  // The fields first, so that a line with another number of fields is told
  // as such whatever its numbers; no more are kept than a line may have.
  std::array<std::string_view, kTargetSpinEventColumns> fields;
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (count < columns) fields[count] = line.substr(i, end - i);
    ++count;
    i = end;
  }
  if (count != columns) return {LineFault::kFieldCount, count, {}};
  std::array<double, kTargetSpinEventColumns> v{};
  for (int c = 0; c < columns; ++c) {
    const std::string_view f = fields[c];
    // std::from_chars: locale-independent and strict (the whole field must parse).
    const auto [stop, ec] = std::from_chars(f.data(), f.data() + f.size(), v[c]);
    const bool whole = stop == f.data() + f.size();
    if (ec == std::errc::result_out_of_range && whole) return {LineFault::kOutOfRange, c + 1, f};
    if (ec != std::errc() || !whole) return {LineFault::kNotANumber, c + 1, f};
    if (!std::isfinite(v[c])) return {LineFault::kNotFinite, c + 1, f};
  }
  e = EventRecord{v[0], v[1], v[2], v[3], v[4], {v[5], v[6], v[7]}, {v[8], v[9], v[10]}, {v[11], v[12], v[13]},
                  v[14], v[15], v[16]};
  if (isUnweighted(layout) && e.helicity != 1.0 && e.helicity != -1.0 && e.helicity != 0.0)
    return {LineFault::kBadHelicity, kUnweightedEventColumns, fields[kUnweightedEventColumns - 1]};
  if (layout == EventLayout::kUnweightedTargetSpin && e.targetSpin != 1.0 && e.targetSpin != -1.0)
    return {LineFault::kBadTargetSpin, kTargetSpinEventColumns, fields[kTargetSpinEventColumns - 1]};
  return {};
}

}  // namespace dvcsgen
