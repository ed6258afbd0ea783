/*
 * Turns a run's settings, state and counts into a sealed JSON record and back. On the way out,
 * RunRecord gathers a RunRecordContent, contentJson lays it out in reading order, and sealRecord
 * adds a digest of the canonical text before the file is replaced atomically. On the way in,
 * parseRunRecord checks format, layout version and digest, in that order, before it reads a field
 * through Reader, and tests the settings as a whole last. The forEach lists supply the keys for
 * both directions, so writer and parser stay in step. The same settings list also yields the
 * comparison of two samples and the text hashed into the majorant's key.
 */
#include "RunRecord.h"

#include "AtomicFile.h"
#include "Checksum.h"
#include "EventLine.h"
#include "ModelOptions.h"
#include "SystemReason.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace dvcsgen {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// JSON indentation of the record, for people who read it.
constexpr int kIndent = 2;

// Keys of the record's integrity fields.
constexpr const char* kEventChecksumKey = "event_file_xxh3_128";
constexpr const char* kDigestKey = "record_xxh3_128";
// The settings' one derived key, written for a reader of the file.
constexpr const char* kVolumeFactorKey = "volume_factor_rad_gev2";

// The run's mode as the record spells it: a flag of the settings, a word in
// the record.
template <class Flag>
struct Mode {
  // A reference, so that a temporary Mode handed to Reader::read still sets the flag in the
  // settings. Flag is const bool when writing and bool when reading.
  Flag& unweighted;
};

// Every setting under its record key, in the record's order; `visit(key,
// member)` for each. The one list both directions go through: a new setting
// is one line here. The generator and the seed stand at the record's top
// level (see settingsOf and readSettings).
template <class Settings, class Visit>
void forEachSetting(Settings& s, Visit&& visit) {
  // The keys are part of the file format and, through majorantSettingsText, of the majorant's key.
  // Renaming one makes existing records unreadable and changes the key of a majorant that depends
  // on it.
  visit("beam_energy_gev", s.beamEnergy);
  visit("beam", s.beam);
  visit("target_mass_gev", s.targetMass);
  visit("events_wanted", s.eventsWanted);
  visit("progress_interval", s.progressInterval);
  visit("event_file", s.eventFile);
  visit("q2_min_gev2", s.q2Min);
  visit("q2_max_gev2", s.q2Max);
  visit("w2_min_gev2", s.w2Min);
  visit("edge_margin", s.edgeMargin);
  visit("xb_min_floor", s.xMinFloor);
  visit("xb_max_cap", s.xMaxCap);
  visit("t_low_floor_gev2", s.tLowFloor);
  visit("t_high_cap_gev2", s.tHighCap);
  visit("phi_span_rad", s.phiSpan);
  visit("sigma_ceiling_nb_per_gev4", s.sigmaCeiling);
  visit("model", s.components);
  visit("d_term", s.dTerm);
  visit("formulas", s.formulas);
  visit("cff_model", s.cffModel);
  // The doubled parentheses make decltype look at the expression, which carries the constness of
  // `s`; a plain decltype(s.unweighted) would give bool even for const settings, and the reference
  // would not bind.
  visit("mode", Mode<std::remove_reference_t<decltype((s.unweighted))>>{s.unweighted});
  visit("min_photon_angle_deg", s.minPhotonAngleDeg);
  visit("min_photon_electron_angle_deg", s.minPhotonElectronAngleDeg);
  visit("beam_polarization", s.beamPolarization);
  visit("target_length_cm", s.targetLengthCm);
  visit("target_center_cm", s.targetCenterCm);
  visit("lund_file", s.lundFile);
  visit("target_polarization", s.targetPolarization);
  visit("target_direction", s.targetDirection);
  visit("target_azimuth_deg", s.targetAzimuthDeg);
  visit("majorant_cells", s.majorantCells);
  visit("scan_points_per_cell", s.scanPointsPerCell);
  visit("majorant_margin", s.majorantMargin);
  visit("majorant_seed", s.majorantSeed);
  visit("majorant_file", s.majorantFile);
  visit("radiative", s.radiative);
  visit("radiative_isr", s.radiativeIsr);
  visit("radiative_fsr", s.radiativeFsr);
  visit("radiative_k_factor", s.radiativeKFactor);
  visit("vacuum_polarisation", s.vacuumPolarisation);
  visit("omega_min_gev", s.omegaMin);
  visit("omega_max_gev", s.omegaMax);
  visit("eprime_min_gev", s.eprimeMin);
}

