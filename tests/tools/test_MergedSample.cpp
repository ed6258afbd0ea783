// Several runs as one sample: the figures against one sample of all events,
// the outputs of a merge against those of one run and against the outputs
// per run, and the runs that cannot be merged.

#include "MergedSample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventFixture.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "WeightsReport.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture: no '" + from + "' to replace");
  return text.replace(at, from.size(), to);
}

// A completed run in dir/<name>.out of the fixture events `specs`, with
// `trials` trials and seed `seed`; returns the event file's path.
std::string writeRun(const fs::path& dir, const std::string& name, const std::vector<fixture::EventSpec>& specs,
                     long long trials, std::uint64_t seed) {
  const std::string events = fixture::text(specs);
  const fs::path file = dir / (name + ".out");
  fixture::writeFile(file, events);
  fixture::writeFile(file.string() + ".json",
                     replaced(fixture::runRecord(events, trials), "\"seed\": 65539", "\"seed\": " + std::to_string(seed)));
  return file.string();
}

// Three runs of the fixture events: 2, 2 and 4 events of 40, 25 and 60 trials.
struct ThreeRuns {
  fs::path dir;
  std::vector<std::string> files;
  std::vector<dvcsio::EventRecord> allEvents;  // in the order of the runs
  long long trials = 40 + 25 + 60;
};

ThreeRuns threeRuns(const std::string& name) {
  ThreeRuns r;
  r.dir = fixture::freshDirectory(name);
  const auto specs = fixture::standardSpecs();
  r.files = {writeRun(r.dir, "a", {specs[0], specs[3]}, 40, 11), writeRun(r.dir, "b", {specs[1], specs[2]}, 25, 12),
             writeRun(r.dir, "c", specs, 60, 13)};
  for (const auto& file : r.files) {
    const auto events = dvcsio::readEventFile(file);
    r.allEvents.insert(r.allEvents.end(), events.begin(), events.end());
  }
  return r;
}

constexpr dvcsio::OutputFormat kFormats[] = {dvcsio::OutputFormat::kWeights, dvcsio::OutputFormat::kHepMC3,
                                             dvcsio::OutputFormat::kLund};
const char* extension(dvcsio::OutputFormat f) {
  return f == dvcsio::OutputFormat::kWeights ? ".weights" : f == dvcsio::OutputFormat::kHepMC3 ? ".hepmc3" : ".lund";
}

TEST(MergedSample, FiguresAreThoseOfOneSampleOfAllEventsAndTheTrialsOfAllRuns) {
  const ThreeRuns r = threeRuns("merge_figures");
  const dvcsio::WeightOptions options{5.0, 0.3};
  const auto merged = dvcsio::sumSample(dvcsio::readRuns(r.files), options, 1);
  // The independent way: all events in memory as one run of N_total trials.
  const auto one = dvcsio::weighSample(r.allEvents, r.trials, options, "all");
  EXPECT_EQ(merged.run.trials, r.trials);
  EXPECT_EQ(merged.events, 8);
  EXPECT_EQ(merged.runs.size(), 3u);
  // The sums of three runs added, against one sum of eight weights: rounding.
  constexpr double kRel = 1e-14;
  EXPECT_NEAR(merged.whole.value, one.whole.value, one.whole.value * kRel);
  EXPECT_NEAR(merged.whole.error, one.whole.error, one.whole.error * kRel);
  EXPECT_NEAR(merged.fiducial.value, one.fiducial.value, std::abs(one.fiducial.value) * kRel);
  EXPECT_NEAR(merged.fiducial.error, one.fiducial.error, one.fiducial.error * kRel);
  // Each record counts one trial above the ceiling.
  EXPECT_EQ(merged.aboveCeiling, 3);

  // The figures do not depend on how many threads weighed the runs.
  const auto threaded = dvcsio::sumSample(dvcsio::readRuns(r.files), options, 3);
  EXPECT_EQ(threaded.whole.value, merged.whole.value);
  EXPECT_EQ(threaded.whole.error, merged.whole.error);
  EXPECT_EQ(threaded.fiducial.value, merged.fiducial.value);
  EXPECT_EQ(threaded.fiducial.error, merged.fiducial.error);
}

