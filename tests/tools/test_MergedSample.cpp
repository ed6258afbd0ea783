// Several runs as one sample: the figures against one sample of all events,
// the outputs of a merge against those of one run and against the outputs
// per run, and the runs that cannot be merged.

#include "MergedSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "EventFixture.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "TestSupport.h"
#include "WeightsReport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchDir;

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
  testsupport::writeFile(file, events);
  testsupport::writeFile(file.string() + ".json", fixture::runRecordOfSeed(events, trials, seed));
  return file.string();
}

// Three runs of the fixture events in a scratch directory: 2, 2 and 4 events
// of 40, 25 and 60 trials, of which 1, 1 and 2 inside the fiducial region.
struct ThreeRuns {
  explicit ThreeRuns(const std::string& name) : scratch(name), dir(scratch.path()) {
    const auto specs = fixture::standardSpecs();
    files = {writeRun(dir, "a", {specs[0], specs[3]}, 40, 11), writeRun(dir, "b", {specs[1], specs[2]}, 25, 12),
             writeRun(dir, "c", specs, 60, 13)};
    for (const auto& file : files) {
      const auto events = dvcsio::readEventFile(file, fixture::kBounds);
      allEvents.insert(allEvents.end(), events.begin(), events.end());
    }
  }
  ScratchDir scratch;
  fs::path dir;
  std::vector<std::string> files;
  std::vector<dvcsio::EventRecord> allEvents;  // in the order of the runs
  long long trials = 40 + 25 + 60;
};

constexpr dvcsio::ExportedEvents kExports[] = {dvcsio::ExportedEvents::kFiducial, dvcsio::ExportedEvents::kAll};
const char* label(dvcsio::ExportedEvents which) {
  return which == dvcsio::ExportedEvents::kAll ? " (all events)" : " (fiducial events)";
}

constexpr dvcsio::OutputFormat kFormats[] = {dvcsio::OutputFormat::kWeights, dvcsio::OutputFormat::kHepMC3,
                                             dvcsio::OutputFormat::kLund};
const char* extension(dvcsio::OutputFormat f) {
  return f == dvcsio::OutputFormat::kWeights ? ".weights" : f == dvcsio::OutputFormat::kHepMC3 ? ".hepmc3" : ".lund";
}

TEST(MergedSample, FiguresAreThoseOfOneSampleOfAllEventsAndTheTrialsOfAllRuns) {
  const ThreeRuns r("merge-figures");
  const dvcsio::WeightOptions options{5.0, 0.3, {}, {}};
  const auto merged = dvcsio::sumSample(dvcsio::readRuns(r.files), options, 1);
  // The independent way: all events in memory as one run of N_total trials.
  const auto one = dvcsio::weighSample(r.allEvents, r.trials, options, "all");
  EXPECT_EQ(merged.run.counts.trialCount, r.trials);
  EXPECT_EQ(merged.events, 8);
  EXPECT_EQ(merged.runs.size(), 3u);
  // The sums of three runs added, against one sum of eight weights: rounding.
  constexpr double kRel = 1e-14;
  EXPECT_NEAR(merged.whole.value, one.whole.value, one.whole.value * kRel);
  EXPECT_NEAR(merged.whole.error, one.whole.error, one.whole.error * kRel);
  EXPECT_NEAR(merged.fiducial.value, one.fiducial.value, std::abs(one.fiducial.value) * kRel);
  EXPECT_NEAR(merged.fiducial.error, one.fiducial.error, one.fiducial.error * kRel);
  // The sums the exports carry: w_phi over all events, w over the fiducial ones.
  EXPECT_NEAR(merged.wholePhi.value, one.wholePhi.value, one.wholePhi.value * kRel);
  EXPECT_NEAR(merged.wholePhi.error, one.wholePhi.error, one.wholePhi.error * kRel);
  EXPECT_NEAR(merged.fiducialFlat.value, one.fiducialFlat.value, one.fiducialFlat.value * kRel);
  EXPECT_NEAR(merged.fiducialFlat.error, one.fiducialFlat.error, one.fiducialFlat.error * kRel);
  EXPECT_EQ(merged.fiducialEvents, one.fiducialEvents);
  EXPECT_EQ(merged.fiducialEvents, 4);
  // Each record counts one trial above the ceiling.
  EXPECT_EQ(merged.aboveCeiling, 3);

  // The figures do not depend on how many threads weighed the runs.
  const auto threaded = dvcsio::sumSample(dvcsio::readRuns(r.files), options, 3);
  EXPECT_EQ(threaded.whole.value, merged.whole.value);
  EXPECT_EQ(threaded.whole.error, merged.whole.error);
  EXPECT_EQ(threaded.fiducial.value, merged.fiducial.value);
  EXPECT_EQ(threaded.fiducial.error, merged.fiducial.error);
}