// The counts of a run, likewise.
template <class Summary, class Visit>
void forEachCount(Summary& s, Visit&& visit) {
  visit("trials", s.trialCount);
  visit("accepted", s.acceptedCount);
  visit("above_ceiling", s.aboveCeilingCount);
  visit("not_a_number", s.notANumberCount);
}

// The figures of an unweighted run, likewise.
template <class Result, class Visit>
void forEachUnweightedFigure(Result& u, Visit&& visit) {
  visit("prescan_seconds", u.prescanSeconds);
  visit("prescan_points", u.scanPoints);
  visit("cells", u.cells);
  visit("majorant_integral_nb", u.majorantIntegral);
  visit("prescan_estimate_nb", u.scanEstimate);
  visit("closest_photon_electron_angle_deg", u.closestPhotonElectronDeg);
  visit("majorant_key", u.majorantKey);
  visit("outside_fiducial", u.outsideFiducial);
  visit("overweight", u.overweightCount);
  visit("largest_overweight", u.largestOverweight);
  visit("weight_sum", u.weightSum);
  visit("weight_squares", u.weightSquares);
  visit("helicity_plus", u.helicityPlus);
  visit("helicity_minus", u.helicityMinus);
  visit("target_spin_plus", u.targetSpinPlus);
  visit("target_spin_minus", u.targetSpinMinus);
  visit("cross_section_nb", u.crossSection);
  visit("cross_section_error_nb", u.crossSectionError);
  visit("majorant_checksum", u.majorantChecksum);
  // A list, unlike the other figures. A Born run writes it as [], which reads back as an empty
  // vector; the key itself must still be there.
  visit("band_integrals_nb", u.bandIntegrals);
}

// The figures of a radiative run, likewise.
template <class Result, class Visit>
void forEachRadiativeFigure(Result& r, Visit&& visit) {
  visit("ceiling_nb_per_gev4", r.ceiling);
  visit("unphysical_trials", r.unphysicalTrials);
  visit("isr_photons", r.isrPhotons);
  visit("fsr_photons", r.fsrPhotons);
  visit("w1_sum", r.w1Sum);
  visit("w3_sum", r.w3Sum);
  visit("factor_sum", r.factorSum);
  visit("factor_squares", r.factorSquares);
  visit("largest_ceiling_ratio", r.largestCeilingRatio);
}

// Writing: a value as JSON.
template <class T>
OrderedJson toJson(const T& v) {
  // The constexpr branch keeps name() from being compiled for types that have no name, such as
  // double or std::string.
  if constexpr (std::is_enum_v<T>) return name(v);
  else return v;
}
// An unset value is written as null, not left out: on reading, null means unset while a missing
// key is an error.
OrderedJson toJson(const std::optional<double>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }
OrderedJson toJson(const std::optional<std::uint64_t>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }
OrderedJson toJson(const Mode<const bool>& m) { return m.unweighted ? "unweighted" : "weighted"; }

// Reading: every fault names the record and the key.
class Reader {
public:
  explicit Reader(const std::string& name) : fName(name) {}

  [[noreturn]] void fail(const std::string& key, const std::string& why) const {
    throw RunRecordError(fName + ": " + key + " " + why);
  }

  const Json& at(const Json& object, const std::string& key) const {
    // On a JSON value that is not an object, find() returns end(), so a "settings" that is, say, a
    // number is reported as a missing key. The reference returned points into `object` and lives
    // no longer than it.
    const auto it = object.find(key);
    if (it == object.end()) throw RunRecordError(fName + ": incomplete run record: no " + key);
    return *it;
  }

