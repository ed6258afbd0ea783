/*
 * Turns a run's settings, and at its end its counts, into JSON text and puts that text on disk
 * beside the event file. The three state writers differ only in what they hand to text(), which
 * builds the whole document anew each time; write() then replaces the previous record with it.
 * Nothing is read back or appended, so a later state has to repeat everything the earlier one
 * said. The settings are held by reference and read again at each write, while path and start time
 * are fixed at construction.
 */
#include "RunRecord.h"

#include "SystemReason.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvcsgen {
namespace {

// JSON indentation of the record, for people who read it.
constexpr int kIndent = 2;

nlohmann::ordered_json settingsJson(const RunSettings& s) {
  nlohmann::ordered_json j;
  j["beam_energy_gev"] = s.beamEnergy;
  j["target_mass_gev"] = s.targetMass;
  j["events_wanted"] = s.eventsWanted;
  j["progress_interval"] = s.progressInterval;
  j["event_file"] = s.eventFile;
  j["q2_min_gev2"] = s.q2Min;
  j["q2_max_gev2"] = s.q2Max;
  j["w2_min_gev2"] = s.w2Min;
  j["edge_margin"] = s.edgeMargin;
  j["xb_min_floor"] = s.xMinFloor;
  j["xb_max_cap"] = s.xMaxCap;
  j["t_low_floor_gev2"] = s.tLowFloor;
  j["t_high_cap_gev2"] = s.tHighCap;
  j["phi_span_rad"] = s.phiSpan;
  j["volume_factor_rad_gev2"] = volumeFactor(s);
  j["sigma_ceiling_nb_per_gev4"] = s.sigmaCeiling;
  j["model"] = name(s.components);
  j["d_term"] = s.dTerm;
  j["formulas"] = formulasName(s.formulas);
  j["cff_model"] = cffModelName(s.cffModel);
  j["mode"] = modeName(s);
  if (s.unweighted) {
    j["min_photon_angle_deg"] = s.minPhotonAngleDeg;
    // Null marks a run without polarisation, distinct from a polarisation of 0. The explicit JSON
    // type gives both arms of the conditional a common type.
    j["beam_polarization"] = s.beamPolarization ? nlohmann::ordered_json(*s.beamPolarization) : nullptr;
    j["majorant_cells"] = s.majorantCells;
    j["scan_points_per_cell"] = s.scanPointsPerCell;
    j["majorant_margin"] = s.majorantMargin;
  }
  return j;
}

// Names of the event file's columns, in order.
nlohmann::ordered_json columnNames(const RunSettings& s) {
  // A list of plain strings becomes a JSON array. The 14 shared columns come first, so the mode
  // changes only the tail: 16 names when unweighted, 15 when weighted.
  nlohmann::ordered_json names = {"xB", "Q2_gev2", "t_gev2", "phi_hadron_rad", "phi_beam_rad",
                                  "electron_px_gev", "electron_py_gev", "electron_pz_gev",
                                  "photon_px_gev", "photon_py_gev", "photon_pz_gev",
                                  "proton_px_gev", "proton_py_gev", "proton_pz_gev"};
  if (s.unweighted) {
    names.push_back("weight_factor");
    names.push_back("beam_helicity");
  } else {
    names.push_back("volume_gev4");
  }
  return names;
}

nlohmann::ordered_json unweightedJson(const UnweightedResult& u, std::int64_t trials, std::int64_t accepted) {
  nlohmann::ordered_json j;
  j["prescan_seconds"] = u.prescanSeconds;
  j["prescan_points"] = u.scanPoints;
  j["cells"] = u.cells;
  j["majorant_integral_nb"] = u.majorantIntegral;
  j["prescan_estimate_nb"] = u.scanEstimate;
  j["closest_photon_electron_angle_deg"] = u.closestPhotonElectronDeg;
  // The casts avoid integer division: 20000 accepted of 50000 trials gives 0.4, not 0. A run that
  // ends before its first trial records 0 instead of dividing by zero.
  j["acceptance"] = trials > 0 ? static_cast<double>(accepted) / static_cast<double>(trials) : 0.0;
  j["outside_fiducial"] = u.outsideFiducial;
  j["overweight"] = u.overweightCount;
  j["largest_overweight"] = u.largestOverweight;
  j["weight_sum"] = u.weightSum;
  j["helicity_plus"] = u.helicityPlus;
  j["helicity_minus"] = u.helicityMinus;
  j["cross_section_nb"] = u.crossSection;
  j["cross_section_error_nb"] = u.crossSectionError;
  return j;
}

}  // namespace

