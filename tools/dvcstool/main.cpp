// dvcstool: event weights, total cross-section and HepMC3 / LUND export of
// the generator's event file.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "AtomicOutput.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "RunInfo.h"
#include "TrialCount.h"
#include "Weights.h"
#include "WeightsReport.h"

namespace {

// Default event file, in the working directory.
constexpr const char* kDefaultEvents = "eventravu_Vindle.out";

// What every subcommand reads.
struct Inputs {
  std::string events = kDefaultEvents;    // event file
  std::string weightsOutput;              // output of `weights`
  std::string hepmc3Output;               // output of `hepmc3`
  std::string lundOutput;                 // output of `lund`
  std::optional<long long> trials;        // --trials
  std::optional<std::string> log;         // --log
  dvcsio::WeightOptions options;          // fiducial angle, beam polarisation
};

CLI::App* addSubcommand(CLI::App& app, const std::string& name, const std::string& what,
                        std::string& output, const std::string& defaultOutput, Inputs& in) {
  CLI::App* sub = app.add_subcommand(name, what);
  sub->add_option("events", in.events, "the generator's event file; its run record <events>.json beside it")
      ->capture_default_str();
  sub->add_option("-o,--output", output, "output file (default: the event file's name with the extension ." +
                                              defaultOutput + ")");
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

// The file that gives the trial count and the settings: --log, or the run record.
std::string runSource(const Inputs& in) {
  return in.log ? *in.log : dvcsio::runRecordPath(in.events);
}

// The run of the event file: from --trials or --log (for an event file from
// elsewhere, with the default run's settings), or from its run record.
dvcsio::RunInfo runInfo(const Inputs& in, std::size_t eventCount) {
  if (in.trials) return dvcsio::defaultRunInfo(*in.trials, "--trials");
  if (in.log) return dvcsio::defaultRunInfo(dvcsio::readTrialCount(*in.log), *in.log);
  const std::string record = runSource(in);
  std::error_code ec;
  if (!std::filesystem::exists(record, ec)) {
    throw dvcsio::InputError("no run record for " + in.events + " (" + record +
                             " does not exist): for an event file from elsewhere give --trials N or --log FILE");
  }
  const auto bytes = std::filesystem::file_size(in.events);
  return dvcsio::readRunRecord(record, static_cast<std::int64_t>(eventCount), bytes);
}

// Refuses an output that is one of the inputs: the rename would replace it.
void checkNotAnInput(const std::string& output, const Inputs& in) {
  std::vector<std::string> inputs = {in.events};
  if (!in.trials) inputs.push_back(runSource(in));
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (std::filesystem::equivalent(output, input, ec)) {
      throw dvcsio::OutputError(output + ": is the input " + input + ", which writing would replace");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Event weights, cross-section and HepMC3 / LUND export of a dvcsgen event file"};
  app.require_subcommand(1);
  Inputs in;
  CLI::App* weights = addSubcommand(
      app, "weights", "write the event weights w and w_phi and print the cross-sections",
      in.weightsOutput, "weights", in);
  CLI::App* hepmc3 = addSubcommand(app, "hepmc3", "write the events as HepMC3 Asciiv3",
                                   in.hepmc3Output, "hepmc3", in);
  CLI::App* lund = addSubcommand(app, "lund", "write the events in the LUND format of GEMC",
                                 in.lundOutput, "lund", in);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    const auto events = dvcsio::readEventFile(in.events);
    const auto sample = dvcsio::weighSample(events, runInfo(in, events.size()), in.options, in.events);
    const std::string chosen = weights->parsed() ? in.weightsOutput
                               : hepmc3->parsed() ? in.hepmc3Output
                                                  : in.lundOutput;
    const char* extension = weights->parsed() ? ".weights" : hepmc3->parsed() ? ".hepmc3" : ".lund";
    // Beside the event file by default: a farm's samples keep their exports apart.
    const std::string output =
        chosen.empty() ? std::filesystem::path(in.events).replace_extension(extension).string() : chosen;
    checkNotAnInput(output, in);
    if (weights->parsed()) {
      dvcsio::writeAtomically(output, [&](std::ostream& out) { dvcsio::writeWeightsFile(out, sample); });
    } else if (hepmc3->parsed()) {
      dvcsio::writeAtomically(output, [&](std::ostream& out) { dvcsio::writeHepMC3(out, events, sample); });
    } else if (lund->parsed()) {
      dvcsio::writeAtomically(output, [&](std::ostream& out) { dvcsio::writeLund(out, events, sample); });
    }
    dvcsio::writeSummary(std::cout, sample, in.events);
    std::cout << "written:       " << output << "\n";
  } catch (const std::exception& e) {
    std::cerr << "dvcstool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