  // An integer of type T: an exact JSON integer within T's range, and not
  // negative for a count. A number with a fraction or an exponent, or one
  // beyond 64 bits (which the parser keeps as floating point), is refused,
  // never rounded.
  template <class T>
  void read(const Json& j, const std::string& key, T& out) const
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  {
    // The parser keeps 3.0 and 1e3 as floating point, so both are refused here although their
    // values are whole.
    if (!j.is_number_integer()) fail(key, j.dump() + " is not an exact integer");
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      // The parser stores non-negative integers as unsigned 64-bit, so the limit is tested before
      // the cast: 9223372036854775808 passes for std::uint64_t but is out of range for
      // std::int64_t, where the cast would turn it negative.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) fail(key, j.dump() + " is out of range");
      out = static_cast<T>(v);
    } else {
      const auto v = j.get<std::int64_t>();
      // Signed storage comes from a leading minus sign: -5 is refused even when T is signed, while
      // -0 is read as 0.
      if (v < 0) fail(key, j.dump() + " is negative");
      if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        fail(key, j.dump() + " is out of range");
      out = static_cast<T>(v);
    }
  }
  void read(const Json& j, const std::string& key, double& out) const {
    // Integers are accepted too, so 11 reads as 11.0. A null is refused, and null is how the JSON
    // library writes NaN and infinity.
    if (!j.is_number()) fail(key, j.dump() + " is not a number");
    out = j.get<double>();
  }
  void read(const Json& j, const std::string& key, bool& out) const {
    if (!j.is_boolean()) fail(key, j.dump() + " is not true or false");
    out = j.get<bool>();
  }
  void read(const Json& j, const std::string& key, std::string& out) const {
    if (!j.is_string()) fail(key, j.dump() + " is not a string");
    out = j.get<std::string>();
  }
  void read(const Json& j, const std::string& key, std::vector<double>& out) const {
    if (!j.is_array()) fail(key, j.dump() + " is not a list");
    // Emptied first so that the list replaces what `out` held. A bad element is reported under the
    // key of the whole list.
    out.clear();
    for (const Json& v : j) {
      double x = 0;
      read(v, key, x);
      out.push_back(x);
    }
  }
  void read(const Json& j, const std::string& key, std::optional<double>& out) const {
    // Null must be caught before the plain overload is called, which would refuse it as not a
    // number.
    if (j.is_null()) {
      out.reset();
      return;
    }
    double v = 0;
    read(j, key, v);
    out = v;
  }
  void read(const Json& j, const std::string& key, std::optional<std::uint64_t>& out) const {
    if (j.is_null()) {
      out.reset();
      return;
    }
    std::uint64_t v = 0;
    read(j, key, v);
    out = v;
  }
  void read(const Json& j, const std::string& key, Mode<bool> m) const {
    // Anything but a string becomes "", which fails the next test, so one message covers a wrong
    // type and an unknown word.
    const std::string text = j.is_string() ? j.get<std::string>() : "";
    if (text != "weighted" && text != "unweighted") fail(key, j.dump() + " is neither weighted nor unweighted");
    m.unweighted = text == "unweighted";
  }
  template <class Choice, std::size_t N>
  void readChoice(const Json& j, const std::string& key, const Choice (&choices)[N], Choice& out) const {
    // A value that is not a string gives no choice, just as an unknown name does, and the message
    // then lists the names that would be accepted.
    const auto choice = j.is_string() ? fromName(choices, j.get<std::string>()) : std::nullopt;
    if (!choice) fail(key, j.dump() + " is none of " + joined(choices));
    out = *choice;
  }
  void read(const Json& j, const std::string& key, RandomGenerator& out) const { readChoice(j, key, kGenerators, out); }
  void read(const Json& j, const std::string& key, BeamLepton& out) const { readChoice(j, key, kBeamLeptons, out); }
  void read(const Json& j, const std::string& key, ModelComponents& out) const { readChoice(j, key, kComponents, out); }
  void read(const Json& j, const std::string& key, TOstrelFormulas& out) const { readChoice(j, key, kFormulas, out); }
  void read(const Json& j, const std::string& key, TOstrelCffModel& out) const { readChoice(j, key, kCffModels, out); }
  void read(const Json& j, const std::string& key, TargetDirection& out) const {
    readChoice(j, key, kTargetDirections, out);
  }
  void read(const Json& j, const std::string& key, RunState& out) const { readChoice(j, key, kRunStates, out); }

  // Reads object[key] into `out`.
  template <class T>
  void field(const Json& object, const std::string& key, T&& out) const {
    // `out` is a forwarding reference so that both a plain member and a temporary Mode can be
    // passed; its type picks the read overload, and with it the checks made.
    read(at(object, key), key, out);
  }

