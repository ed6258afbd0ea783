// The run record both ways: every setting and count survives a write and a
// read, a record edited after its run is recognised, and the integers of a
// record are exact or refused. The documentation of the record lists exactly
// the keys a record has.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "Checksum.h"
#include "RunRecord.h"
#include "TestSupport.h"

namespace {

using dvcsgen::RunRecordContent;
using dvcsgen::RunSettings;
using dvcsgen::RunState;
using dvcsgen::RunSummary;

// A completed run of the default settings, counts filled.
RunRecordContent completedRun() {
  RunRecordContent c;
  c.version = "0.1 (test)";
  c.state = RunState::kCompleted;
  c.startTime = "2027-01-03T10:00:00Z";
  c.endTime = "2027-01-03T10:00:01Z";
  RunSummary& s = c.summary.emplace();
  s.trialCount = 685220;
  s.acceptedCount = 20000;
  s.aboveCeilingCount = 5454;
  s.notANumberCount = 2;
  s.eventLines = 20000;
  s.eventBytes = 2676090;
  s.eventChecksum = dvcsgen::checksumOf("the events");
  return c;
}

// Every setting given a value other than its default, one row each: a
// setting that a record leaves out, or reads into the wrong place, fails its
// own row.
TEST(RunRecord, EverySettingSurvivesTheRecord) {
  const struct {
    const char* name;
    std::function<void(RunSettings&)> change;
  } rows[] = {
      {"beam energy", [](RunSettings& s) { s.beamEnergy = 10.6; }},
      {"beam lepton", [](RunSettings& s) { s.beam = dvcsgen::BeamLepton::kPositron; }},
      {"target mass", [](RunSettings& s) { s.targetMass = 0.93827208816; }},
      {"events wanted", [](RunSettings& s) { s.eventsWanted = 123456789012; }},
      {"progress interval", [](RunSettings& s) { s.progressInterval = 7; }},
      {"generator", [](RunSettings& s) { s.generator = dvcsgen::RandomGenerator::kPhilox; }},
      {"seed beyond 2^63", [](RunSettings& s) {
         s.generator = dvcsgen::RandomGenerator::kPhilox;
         s.seed = 18446744073709551615ull;
       }},
      {"event file with spaces and quotes", [](RunSettings& s) { s.eventFile = "a dir/\"odd\" name.out"; }},
      {"Q2 minimum", [](RunSettings& s) { s.q2Min = 1.5; }},
      {"Q2 maximum", [](RunSettings& s) { s.q2Max = 3.25; }},
      {"W2 minimum", [](RunSettings& s) { s.w2Min = 4.41; }},
      {"edge margin", [](RunSettings& s) { s.edgeMargin = 2e-5; }},
      {"xB floor", [](RunSettings& s) { s.xMinFloor = 0.02; }},
      {"xB cap", [](RunSettings& s) { s.xMaxCap = 0.6; }},
      {"t floor", [](RunSettings& s) { s.tLowFloor = -1.5; }},
      {"t cap", [](RunSettings& s) { s.tHighCap = -0.01; }},
      {"azimuth span", [](RunSettings& s) { s.phiSpan = 6.283185307179586; }},
      {"ceiling", [](RunSettings& s) { s.sigmaCeiling = 35.5; }},
      {"model components", [](RunSettings& s) { s.components = dvcsgen::ModelComponents::kBetheHeitler; }},
      {"D-term", [](RunSettings& s) { s.dTerm = false; }},
      {"formulas", [](RunSettings& s) { s.formulas = TOstrelFormulas::kBmk2002; }},
      {"CFF model", [](RunSettings& s) { s.cffModel = TOstrelCffModel::kGk2009; }},
      {"unweighted", [](RunSettings& s) { s.unweighted = true; }},
      {"minimum photon angle", [](RunSettings& s) { s.minPhotonAngleDeg = 7.5; }},
      {"minimum photon-electron angle", [](RunSettings& s) { s.minPhotonElectronAngleDeg = 2.5; }},
      {"beam polarisation", [](RunSettings& s) { s.beamPolarization = -0.85; }},
      {"target length", [](RunSettings& s) { s.targetLengthCm = 5.0; }},
      {"target centre", [](RunSettings& s) { s.targetCenterCm = -3.25; }},
      {"LUND file", [](RunSettings& s) { s.lundFile = "a dir/\"odd\" name.lund"; }},
      {"longitudinal target polarisation", [](RunSettings& s) {
         s.unweighted = true;
         s.targetPolarization = -0.8;
       }},
      {"transverse target at an azimuth", [](RunSettings& s) {
         s.unweighted = true;
         s.targetPolarization = 0.75;
         s.targetDirection = dvcsgen::TargetDirection::kTransverse;
         s.targetAzimuthDeg = 112.5;
       }},
      {"majorant cells", [](RunSettings& s) { s.majorantCells = 1024; }},
      {"scan points per cell", [](RunSettings& s) { s.scanPointsPerCell = 12; }},
      {"majorant margin", [](RunSettings& s) { s.majorantMargin = 1.5; }},
      {"majorant seed beyond 2^63", [](RunSettings& s) {
         s.unweighted = true;
         s.majorantSeed = 18446744073709551614ull;
       }},
      {"majorant file", [](RunSettings& s) {
         s.unweighted = true;
         s.majorantFile = "farm dir/\"odd\" name.majorant";
       }},
      {"radiative", [](RunSettings& s) { s.radiative = true; }},
      {"radiative without ISR", [](RunSettings& s) { s.radiative = true; s.radiativeIsr = false; }},
      {"radiative without FSR", [](RunSettings& s) { s.radiative = true; s.radiativeFsr = false; }},
      {"radiative without K-factor", [](RunSettings& s) { s.radiative = true; s.radiativeKFactor = false; }},
      {"radiative without vacuum polarisation", [](RunSettings& s) { s.radiative = true; s.vacuumPolarisation = false; }},
      {"photon threshold", [](RunSettings& s) { s.radiative = true; s.omegaMin = 2.5e-3; }},
      {"widening cut", [](RunSettings& s) { s.radiative = true; s.omegaMax = 0.45; }},
      {"lowest electron energy", [](RunSettings& s) { s.radiative = true; s.eprimeMin = 1.5; }},
      {"radiative unweighted", [](RunSettings& s) { s.radiative = s.unweighted = true; s.beamPolarization = 0.5; }},
  };
  for (const auto& row : rows) {
    RunRecordContent c = completedRun();
    row.change(c.settings);
    ASSERT_NE(c.settings, RunSettings{}) << row.name << ": the row changes nothing";
    if (c.settings.unweighted) c.summary->unweighted.emplace();
    if (c.settings.radiative) c.summary->radiative.emplace();
    const RunRecordContent back = dvcsgen::parseRunRecord(dvcsgen::recordText(c), row.name);
    EXPECT_EQ(back.settings, c.settings) << row.name;
  }
}

// The majorant's key changes with every setting that shapes the pre-scan
// and with none of the others, so that the jobs of one sample share it and
// a majorant of other settings is never taken.
TEST(RunRecord, TheMajorantKeyFollowsTheSettingsThatShapeIt) {
  const struct {
    const char* name;
    std::function<void(RunSettings&)> change;
    bool shapes;
  } rows[] = {
      {"beam energy", [](RunSettings& s) { s.beamEnergy = 10.6; }, true},
      {"beam lepton", [](RunSettings& s) { s.beam = dvcsgen::BeamLepton::kPositron; }, true},
      {"Q2 maximum", [](RunSettings& s) { s.q2Max = 3.25; }, true},
      {"t cap", [](RunSettings& s) { s.tHighCap = -0.01; }, true},
      {"model components", [](RunSettings& s) { s.components = dvcsgen::ModelComponents::kBetheHeitler; }, true},
      {"CFF model", [](RunSettings& s) { s.cffModel = TOstrelCffModel::kGk2009; }, true},
      {"minimum photon angle", [](RunSettings& s) { s.minPhotonAngleDeg = 7.5; }, true},
      {"beam polarisation", [](RunSettings& s) { s.beamPolarization = 0.85; }, true},
      {"target polarisation", [](RunSettings& s) { s.targetPolarization = 0.8; }, true},
      {"majorant cells", [](RunSettings& s) { s.majorantCells = 1024; }, true},
      {"majorant margin", [](RunSettings& s) { s.majorantMargin = 1.5; }, true},
      {"the seed, without a majorant seed", [](RunSettings& s) { s.seed = 66; }, true},
      {"a majorant seed", [](RunSettings& s) { s.majorantSeed = 66; }, true},
      {"the seed beside a majorant seed",
       [](RunSettings& s) {
         s.majorantSeed = dvcsgen::kRandomSeed;
         s.seed = 66;
       },
       false},
      {"generator", [](RunSettings& s) { s.generator = dvcsgen::RandomGenerator::kPhilox; }, false},
      {"events wanted", [](RunSettings& s) { s.eventsWanted = 7; }, false},
      {"event file", [](RunSettings& s) { s.eventFile = "job_0003/events.out"; }, false},
      {"LUND file", [](RunSettings& s) { s.lundFile = "e.lund"; }, false},
      {"target cell", [](RunSettings& s) { s.targetLengthCm = 5.0; }, false},
      {"weighted mode's ceiling", [](RunSettings& s) { s.sigmaCeiling = 35.5; }, false},
      {"majorant file", [](RunSettings& s) { s.majorantFile = "farm/majorant"; }, false},
  };
  RunSettings base;
  base.unweighted = true;
  for (const auto& row : rows) {
    RunSettings s = base;
    row.change(s);
    EXPECT_EQ(dvcsgen::majorantKey(s) != dvcsgen::majorantKey(base), row.shapes) << row.name;
  }
  // The direction of a polarised target alone: the pre-scan bounds every one.
  RunSettings longitudinal = base;
  longitudinal.targetPolarization = 0.8;
  RunSettings transverse = longitudinal;
  transverse.targetDirection = dvcsgen::TargetDirection::kTransverse;
  transverse.targetAzimuthDeg = 45.0;
  EXPECT_EQ(dvcsgen::majorantKey(transverse), dvcsgen::majorantKey(longitudinal));
  // The key is the hash of the settings' text, which names what differs.
  EXPECT_EQ(dvcsgen::majorantKey(base), dvcsgen::checksumOf(dvcsgen::majorantSettingsText(base)));
  RunSettings other = base;
  other.beamEnergy = 6.6;
  EXPECT_EQ(dvcsgen::majorantSettingsDifference(dvcsgen::majorantSettingsText(base), other),
            "beam_energy_gev (5.75 and 6.6)");
  EXPECT_EQ(dvcsgen::majorantSettingsDifference(dvcsgen::majorantSettingsText(base), base), std::nullopt);
}

TEST(RunRecord, CountsStateAndFiguresSurviveTheRecord) {
  RunRecordContent c = completedRun();
  c.settings.unweighted = true;
  c.settings.beamPolarization = 0.8;
  dvcsgen::UnweightedResult& u = c.summary->unweighted.emplace();
  u = {0.111, 147456, 4096, 12.5, 12.25, 7.75, 31, 3, 1.25, 19999.5, 20001.25, 0.298, 0.0031, 10012, 9988, 10101, 9899,
       dvcsgen::checksumOf("the majorant's settings"), dvcsgen::checksumOf("the cells"),
       {1.25, 0.125, 0.0625, 0.03125, 0.0078125}};

  const RunRecordContent back = dvcsgen::parseRunRecord(dvcsgen::recordText(c), "completed");
  EXPECT_EQ(back.version, c.version);
  EXPECT_EQ(back.state, RunState::kCompleted);
  EXPECT_EQ(back.startTime, c.startTime);
  EXPECT_EQ(back.endTime, c.endTime);
  ASSERT_TRUE(back.summary);
  EXPECT_EQ(*back.summary, *c.summary);

  // The figures of a radiative run.
  RunRecordContent radiative = completedRun();
  radiative.settings.radiative = true;
  radiative.summary->radiative =
      dvcsgen::RadiativeResult{22.125, 20938, 456, 384, 180129.0625, 180148.75, 160919.5, 164221.25, 1735.5};
  const RunRecordContent radiativeBack = dvcsgen::parseRunRecord(dvcsgen::recordText(radiative), "radiative");
  ASSERT_TRUE(radiativeBack.summary);
  EXPECT_EQ(*radiativeBack.summary, *radiative.summary);

  // A failed run keeps its reason; a running one has no counts.
  RunRecordContent failed = completedRun();
  failed.state = RunState::kFailed;
  failed.reason = "cannot write to x.out: No space left on device";
  const RunRecordContent failedBack = dvcsgen::parseRunRecord(dvcsgen::recordText(failed), "failed");
  EXPECT_EQ(failedBack.state, RunState::kFailed);
  EXPECT_EQ(failedBack.reason, failed.reason);
  // An interrupted one keeps its signal and its counts, unweighted figures included.
  RunRecordContent interrupted = c;
  interrupted.state = RunState::kInterrupted;
  interrupted.reason = "stopped by signal 2 (Interrupt)";
  const RunRecordContent interruptedBack =
      dvcsgen::parseRunRecord(dvcsgen::recordText(interrupted), "interrupted");
  EXPECT_EQ(interruptedBack.state, RunState::kInterrupted);
  EXPECT_EQ(interruptedBack.reason, interrupted.reason);
  ASSERT_TRUE(interruptedBack.summary);
  EXPECT_EQ(*interruptedBack.summary, *c.summary);
  RunRecordContent running = completedRun();
  running.state = RunState::kRunning;
  running.summary.reset();
  EXPECT_FALSE(dvcsgen::parseRunRecord(dvcsgen::recordText(running), "running").summary);
}

// The record's JSON, changed by `edit`, then sealed again or not.
std::string edited(const std::function<void(nlohmann::json&)>& edit, bool seal) {
  nlohmann::json j = nlohmann::json::parse(dvcsgen::recordText(completedRun()));
  edit(j);
  return seal ? dvcsgen::sealRecord(j.dump()) : j.dump(2);
}

// The message of the refusal of `text`, or "" when it was read.
std::string refusal(const std::string& text) {
  try {
    dvcsgen::parseRunRecord(text, "run.out.json");
  } catch (const dvcsgen::RunRecordError& e) {
    return e.what();
  }
  return "";
}

// A record edited by hand: any value, its digest left as it was.
TEST(RunRecord, AnEditedRecordIsRecognised) {
  const struct {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
  } rows[] = {
      {"beam energy", [](nlohmann::json& j) { j["settings"]["beam_energy_gev"] = 10.6; }},
      {"trial count", [](nlohmann::json& j) { j["counts"]["trials"] = 685221; }},
      {"event file checksum", [](nlohmann::json& j) { j["event_file_xxh3_128"] = dvcsgen::checksumOf("other"); }},
      {"a key added", [](nlohmann::json& j) { j["note"] = "fine"; }},
      {"the digest itself", [](nlohmann::json& j) { j["record_xxh3_128"] = dvcsgen::checksumOf(""); }},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(refusal(edited(row.edit, false)),
              "run.out.json: the record was changed after the run: its content does not match its digest "
              "record_xxh3_128")
        << row.name;
  }
  // The layout of the file is not its content: the digest holds for the same
  // values in another order and indentation.
  const nlohmann::json j = nlohmann::json::parse(dvcsgen::recordText(completedRun()));
  EXPECT_EQ(refusal(j.dump()), "");
}

// Integers that are not exact integers in range are refused, even in a record
// whose digest matches (one sealed again after the edit), never rounded or
// wrapped.
TEST(RunRecord, IntegersAreExactAndInRange) {
  const struct {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
    const char* message;
  } rows[] = {
      {"a fraction", [](nlohmann::json& j) { j["counts"]["trials"] = 70000.7; },
       "run.out.json: trials 70000.7 is not an exact integer"},
      {"an exponent", [](nlohmann::json& j) { j["counts"]["trials"] = 7e5; },
       "run.out.json: trials 700000.0 is not an exact integer"},
      {"a negative count", [](nlohmann::json& j) { j["counts"]["accepted"] = -3; },
       "run.out.json: accepted -3 is negative"},
      {"2^63 trials", [](nlohmann::json& j) { j["counts"]["trials"] = 9223372036854775808ull; },
       "run.out.json: trials 9223372036854775808 is out of range"},
      {"2^64 + 5 as a seed", [](nlohmann::json& j) { j["seed"] = nlohmann::json::parse("18446744073709551621"); },
       "run.out.json: seed 1.8446744073709552e+19 is not an exact integer"},
      {"2^31 majorant cells", [](nlohmann::json& j) { j["settings"]["majorant_cells"] = 2147483648ll; },
       "run.out.json: majorant_cells 2147483648 is out of range"},
      {"a number as text", [](nlohmann::json& j) { j["counts"]["trials"] = "685220"; },
       "run.out.json: trials \"685220\" is not an exact integer"},
      {"more events than trials", [](nlohmann::json& j) { j["counts"]["accepted"] = 685221; },
       "run.out.json: counts hold 685221 accepted events of 685220 trials"},
      {"an unknown choice", [](nlohmann::json& j) { j["settings"]["cff_model"] = "gk2099"; },
       "run.out.json: cff_model \"gk2099\" is none of km15, gk2012 and gk2009"},
      {"settings no run is made with", [](nlohmann::json& j) { j["settings"]["beam_energy_gev"] = -5.75; },
       "run.out.json: settings no run can be made with: the beam energy -5.75 GeV is not positive and finite"},
      {"a setting of a newer program", [](nlohmann::json& j) { j["settings"]["target_density_g_cm3"] = 5.0; },
       "run.out.json: the setting target_density_g_cm3 is unknown to this program: the record was written by a newer "
       "version of it"},
      {"a key missing", [](nlohmann::json& j) { j["counts"].erase("not_a_number"); },
       "run.out.json: incomplete run record: no not_a_number"},
  };
  for (const auto& row : rows) EXPECT_EQ(refusal(edited(row.edit, true)), row.message) << row.name;
}

TEST(RunRecord, OtherLayoutsAreRefusedWithTheirVersion) {
  EXPECT_EQ(refusal(edited([](nlohmann::json& j) { j["format_version"] = 2; }, true)),
            "run.out.json: run record layout 2, this program reads 5 (older records lack what it needs: layout 4 "
            "the majorant's seed, file and key and the radiative run's largest ratio to its ceiling, layout 3 the "
            "beam lepton, earlier ones the checksum of their event file: make the run again)");
  EXPECT_EQ(refusal(edited([](nlohmann::json& j) { j["format_version"] = 6; }, true)),
            "run.out.json: run record layout 6, this program reads 5");
  EXPECT_EQ(refusal("{\"format\": \"a spreadsheet\"}"), "run.out.json: not a dvcsgen run record");
}

// Runs that differ only in where and how much they wrote, and in their
// random stream, are one sample; any other setting tells them apart.
TEST(RunRecord, SampleDifferenceNamesTheSettingWithTheRecordValues) {
  RunSettings a;
  RunSettings b;
  b.eventFile = "elsewhere.out";
  b.eventsWanted = 5;
  b.progressInterval = 3;
  b.generator = dvcsgen::RandomGenerator::kPhilox;
  b.seed = 8;
  EXPECT_EQ(dvcsgen::sampleDifference(a, b), std::nullopt);
  b.cffModel = TOstrelCffModel::kGk2009;
  EXPECT_EQ(dvcsgen::sampleDifference(a, b), "cff_model (\"km15\" and \"gk2009\")");
  // A corrected run and an uncorrected one are never one sample.
  RunSettings corrected;
  corrected.radiative = true;
  EXPECT_EQ(dvcsgen::sampleDifference(RunSettings{}, corrected), "radiative (false and true)");
}

// The keys of every section of a record, "counts.trials" for nested ones.
void collectKeys(const nlohmann::json& j, const std::string& prefix, std::set<std::string>& keys) {
  for (const auto& [key, value] : j.items()) {
    keys.insert(prefix + key);
    if (value.is_object()) collectKeys(value, prefix + key + ".", keys);
  }
}

// The keys docs/formats.md lists in its tables of the record: the first cell
// of each row, as `key` or `section.key`.
std::set<std::string> documentedKeys(const std::string& markdown) {
  std::set<std::string> keys;
  std::istringstream in(markdown);
  std::string line;
  bool inRecord = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inRecord = line == "## The run record";
    if (!inRecord || line.rfind("| `", 0) != 0) continue;
    const auto end = line.find('`', 3);
    keys.insert(line.substr(3, end - 3));
  }
  return keys;
}

