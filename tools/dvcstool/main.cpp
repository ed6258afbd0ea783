// dvcstool: event weights, total cross-section and HepMC3 / LUND export of
// the generator's event files: one run, or several runs as one sample.

#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "EventReader.h"
#include "MergedSample.h"
#include "RunInfo.h"
#include "TrialCount.h"
#include "Weights.h"
#include "WeightsReport.h"

namespace {

// Default event file, in the working directory.
constexpr const char* kDefaultEvents = "eventravu_Vindle.out";

// Exit status of a wrong command line.
constexpr int kUsageError = 2;

// What every subcommand reads.
struct Inputs {
  std::vector<std::string> events = {kDefaultEvents};  // event files, one per run
  std::string weightsOutput;              // output of `weights`
  std::string hepmc3Output;               // output of `hepmc3`
  std::string lundOutput;                 // output of `lund`
  std::optional<long long> trials;        // --trials
  std::optional<std::string> log;         // --log
  bool perFile = false;                   // --per-file
  dvcsio::WeightOptions options;          // fiducial angle, beam polarisation
};

CLI::App* addSubcommand(CLI::App& app, const std::string& name, const std::string& what,
                        std::string& output, const std::string& defaultOutput, Inputs& in) {
  CLI::App* sub = app.add_subcommand(name, what);
  sub->add_option("events", in.events,
                  "the generator's event files, each with its run record <events>.json beside it; several "
                  "runs (differing only in their seed) are merged into one sample")
      ->capture_default_str();
  auto* out = sub->add_option("-o,--output", output, "output file")->default_val(defaultOutput);
  sub->add_flag("--per-file", in.perFile,
                "one output per event file, beside it (its extension replaced), each weighted with the "
                "trials of all runs and carrying the cross-section of the whole sample")
      ->excludes(out);
  auto* trials = sub->add_option("--trials", in.trials,
                                 "number of trials of a run without a record (its settings taken as the default run's)")
                     ->check(CLI::Range(2LL, static_cast<long long>(1) << 62));
  sub->add_option("--log", in.log,
                  "saved standard output of a run without a record, ending in \" N: <count>\" "
                  "(its settings taken as the default run's)")
      ->excludes(trials);
  sub->add_option("--min-photon-angle", in.options.minPhotonAngleDeg,
                  "fiducial region: real photon at least this angle from the beam [deg]")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 180.0));
  sub->add_option("--beam-polarization", in.options.beamPolarization,
                  "longitudinal beam polarisation for the azimuthal shape of w_phi")
      ->capture_default_str()
      ->check(CLI::Range(-1.0, 1.0));
  return sub;
}

// The runs of the event files: from --trials or --log (one event file from
// elsewhere, with the default run's settings), or from their run records.
std::vector<dvcsio::SampleRun> sampleRuns(const Inputs& in) {
  if (!in.trials && !in.log) return dvcsio::readRuns(in.events);
  const std::string& file = in.events.front();
  const auto lines = dvcsio::countLines(file);
  const dvcsio::RunInfo run = in.trials ? dvcsio::defaultRunInfo(*in.trials, "--trials")
                                        : dvcsio::defaultRunInfo(dvcsio::readTrialCount(*in.log), *in.log);
  return {dvcsio::SampleRun{file, run, lines}};
}

// Refuses an output that is one of the inputs (the rename would replace it),
// and two outputs of one name.
void checkOutputs(const std::vector<std::string>& outputs, const Inputs& in) {
  std::vector<std::string> inputs = in.events;
  if (in.log) inputs.push_back(*in.log);
  else if (!in.trials)
    for (const auto& file : in.events) inputs.push_back(dvcsio::runRecordPath(file));
  std::set<std::filesystem::path> seen;
  for (const std::string& output : outputs) {
    for (const std::string& input : inputs) {
      std::error_code ec;
      if (std::filesystem::equivalent(output, input, ec)) {
        throw dvcsio::OutputError(output + ": is the input " + input + ", which writing would replace");
      }
    }
    if (!seen.insert(std::filesystem::absolute(output).lexically_normal()).second) {
      throw dvcsio::OutputError(output + ": the output of two event files; give them names that differ "
                                "in more than their extension");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Event weights, cross-section and HepMC3 / LUND export of dvcsgen event files: one run, or "
               "several runs merged into one sample"};
  app.require_subcommand(1);
  Inputs in;
  CLI::App* weights = addSubcommand(
      app, "weights", "write the event weights w and w_phi and print the cross-sections",
      in.weightsOutput, "eventravu_Vindle.weights", in);
  CLI::App* hepmc3 = addSubcommand(app, "hepmc3", "write the events as HepMC3 Asciiv3",
                                   in.hepmc3Output, "eventravu_Vindle.hepmc3", in);
  addSubcommand(app, "lund", "write the events in the LUND format of GEMC", in.lundOutput,
                "eventravu_Vindle.lund", in);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if ((in.trials || in.log) && in.events.size() != 1) {
    std::cerr << "dvcstool: --trials and --log describe one event file; to merge several runs, give their "
                 "event files with their run records\n";
    return kUsageError;
  }

  try {
    const auto format = weights->parsed()  ? dvcsio::OutputFormat::kWeights
                        : hepmc3->parsed() ? dvcsio::OutputFormat::kHepMC3
                                           : dvcsio::OutputFormat::kLund;
    const char* extension = weights->parsed() ? ".weights" : hepmc3->parsed() ? ".hepmc3" : ".lund";
    auto runs = sampleRuns(in);
    dvcsio::checkOneSample(runs);
    std::vector<std::string> outputs;
    if (in.perFile) {
      for (const auto& file : in.events) outputs.push_back(dvcsio::perRunOutputPath(file, extension));
    } else {
      outputs.push_back(weights->parsed() ? in.weightsOutput : hepmc3->parsed() ? in.hepmc3Output : in.lundOutput);
    }
    checkOutputs(outputs, in);
    const unsigned threads = dvcsio::usableProcessors();
    const auto sample = dvcsio::sumSample(std::move(runs), in.options, threads);
    if (in.perFile) dvcsio::writeSamplePerRun(sample, format, outputs, threads);
    else dvcsio::writeSample(sample, format, outputs.front());
    dvcsio::writeSummary(std::cout, sample);
    for (const auto& output : outputs) std::cout << "written:       " << output << "\n";
  } catch (const std::exception& e) {
    std::cerr << "dvcstool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