private:
  template <class Choice, std::size_t N>
  static std::string joined(const Choice (&choices)[N]) {
    std::string all;
    // The run states, for example, come out as "running, completed, failed and interrupted". The
    // first name is tested before the last, so a single choice gets no "and".
    for (std::size_t i = 0; i < N; ++i) all += (i == 0 ? "" : i + 1 == N ? " and " : ", ") + std::string(name(choices[i]));
    return all;
  }

  // Not a copy: the string given to the constructor must outlive the Reader. In parseRunRecord it
  // is the function's own parameter.
  const std::string& fName;
};

// The canonical text of a record's content, its digest left out: the JSON
// with sorted keys and no spaces, so that the digest does not depend on the
// layout of the file, only on its values.
std::string canonicalText(Json j) {
  // The record arrives by value, so the caller keeps its digest. The digest cannot cover itself,
  // hence sealing and checking both drop it here before hashing.
  j.erase(kDigestKey);
  return j.dump();
}

OrderedJson contentJson(const RunRecordContent& c) {
  const RunSettings& s = c.settings;
  OrderedJson j;
  j["format"] = kRunRecordFormat;
  j["format_version"] = kRunRecordFormatVersion;
  j["program"] = kProgramName;
  j["version"] = c.version;
  j["state"] = name(c.state);
  // parseRunRecord asks for the reason under this same condition; the two must change together.
  if (c.state == RunState::kFailed || c.state == RunState::kInterrupted) j["reason"] = c.reason;
  j["generator"] = name(s.generator);
  j["seed"] = s.seed;
  // An ordered JSON object keeps its members in a vector, so adding a key to `j` may move the
  // others. References such as this one must be finished with before the next key goes into `j`.
  OrderedJson& settings = j["settings"];
  forEachSetting(s, [&](const char* key, const auto& member) { settings[key] = toJson(member); });
  // Derived, for a reader of the file: not read back.
  settings[kVolumeFactorKey] = volumeFactor(s);
  if (s.radiative) {
    // Derived from the settings, for a reader of the file: not read back.
    const radiative::VertexBox box = vertexBox(s);
    OrderedJson& r = j["radiative"];
    r["alpha"] = radiative::kAlpha;
    r["electron_mass_gev"] = radiative::kElectronMass;
    r["beta"] = "2 (alpha/pi) (ln(Q2/m_e^2) - 1) at the vertex Q2";
    r["vacuum_polarisation"] = s.vacuumPolarisation ? kVacuumPolarisationName : "off";
    r["domain"] = kRadiativeDomain;
    // The count depends on the mode; in an unweighted run a set beam polarisation adds one draw
    // per trial.
    r["draws_per_trial"] = !s.unweighted ? kRadiativeDrawsPerTrial
                                         : kUnweightedRadiativeDrawsPerTrial + (s.beamPolarization ? 1 : 0);
    r["box_q2_min_gev2"] = box.q2Min;
    r["box_q2_max_gev2"] = box.q2Max;
    r["box_w2_min_gev2"] = box.w2Min;
    r["box_xb_max"] = box.xBMax;
    if (s.unweighted) {
      r["majorant_isr_bands"] = kIsrBandEdges;
      // One [low, high] pair for each ISR band, in band order; a weighted run has no majorant and
      // so no such list.
      OrderedJson& energies = r["majorant_band_vertex_beam_energy_gev"] = OrderedJson::array();
      for (int b = 0; b < kIsrBands; ++b) {
        const EnergyRange e = isrBandEnergies(s, b);
        energies.push_back({e.low, e.high});
      }
    }
  }
  OrderedJson& columns = j["event_columns"] = OrderedJson::array();
  for (const char* column : columnNames(eventLayout(s))) columns.push_back(column);
  j["start_time"] = c.startTime;
  // A record without a summary ends at its start time: end time, counts and the event file's size
  // and checksum come together or not at all.
  if (c.summary) {
    const RunSummary& summary = *c.summary;
    j["end_time"] = c.endTime;
    OrderedJson& counts = j["counts"];
    forEachCount(summary, [&](const char* key, const auto& member) { counts[key] = member; });
    if (summary.unweighted) {
      OrderedJson& u = j["unweighted"];
      forEachUnweightedFigure(*summary.unweighted, [&](const char* key, const auto& member) { u[key] = member; });
      // Derived, for a reader of the file: not read back.
      u["acceptance"] = summary.trialCount > 0 ? static_cast<double>(summary.acceptedCount) /
                                                     static_cast<double>(summary.trialCount)
                                               : 0.0;
    }
    if (summary.radiative) {
      OrderedJson& r = j["radiative_counts"];
      forEachRadiativeFigure(*summary.radiative, [&](const char* key, const auto& member) { r[key] = member; });
      // Derived, for a reader of the file: not read back.
      const double n = static_cast<double>(std::max<std::int64_t>(summary.trialCount, 1));
      // The divisor is at least 1, so a run that made no trials gets means of 0 instead of 0/0.
      r["w1_mean"] = summary.radiative->w1Sum / n;
      r["w3_mean"] = summary.radiative->w3Sum / n;
    }
    j["event_file_lines"] = summary.eventLines;
    j["event_file_bytes"] = summary.eventBytes;
    j[kEventChecksumKey] = summary.eventChecksum;
  }
  return j;
}

}  // namespace

