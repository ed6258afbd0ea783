/*
 * Turns the JSON record beside an event file into a RunInfo, or fills one with default settings
 * when only a trial count is known. Parsing goes from the general to the particular: JSON syntax,
 * format and layout, state of the run, match with the event file, and only then the settings and
 * counts, so a refusal names the most basic cause. Beside the typed fields the result keeps the
 * settings as name and text pairs, by which runs can be compared before they are merged.
 */
#include "RunInfo.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "Constants.h"
#include "EventReader.h"

namespace dvcsio {
namespace {

// The record layout this tool reads.
constexpr int kRecordFormatVersion = 2;
constexpr const char* kRecordFormat = "dvcsgen run record";

// Settings of a record that say how much of a sample a run made and where,
// not what it is: runs that differ only in these still add up to one sample.
bool shapesTheSample(const std::string& setting) {
  return setting != "event_file" && setting != "events_wanted" && setting != "progress_interval";
}

}  // namespace

// Fields not set here keep their defaults: the run is weighted, has no seed and no sampleSettings,
// and aboveCeiling stays empty, so that weighSample falls back on its own count from the model.
RunInfo defaultRunInfo(long long trials, std::string source) {
  RunInfo run;
  run.trials = trials;
  run.beamEnergy = kDefaultBeamEnergy;
  run.targetMass = kDefaultProtonMass;
  run.sigmaCeiling = kDefaultSigmaCeiling;
  run.q2Min = kDefaultQ2Min;
  run.q2Max = kDefaultQ2Max;
  run.w2Min = kDefaultW2Min;
  run.xBMin = kDefaultXMinFloor;
  run.xBMax = kDefaultXMaxCap;
  run.tFloor = kDefaultTLowFloor;
  run.edgeMargin = kDefaultEdgeMargin;
  run.source = std::move(source);
  return run;
}

int RunInfo::eventColumns() const { return unweighted ? kUnweightedEventColumns : kEventColumns; }

void requireSameMode(const RunInfo& a, const RunInfo& b) {
  if (a.unweighted != b.unweighted)
    throw InputError(a.source + " is a " + a.mode() + " sample and " + b.source + " a " + b.mode() +
                     " one: their events cannot be put together into one sample");
}

std::string runRecordPath(const std::string& eventFile) { return eventFile + ".json"; }

RunInfo parseRunRecord(const std::string& text, const std::string& name, std::int64_t eventLines,
                       std::uintmax_t eventBytes) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw InputError(name + ": not a run record (not JSON: " + e.what() + ")");
  }
  try {
    // The object test comes first because value() throws on anything but an object, which would be
    // reported below as an incomplete record.
    if (!j.is_object() || j.value("format", "") != kRecordFormat)
      throw InputError(name + ": not a dvcsgen run record");
    // Checked before the other keys are read, so that a different layout is reported as such and
    // not as a missing key.
    if (j.at("format_version").get<int>() != kRecordFormatVersion)
      throw InputError(name + ": run record layout " + j.at("format_version").dump() + ", this tool reads " +
                       std::to_string(kRecordFormatVersion));
    const std::string state = j.at("state").get<std::string>();
    // Only a completed run passes; this precedes the counts so that an unfinished or failed run is
    // refused for its state, with the recorded reason if there is one.
    if (state != "completed") {
      std::string why = name + ": the run is '" + state + "', not completed";
      if (state == "failed" && j.contains("reason")) why += " (" + j.at("reason").get<std::string>() + ")";
      else if (state == "running") why += " (still running, or killed)";
      throw InputError(why + ": its events are not a sample");
    }
    const auto lines = j.at("event_file_lines").get<std::int64_t>();
    const auto bytes = j.at("event_file_bytes").get<std::uintmax_t>();
    // Both figures must agree: a file whose line ends were changed from LF to CR LF keeps its line
    // count but grows by one byte per line.
    if (lines != eventLines || bytes != eventBytes)
      throw InputError(name + ": records an event file of " + std::to_string(lines) + " lines and " +
                       std::to_string(bytes) + " bytes, but the event file has " + std::to_string(eventLines) +
                       " lines and " + std::to_string(eventBytes) +
                       " bytes: the record belongs to another run, or the file was changed");
    const auto& s = j.at("settings");
    const auto& counts = j.at("counts");
    RunInfo run;
    run.trials = counts.at("trials").get<long long>();
    run.aboveCeiling = counts.at("above_ceiling").get<long long>();
    run.beamEnergy = s.at("beam_energy_gev").get<double>();
    run.targetMass = s.at("target_mass_gev").get<double>();
    run.sigmaCeiling = s.at("sigma_ceiling_nb_per_gev4").get<double>();
    run.q2Min = s.at("q2_min_gev2").get<double>();
    run.q2Max = s.at("q2_max_gev2").get<double>();
    run.w2Min = s.at("w2_min_gev2").get<double>();
    run.xBMin = s.at("xb_min_floor").get<double>();
    run.xBMax = s.at("xb_max_cap").get<double>();
    run.tFloor = s.at("t_low_floor_gev2").get<double>();
    run.edgeMargin = s.at("edge_margin").get<double>();
    const std::string model = s.at("model").get<std::string>();
    if (model != "full" && model != "bh") throw InputError(name + ": unknown model '" + model + "'");
    // EventWeigher picks the element of the model's output from this flag: Bethe-Heitler alone or
    // the total.
    run.betheHeitlerOnly = model == "bh";
    run.dTerm = s.at("d_term").get<bool>();
    const auto formulas = formulasFromName(s.at("formulas").get<std::string>());
    if (!formulas) throw InputError(name + ": unknown formulas '" + s.at("formulas").get<std::string>() + "'");
    run.formulas = *formulas;
    const auto cffModel = cffModelFromName(s.at("cff_model").get<std::string>());
    if (!cffModel) throw InputError(name + ": unknown CFF model '" + s.at("cff_model").get<std::string>() + "'");
    run.cffModel = *cffModel;
    run.generator = j.at("generator").get<std::string>();
    run.seed = j.at("seed").get<std::uint64_t>();
    run.source = name;
    // A record without a mode is taken as weighted; a mode that is present must be one of the two
    // known names.
    const std::string mode = s.value("mode", "weighted");
    if (mode != "weighted" && mode != "unweighted") throw InputError(name + ": unknown mode '" + mode + "'");
    run.unweighted = mode == "unweighted";
    if (run.unweighted) {
      const auto& u = j.at("unweighted");
      run.minPhotonAngleDeg = s.at("min_photon_angle_deg").get<double>();
      // The key must exist, but null means the run had no beam polarisation; the field then stays
      // empty and EventWeigher takes it as 0.
      if (!s.at("beam_polarization").is_null()) run.beamPolarization = s.at("beam_polarization").get<double>();
      run.majorantIntegral = u.at("majorant_integral_nb").get<double>();
      run.overweight = u.at("overweight").get<long long>();
      // Replaces the count read above: in this mode the bound is that of an event's cell, not the
      // single ceiling.
      run.aboveCeiling = run.overweight;
      run.crossSection = u.at("cross_section_nb").get<double>();
      run.crossSectionError = u.at("cross_section_error_nb").get<double>();
      // The integral scales the weight of every event of the run, integral / N_total. Written as a
      // negated condition, the test also refuses NaN, for which every comparison is false.
      if (!(run.majorantIntegral > 0.0 && std::isfinite(run.majorantIntegral)))
        throw InputError(name + ": the majorant's integral must be positive and finite");
    }
    // The JSON library iterates an object in sorted key order, so records that list the same
    // settings in different orders give equal lists.
    for (const auto& [key, value] : s.items())
      if (shapesTheSample(key)) run.sampleSettings.emplace_back(key, value.dump());
    if (!(run.beamEnergy > 0.0 && run.targetMass > 0.0 && run.sigmaCeiling > 0.0))
      throw InputError(name + ": beam energy, target mass and ceiling must be positive");
    return run;
  } catch (const nlohmann::json::exception& e) {
    throw InputError(name + ": incomplete run record (" + e.what() + ")");
  }
}

// The caller measures the event file first and passes its lines and bytes; the path serves as
// label in messages and becomes the run's source.
RunInfo readRunRecord(const std::string& path, std::int64_t eventLines, std::uintmax_t eventBytes) {
  return parseRunRecord(readTextFile(path), path, eventLines, eventBytes);
}

}  // namespace dvcsio