// The text without its "A file_" lines, the run attributes of one file of
// a sample, which go to `removed`.
std::string withoutFileAttributes(const std::string& text, std::string& removed) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) (line.rfind("A file_", 0) == 0 ? removed : kept) += line + "\n";
  return kept;
}

TEST(MergedSample, MergeOfOneRunIsItsOwnExportByteForByte) {
  const ScratchDir dir("merge-one");
  const std::string file = writeRun(dir.path(), "run", fixture::standardSpecs(), 40, 7);
  const auto events = dvcsio::readEventFile(file, fixture::kBounds);
  const auto runs = dvcsio::readRuns({file});
  const auto own = dvcsio::weighSample(events, runs.front().run, {}, file);
  const auto merged = dvcsio::sumSample(dvcsio::readRuns({file}), {}, 2);
  for (const auto format : kFormats) {
    for (const auto which : kExports) {
      std::ostringstream expected;
      if (format == dvcsio::OutputFormat::kWeights) dvcsio::writeWeightsFile(expected, own);
      if (format == dvcsio::OutputFormat::kHepMC3) dvcsio::writeHepMC3(expected, events, own, which);
      if (format == dvcsio::OutputFormat::kLund) dvcsio::writeLund(expected, events, own, which);
      const fs::path output = dir / (std::string("merged") + extension(format));
      dvcsio::writeSample(merged, format, which, output.string());
      EXPECT_EQ(readFile(output), expected.str()) << extension(format) << label(which);
      const fs::path perRun = dir / (std::string("per_run") + extension(format));
      dvcsio::writeSamplePerRun(merged, format, which, {perRun.string()}, 2);
      // A HepMC3 output per file adds the file's own counts to its header.
      std::string fileCounts;
      const std::string perRunText = withoutFileAttributes(readFile(perRun), fileCounts);
      EXPECT_EQ(perRunText, expected.str()) << extension(format) << label(which) << " per run";
      if (format == dvcsio::OutputFormat::kHepMC3)
        EXPECT_NE(fileCounts.find("A file_event_numbers 1-4\nA file_events " +
                                  std::string(which == dvcsio::ExportedEvents::kAll ? "4" : "2") +
                                  "\nA file_scope "),
                  std::string::npos)
            << fileCounts;
      else
        EXPECT_EQ(fileCounts, "") << extension(format);
    }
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
  const ThreeRuns r("merge-per-run");
  const auto sample = dvcsio::sumSample(dvcsio::readRuns(r.files), {}, 3);
  // The fixture's runs hold 1, 1 and 2 events inside the fiducial region.
  const long long fiducialPerRun[] = {1, 1, 2};
  for (const auto format : kFormats) {
    for (const auto which : kExports) {
      const std::string merged = (r.dir / (std::string("all") + extension(format))).string();
      dvcsio::writeSample(sample, format, which, merged);
      const Split whole = split(readFile(merged), format);
      std::vector<std::string> outputs;
      for (const auto& file : r.files) outputs.push_back(dvcsio::perRunOutputPath(file, extension(format)));
      dvcsio::writeSamplePerRun(sample, format, which, outputs, 3);
      std::string joined;
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        const Split part = split(readFile(outputs[k]), format);
        joined += part.events;
        // Every output carries the figures of the whole sample (a weights
        // file counts its own events, and those of them that are fiducial).
        std::string header = part.header;
        if (format == dvcsio::OutputFormat::kWeights) {
          const long long events = std::count(part.events.begin(), part.events.end(), '\n');
          EXPECT_EQ(events, sample.runs[k].events) << outputs[k];
          header = replaced(header, "# events " + std::to_string(events) + "\n", "# events 8\n");
          header = replaced(header, "# fiducial_events " + std::to_string(fiducialPerRun[k]) + "\n",
                            "# fiducial_events 4\n");
        }
        std::string fileCounts;
        header = withoutFileAttributes(header, fileCounts);
        if (format == dvcsio::OutputFormat::kHepMC3) {
          const long long own = which == dvcsio::ExportedEvents::kAll ? sample.runs[k].events : fiducialPerRun[k];
          EXPECT_NE(fileCounts.find("\nA file_events " + std::to_string(own) + "\n"), std::string::npos)
              << outputs[k] << label(which) << ": " << fileCounts;
          EXPECT_NE(fileCounts.find("\nA file_trials " + std::to_string(sample.runs[k].run.counts.trialCount) + "\n"),
                    std::string::npos)
              << outputs[k] << ": " << fileCounts;
        }
        EXPECT_EQ(header, whole.header) << outputs[k] << label(which);
      }
      EXPECT_EQ(joined, whole.events) << extension(format) << label(which);
    }
  }
  // Each event's source: events 3 and 4 of the sample are lines 1 and 2 of
  // run 2, b.out, in the table of runs.
  const Split weights = split(readFile(r.dir / "b.weights"), dvcsio::OutputFormat::kWeights);
  EXPECT_NE(weights.header.find("# runs 3\n"), std::string::npos) << weights.header;
  EXPECT_NE(weights.header.find("# run 2 25 2 philox 12 " + r.files[1] + "\n"), std::string::npos)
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

// Runs longer than a piece (dvcsio::kPieceLines lines) are cut into pieces
// that threads weigh and format apart: the output must be that of one
// thread, and its events those of the outputs per run, which read each file
// whole with one writer (for HepMC3, whose pieces are listings of their own
// cut out of their frame, the listing of one writer). The runs end one line
// past a piece, exactly at a piece's end, and inside the first piece.
TEST(MergedSample, PiecesWrittenOnManyThreadsAreTheOutputOfOneThread) {
  const ScratchDir scratch("merge-pieces");
  const auto specs = fixture::standardSpecs();
  const auto cycle = [&](long long n) {
    std::vector<fixture::EventSpec> out;
    for (long long i = 0; i < n; ++i) out.push_back(specs[static_cast<std::size_t>(i) % specs.size()]);
    return out;
  };
  const long long lines[] = {dvcsio::kPieceLines + 1, 2 * dvcsio::kPieceLines, 3};
  std::vector<std::string> files;
  for (std::size_t k = 0; k < std::size(lines); ++k)
    files.push_back(writeRun(scratch.path(), "p" + std::to_string(k), cycle(lines[k]), 4 * lines[k], 21 + k));
  // The scan finds the start of every piece.
  const auto runs = dvcsio::readRuns(files);
  const std::string text = readFile(files[1]);
  ASSERT_EQ(runs[1].pieceStarts.size(), 2u);
  EXPECT_EQ(runs[1].pieceStarts[0], 0u);
  std::size_t start = 0;  // of line kPieceLines + 1
  for (long long i = 0; i < dvcsio::kPieceLines; ++i) start = text.find('\n', start) + 1;
  EXPECT_EQ(runs[1].pieceStarts[1], static_cast<std::uint64_t>(start));
  EXPECT_EQ(runs[0].pieceStarts.size(), 2u);
  EXPECT_EQ(runs[2].pieceStarts.size(), 1u);

  const auto sample = dvcsio::sumSample(runs, {}, 4);
  for (const auto format : kFormats) {
    for (const auto which : kExports) {
      const fs::path one = scratch.path() / (std::string("one") + extension(format));
      const fs::path many = scratch.path() / (std::string("many") + extension(format));
      dvcsio::writeSample(sample, format, which, one.string(), 1);
      dvcsio::writeSample(sample, format, which, many.string(), 7);
      const std::string written = readFile(one);
      EXPECT_EQ(readFile(many), written) << extension(format) << label(which);
      // The one pass: the same figures and output, on one thread or many.
      for (const unsigned threads : {1u, 7u}) {
        if (format == dvcsio::OutputFormat::kHepMC3) break;  // its events carry the figures
        const fs::path once = scratch.path() / (std::string("once") + extension(format));
        const auto figures = dvcsio::sumAndWriteSample(runs, {}, format, which, once.string(), threads);
        EXPECT_EQ(readFile(once), written) << extension(format) << label(which) << ", one pass on " << threads;
        std::ostringstream summary, expected;
        dvcsio::writeSummary(summary, figures);
        dvcsio::writeSummary(expected, sample);
        EXPECT_EQ(summary.str(), expected.str()) << extension(format) << label(which) << ", one pass on " << threads;
        EXPECT_EQ(figures.fiducialEvents, sample.fiducialEvents);
        for (std::size_t k = 0; k < runs.size(); ++k)
          EXPECT_EQ(figures.runs[k].fiducialEvents, sample.runs[k].fiducialEvents) << "run " << k;
      }
      for (const auto& entry : fs::directory_iterator(scratch.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
      std::vector<std::string> outputs;
      for (const auto& file : files) outputs.push_back(dvcsio::perRunOutputPath(file, extension(format)));
      dvcsio::writeSamplePerRun(sample, format, which, outputs, 3);
      std::string joined;
      for (const auto& output : outputs) joined += split(readFile(output), format).events;
      EXPECT_EQ(split(written, format).events, joined) << extension(format) << label(which);
    }
  }
}

// `line` (fields separated by single spaces) with field `k` (from 0) replaced by `to`.
std::string withField(const std::string& line, int k, const std::string& to) {
  std::istringstream in(line);
  std::string out, field;
  for (int i = 0; in >> field; ++i) out += (i ? " " : "") + (i == k ? to : field);
  return out + "\n";
}

// Every file of a merge is read with the checks of one run, against its own
// record: the fault names the file and line, its input quoted and escaped.
TEST(MergedSample, AFaultyLineOfAnyRunNamesItsFileAndLine) {
  const auto specs = fixture::standardSpecs();
  const std::string first = fixture::line(fixture::columns(specs[1]));
  const std::string good = fixture::line(fixture::columns(specs[2]));
  const struct {
    const char* name;
    std::string line;     // the second line of run b
    std::string message;  // after "<file of run b>:2: "
  } cases[] = {
      {"a momentum beyond the beam", withField(good, 5, "1e300"),
       "columns 6-8: the scattered electron has a kinetic energy of 1e+300 GeV, more than the beam energy of "
       "5.75 GeV"},
      {"control bytes in a field", withField(good, 0, "0.2\x1b[31m"), "column 1: '0.2\\x1b[31m' is not a number"},
  };
  for (const auto& c : cases) {
    const ThreeRuns r("merge-faulty");
    // Run b, its record vouching for the changed file.
    const std::string text = first + c.line;
    testsupport::writeFile(r.files[1], text);
    testsupport::writeFile(r.files[1] + ".json", fixture::runRecordOfSeed(text, 25, 12));
    try {
      dvcsio::sumSample(dvcsio::readRuns(r.files), {}, 2);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const dvcsio::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(r.files[1] + ":2: " + c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
    // The one pass of the weights and LUND: the same fault, and no output.
    for (const auto format : {dvcsio::OutputFormat::kWeights, dvcsio::OutputFormat::kLund}) {
      const fs::path output = r.dir / (std::string("faulty") + extension(format));
      try {
        dvcsio::sumAndWriteSample(dvcsio::readRuns(r.files), {}, format, dvcsio::ExportedEvents::kAll,
                                  output.string(), 2);
        ADD_FAILURE() << c.name << extension(format) << ": accepted";
      } catch (const dvcsio::InputError& e) {
        EXPECT_NE(std::string(e.what()).find(r.files[1] + ":2: " + c.message), std::string::npos)
            << c.name << extension(format) << ": " << e.what();
      }
      EXPECT_EQ(testsupport::entryCount(r.dir), 6u) << c.name << extension(format) << ": wrote";
    }
  }
}

TEST(MergedSample, AFileChangedAfterTheFirstPassEndsTheSecondWithoutAnOutput) {
  const ThreeRuns r("merge-changed");
  const auto sample = dvcsio::sumSample(dvcsio::readRuns(r.files), {}, 1);
  std::ofstream(r.files[1], std::ios::app) << fixture::line(fixture::columns(fixture::standardSpecs()[0]));
  for (const auto format : kFormats) {
    const fs::path output = r.dir / (std::string("changed") + extension(format));
    try {
      dvcsio::writeSample(sample, format, dvcsio::ExportedEvents::kAll, output.string());
      ADD_FAILURE() << extension(format) << ": written from a file that changed";
    } catch (const dvcsio::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(r.files[1] + ": holds 3 events, but 2 when it was opened"), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(fs::exists(output)) << extension(format);
  }
}

}  // namespace