TEST(MergedSample, MergeOfOneRunIsItsOwnExportByteForByte) {
  const auto dir = fixture::freshDirectory("merge_one");
  const std::string file = writeRun(dir, "run", fixture::standardSpecs(), 40, 7);
  const auto events = dvcsio::readEventFile(file);
  const auto runs = dvcsio::readRuns({file});
  const auto own = dvcsio::weighSample(events, runs.front().run, {}, file);
  const auto merged = dvcsio::sumSample(dvcsio::readRuns({file}), {}, 2);
  for (const auto format : kFormats) {
    std::ostringstream expected;
    if (format == dvcsio::OutputFormat::kWeights) dvcsio::writeWeightsFile(expected, own);
    if (format == dvcsio::OutputFormat::kHepMC3) dvcsio::writeHepMC3(expected, events, own);
    if (format == dvcsio::OutputFormat::kLund) dvcsio::writeLund(expected, events, own);
    const fs::path output = dir / (std::string("merged") + extension(format));
    dvcsio::writeSample(merged, format, output.string());
    EXPECT_EQ(slurp(output), expected.str()) << extension(format);
    const fs::path perRun = dir / (std::string("per_run") + extension(format));
    dvcsio::writeSamplePerRun(merged, format, {perRun.string()}, 2);
    EXPECT_EQ(slurp(perRun), expected.str()) << extension(format) << " per run";
  }
}

// The header and the events of an output: the "#" lines of a weights file
// and the rest; the HepMC3 lines before the first event and the events, without
// the end of the listing; no header in LUND.
struct Split {
  std::string header;
  std::string events;
};

Split split(const std::string& text, dvcsio::OutputFormat format) {
  Split out;
  std::istringstream in(text);
  bool inEvents = format == dvcsio::OutputFormat::kLund;
  for (std::string line; std::getline(in, line);) {
    if (format == dvcsio::OutputFormat::kWeights) inEvents = line.rfind('#', 0) != 0;
    if (format == dvcsio::OutputFormat::kHepMC3) {
      inEvents = inEvents || line.rfind("E ", 0) == 0;
      if (line.empty() || line.rfind("HepMC::Asciiv3-END", 0) == 0) continue;
    }
    (inEvents ? out.events : out.header) += line + "\n";
  }
  return out;
}

TEST(MergedSample, OutputsPerRunAreTheMergedOutputCutAtTheRuns) {
  const ThreeRuns r = threeRuns("merge_per_run");
  const auto sample = dvcsio::sumSample(dvcsio::readRuns(r.files), {}, 3);
  for (const auto format : kFormats) {
    const std::string merged = (r.dir / (std::string("all") + extension(format))).string();
    dvcsio::writeSample(sample, format, merged);
    const Split whole = split(slurp(merged), format);
    std::vector<std::string> outputs;
    for (const auto& file : r.files) outputs.push_back(dvcsio::perRunOutputPath(file, extension(format)));
    dvcsio::writeSamplePerRun(sample, format, outputs, 3);
    std::string joined;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      const Split part = split(slurp(outputs[k]), format);
      joined += part.events;
      // Every output carries the figures of the whole sample (a weights file
      // counts its own events).
      std::string header = part.header;
      if (format == dvcsio::OutputFormat::kWeights) {
        const long long events = std::count(part.events.begin(), part.events.end(), '\n');
        EXPECT_EQ(events, sample.runs[k].events) << outputs[k];
        header = replaced(header, "# events " + std::to_string(events) + "\n", "# events 8\n");
      }
      EXPECT_EQ(header, whole.header) << outputs[k];
    }
    EXPECT_EQ(joined, whole.events) << extension(format);
  }
  // Each event's source: events 3 and 4 of the sample are lines 1 and 2 of
  // run 2, b.out, in the table of runs.
  const Split weights = split(slurp(r.dir / "b.weights"), dvcsio::OutputFormat::kWeights);
  EXPECT_NE(weights.header.find("# runs 3\n"), std::string::npos) << weights.header;
  EXPECT_NE(weights.header.find("# run 2 25 2 root-lcg 12 " + r.files[1] + "\n"), std::string::npos)
      << weights.header;
  std::istringstream lines(weights.events);
  for (long long expectedLine : {1, 2}) {
    long long number = 0, run = 0, line = 0;
    double w = 0, wPhi = 0;
    ASSERT_TRUE(lines >> number >> w >> wPhi >> run >> line);
    EXPECT_EQ(number, 2 + expectedLine);
    EXPECT_EQ(run, 2);
    EXPECT_EQ(line, expectedLine);
  }
}

TEST(MergedSample, AFileChangedAfterTheFirstPassEndsTheSecondWithoutAnOutput) {
  const ThreeRuns r = threeRuns("merge_changed");
  const auto sample = dvcsio::sumSample(dvcsio::readRuns(r.files), {}, 1);
  std::ofstream(r.files[1], std::ios::app) << fixture::line(fixture::columns(fixture::standardSpecs()[0]));
  for (const auto format : kFormats) {
    const fs::path output = r.dir / (std::string("changed") + extension(format));
    try {
      dvcsio::writeSample(sample, format, output.string());
      ADD_FAILURE() << extension(format) << ": written from a file that changed";
    } catch (const dvcsio::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(r.files[1] + ": holds 3 events, but 2 when it was opened"), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(fs::exists(output)) << extension(format);
  }
}

}  // namespace