TEST(RunRecord, TheDocumentationListsEveryKeyOfARecord) {
  RunRecordContent c = completedRun();
  c.state = RunState::kFailed;
  c.reason = "a reason";
  c.settings.unweighted = true;
  c.summary->unweighted.emplace();
  // The radiative keys too (a run takes one mode or the other; the record
  // writes whatever it holds).
  c.settings.radiative = true;
  c.summary->radiative.emplace();
  std::set<std::string> written;
  collectKeys(nlohmann::json::parse(dvcsgen::recordText(c)), "", written);
  const std::string doc = testsupport::readFile(DOCS_DIR "/formats.md");
  EXPECT_EQ(documentedKeys(doc), written);
  // The layout version the document gives is the one the program writes.
  EXPECT_NE(doc.find("\"format_version\": " + std::to_string(dvcsgen::kRunRecordFormatVersion)), std::string::npos);
}

// XXH3-128 against the reference implementation's command-line tool
// (xxh128sum of xxHash 0.8.1), in its canonical big-endian digits.
TEST(Checksum, IsXxh3Of128BitsInCanonicalDigits) {
  EXPECT_EQ(dvcsgen::checksumOf(""), "99aa06d3014798d86001c324468d497f");
  EXPECT_EQ(dvcsgen::checksumOf("a"), "a96faf705af16834e6c632b61e964e1f");
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(dvcsgen::checksumOf(fox), "ddd650205ca3e7fa24a1cc2e3a8a7651");
  // Given in pieces, as a file is written line by line.
  dvcsgen::Checksum pieces;
  for (std::size_t i = 0; i < fox.size(); i += 7) pieces.add(std::string_view(fox).substr(i, 7));
  EXPECT_EQ(pieces.hex(), dvcsgen::checksumOf(fox));
}

}  // namespace