// These words are stored in the file and matched again by readChoice. The default branch serves
// kRunning and a value outside the enumeration.
const char* name(RunState state) {
  switch (state) {
    case RunState::kCompleted: return "completed";
    case RunState::kFailed: return "failed";
    case RunState::kInterrupted: return "interrupted";
    default: return "running";
  }
}

std::filesystem::path runRecordPath(const std::filesystem::path& eventFile) {
  std::filesystem::path p = eventFile;
  // += appends to the name without a separator and keeps the extension: "a.dat" gives
  // "a.dat.json". Replacing the extension would give "a.dat" and "a.txt" the same record.
  p += ".json";
  return p;
}

std::vector<std::pair<std::string, std::string>> settingsText(const RunSettings& s) {
  std::vector<std::pair<std::string, std::string>> all;
  forEachSetting(s, [&](const char* key, const auto& member) {
    const OrderedJson value = toJson(member);
    // Only strings lose their quotes; an unset optional appears as the text null.
    all.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  });
  return all;
}

std::optional<std::string> sampleDifference(const RunSettings& a, const RunSettings& b) {
  OrderedJson first;
  // Comparing JSON values instead of members treats numbers, choices and optionals alike: an unset
  // optional is null and differs from a set one.
  forEachSetting(a, [&](const char* key, const auto& member) { first[key] = toJson(member); });
  std::optional<std::string> difference;
  forEachSetting(b, [&](const char* key, const auto& member) {
    const std::string_view k = key;
    // The visit cannot be broken off, so once a difference is found the remaining settings are
    // passed over; the one reported is the first in the record's order.
    if (difference || k == "event_file" || k == "events_wanted" || k == "progress_interval" || k == "lund_file" ||
        k == "majorant_seed" || k == "majorant_file")
      return;
    const OrderedJson second = toJson(member);
    // With q2Min at 1 and 1.5 this gives "q2_min_gev2 (1.0 and 1.5)".
    if (first[key] != second) difference = std::string(key) + " (" + first[key].dump() + " and " + second.dump() + ")";
  });
  return difference;
}

const std::vector<std::string>& settingsBesideTheMajorant() {
  // Each entry must be spelled exactly as in forEachSetting: a mistyped key matches nothing, and
  // its setting would then enter the majorant's key. The list is built on the first call and
  // shared afterwards.
  static const std::vector<std::string> keys = {
      "events_wanted",  "progress_interval", "event_file",       "lund_file",          "target_length_cm",
      "target_center_cm", "phi_span_rad",    "sigma_ceiling_nb_per_gev4", "target_direction", "target_azimuth_deg",
      "majorant_seed",  "majorant_file"};
  return keys;
}

std::string majorantSettingsText(const RunSettings& s) {
  Json j;
  const auto& beside = settingsBesideTheMajorant();
  forEachSetting(s, [&](const char* key, const auto& member) {
    // A setting is included unless it is listed, so a new one changes the majorant's key until it
    // is added to the list.
    if (std::find(beside.begin(), beside.end(), key) == beside.end()) j[key] = toJson(member);
  });
  // scanSeed(s) stands in for the run's seed, which forEachSetting does not visit.
  j["scan_seed"] = scanSeed(s);
  return j.dump();
}

std::string majorantKey(const RunSettings& s) { return checksumOf(majorantSettingsText(s)); }