// += appends to the file name without a separator, where /= would start a new path component:
// "run.out" becomes "run.out.json".
std::filesystem::path runRecordPath(const std::filesystem::path& eventFile) {
  std::filesystem::path p = eventFile;
  p += ".json";
  return p;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

RunRecord::RunRecord(const RunSettings& settings, std::string version)
    : fSettings(settings), fVersion(std::move(version)), fStartTime(utcNow()),
      fPath(runRecordPath(settings.eventFile)) {}

std::string RunRecord::text(const char* state, const RunSummary* summary, const std::string& why) const {
  nlohmann::ordered_json j;
  j["format"] = "dvcsgen run record";
  j["format_version"] = kRunRecordFormatVersion;
  j["program"] = "dvcsgen";
  j["version"] = fVersion;
  j["state"] = state;
  // The key is left out, not written empty, when there is no reason.
  if (!why.empty()) j["reason"] = why;
  j["generator"] = name(fSettings.generator);
  j["seed"] = fSettings.seed;
  j["settings"] = settingsJson(fSettings);
  j["event_columns"] = columnNames(fSettings);
  j["start_time"] = fStartTime;
  // The end time is taken when the text is built, so two calls with the same summary can differ in
  // it.
  if (summary) {
    j["end_time"] = utcNow();
    j["counts"] = {{"trials", summary->trialCount},
                   {"accepted", summary->acceptedCount},
                   {"above_ceiling", summary->aboveCeilingCount},
                   {"not_a_number", summary->notANumberCount}};
    if (summary->unweighted)
      j["unweighted"] = unweightedJson(*summary->unweighted, summary->trialCount, summary->acceptedCount);
    j["event_file_lines"] = summary->eventLines;
    j["event_file_bytes"] = summary->eventBytes;
  }
  return j.dump(kIndent) + "\n";
}

void RunRecord::writeRunning() { write(text("running", nullptr, "")); }

void RunRecord::writeCompleted(const RunSummary& summary) { write(text("completed", &summary, "")); }

void RunRecord::writeFailed(const RunSummary& summary, const std::string& why) {
  write(text("failed", &summary, why));
}

void RunRecord::write(const std::string& content) {
  // A temporary file in the same directory, so that the rename replaces the
  // record in one step.
  std::string temporary = fPath.string() + ".tmpXXXXXX";
  // mkstemp overwrites the six X in place, so from here on the string holds the name of the file
  // really created, which the unlink and the rename need.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw RunRecordError("cannot write the run record " + fPath.string() + ": " + systemReason(errno));
  // A failure removes the temporary file: the record keeps its last whole state.
  const auto discard = [&](int error) {
    ::unlink(temporary.c_str());
    throw RunRecordError("cannot write the run record " + fPath.string() + ": " + systemReason(error));
  };
  // For failures while the descriptor is still open. The error arrives by value, so close and
  // unlink cannot change the errno that is reported. Both helpers end in a throw, so nothing after
  // a call to them runs.
  const auto fail = [&](int error) {
    ::close(fd);
    discard(error);
  };
  // mkstemp makes the file private (0600); a record is as readable as any
  // file the program creates, by the user's umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // fchmod ignores the umask, so it is applied by hand: a umask of 022 gives 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
  std::size_t done = 0;
  // write may take only part of the data: if 1000 of 3000 bytes go out, the next pass starts at
  // byte 1000. An interrupted call wrote nothing, so it is repeated from the same offset.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so this is checked before the old
  // record is replaced. It calls discard, not fail, because the descriptor must not be closed
  // twice.
  if (::close(fd) != 0) discard(errno);
  if (std::rename(temporary.c_str(), fPath.c_str()) != 0) discard(errno);
}

}  // namespace dvcsgen