std::optional<std::string> majorantSettingsDifference(std::string_view stored, const RunSettings& s) {
  // With exceptions turned off, bad text yields a value that is not an object. The function then
  // returns nothing, so an empty result does not prove that the two texts agree.
  const Json theirs = Json::parse(stored, nullptr, false);
  // Our own text is parsed back as well, so that both sides have been through the same conversion
  // of numbers. Keys are then walked alphabetically, not in the record's order.
  const Json ours = Json::parse(majorantSettingsText(s));
  if (!theirs.is_object()) return std::nullopt;
  for (const auto& [key, value] : ours.items()) {
    const auto at = theirs.find(key);
    if (at == theirs.end()) return key + " (none and " + value.dump() + ")";
    if (*at != value) return key + " (" + at->dump() + " and " + value.dump() + ")";
  }
  // The first loop sees only keys of our own; this one finds a setting that the stored text alone
  // has.
  for (const auto& [key, value] : theirs.items())
    if (!ours.contains(key)) return key + " (" + value.dump() + " and none)";
  return std::nullopt;
}

std::string recordText(const RunRecordContent& content) { return sealRecord(contentJson(content).dump()); }

std::string sealRecord(std::string_view json) {
  // Text that is not JSON throws the JSON library's own parse error here, not a RunRecordError.
  OrderedJson j = OrderedJson::parse(json);
  // Assigning to an existing key would leave it where it stands; erasing it first puts the new
  // digest last.
  j.erase(kDigestKey);
  // The digest is taken from the text parsed into sorted keys, the same path parseRunRecord
  // follows, so layout and key order do not affect it.
  j[kDigestKey] = checksumOf(canonicalText(Json::parse(json)));
  return j.dump(kIndent) + "\n";
}

RunRecordContent parseRunRecord(std::string_view text, const std::string& name) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw RunRecordError(name + ": not a run record (not JSON: " + e.what() + ")");
  }
  const Reader in(name);
  // Checked first, so that some other JSON file is told apart from a record of another layout or a
  // changed one.
  if (!j.is_object() || !j.contains("format") || j["format"] != kRunRecordFormat)
    throw RunRecordError(name + ": not a dvcsgen run record");
  const Json& version = in.at(j, "format_version");
  // The layout is settled before the digest is looked for, since older layouts may have none. The
  // hint about older records needs a number below the current 5: layout 3 gets it, layout 6 or the
  // string "5" does not.
  if (version != kRunRecordFormatVersion)
    throw RunRecordError(name + ": run record layout " + version.dump() + ", this program reads " +
                         std::to_string(kRunRecordFormatVersion) +
                         (version.is_number() && version < kRunRecordFormatVersion
                              ? " (older records lack what it needs: layout 4 the majorant's seed, file and key and the radiative "
                                "run's largest ratio to its ceiling, layout 3 the beam lepton, earlier ones the checksum of "
                                "their event file: make the run again)"
                              : ""));
  const Json& digest = in.at(j, kDigestKey);
  // Compared before the fields are read, so an edited value is reported as a change to the record
  // and not as a bad field.
  if (!digest.is_string() || digest.get<std::string>() != checksumOf(canonicalText(j)))
    throw RunRecordError(name + ": the record was changed after the run: its content does not match its digest " +
                         kDigestKey);

  RunRecordContent c;
  in.field(j, "version", c.version);
  in.field(j, "state", c.state);
  if (c.state == RunState::kFailed || c.state == RunState::kInterrupted) in.field(j, "reason", c.reason);
  RunSettings& s = c.settings;
  in.field(j, "generator", s.generator);
  in.field(j, "seed", s.seed);
  const Json& settings = in.at(j, "settings");
  // The volume factor is stored among the settings but is derived and not read back; without this
  // entry the check for unknown settings would refuse every record.
  std::set<std::string> known = {kVolumeFactorKey};
  // auto&& is needed because the mode arrives as a temporary Mode while the other settings arrive
  // as members.
  forEachSetting(s, [&](const char* key, auto&& member) {
    in.field(settings, key, member);
    known.insert(key);
  });
  // A setting this program does not know would be left out of the sample's
  // model: the record of a newer program, never to be half-read.
  for (const auto& [key, value] : settings.items())
    if (!known.contains(key))
      throw RunRecordError(name + ": the setting " + key +
                           " is unknown to this program: the record was written by a newer version of it");
  in.field(j, "start_time", c.startTime);
  // A running record has no counts yet, so its summary stays empty and none of the keys below are
  // asked for.
  if (c.state != RunState::kRunning) {
    RunSummary& summary = c.summary.emplace();
    in.field(j, "end_time", c.endTime);
    const Json& counts = in.at(j, "counts");
    forEachCount(summary, [&](const char* key, auto& member) { in.field(counts, key, member); });
    // A completed or interrupted unweighted run has its figures; a failed one may have them.
    if (s.unweighted && (c.state != RunState::kFailed || j.contains("unweighted"))) {
      const Json& u = in.at(j, "unweighted");
      forEachUnweightedFigure(summary.unweighted.emplace(),
                              [&](const char* key, auto& member) { in.field(u, key, member); });
    }
    // Only a completed radiative run must have these figures; an interrupted or failed one may
    // lack them, and its `radiative` then stays empty.
    if (s.radiative && (c.state == RunState::kCompleted || j.contains("radiative_counts"))) {
      const Json& r = in.at(j, "radiative_counts");
      forEachRadiativeFigure(summary.radiative.emplace(),
                             [&](const char* key, auto& member) { in.field(r, key, member); });
    }
    in.field(j, "event_file_lines", summary.eventLines);
    in.field(j, "event_file_bytes", summary.eventBytes);
    in.field(j, kEventChecksumKey, summary.eventChecksum);
    // A matching digest shows only that the text is unchanged, since sealRecord will seal any
    // counts. Equal numbers pass: every trial may have been accepted.
    if (summary.acceptedCount > summary.trialCount)
      in.fail("counts", "hold " + std::to_string(summary.acceptedCount) + " accepted events of " +
                            std::to_string(summary.trialCount) + " trials");
  }
  try {
    // Run last because it judges the settings together, once all of them have been read; its error
    // is rethrown with the record's name in front.
    checkSettings(s);
  } catch (const SettingsError& e) {
    throw RunRecordError(name + ": settings no run can be made with: " + e.what());
  }
  return c;
}

RunRecordContent readRunRecord(const std::filesystem::path& path) {
  // Cleared so that a reason left by an earlier call is not reported if opening fails without
  // setting errno.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RunRecordError(path.string() + ": cannot open: " + systemReason(errno));
  std::ostringstream text;
  // An empty file leaves an empty text, which parseRunRecord then refuses as not JSON.
  text << in.rdbuf();
  if (in.bad()) throw RunRecordError(path.string() + ": cannot read: " + systemReason(errno));
  return parseRunRecord(std::move(text).str(), path.string());
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the local struct instead of a shared static one, and gives UTC, as the Z in the
  // format claims.
  gmtime_r(&now, &utc);
  // The text takes 20 characters and a terminating null, so 32 is enough.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Start time and path are fixed here, so each later write replaces the same file and carries the
// same start time. The settings are held by reference and read afresh at each write.
RunRecord::RunRecord(const RunSettings& settings, std::string version)
    : fSettings(settings), fVersion(std::move(version)), fStartTime(utcNow()),
      fPath(runRecordPath(settings.eventFile)) {}

void RunRecord::writeRunning() { write(RunState::kRunning, nullptr, ""); }

void RunRecord::writeCompleted(const RunSummary& summary) { write(RunState::kCompleted, &summary, ""); }

void RunRecord::writeFailed(const RunSummary& summary, const std::string& reason) {
  write(RunState::kFailed, &summary, reason);
}

void RunRecord::writeInterrupted(const RunSummary& summary, int signal) {
  // On Linux, signal 15 gives "stopped by signal 15 (Terminated)".
  write(RunState::kInterrupted, &summary, "stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
}

void RunRecord::write(RunState state, const RunSummary* summary, const std::string& reason) {
  // The initialisers follow the member order of RunRecordContent. The end time is the moment of
  // this write, and is empty when there is no summary.
  RunRecordContent c{fVersion, state, reason, fSettings, fStartTime, summary ? utcNow() : "", std::nullopt};
  if (summary) c.summary = *summary;
  try {
    // The whole text is built and sealed before the file function is called, so a failure while
    // building it leaves the previous record in place.
    writeFileAtomically(fPath, recordText(c), "the run record");
  } catch (const AtomicFileError& e) {
    throw RunRecordError(e.what());
  }
}

}  // namespace dvcsgen
