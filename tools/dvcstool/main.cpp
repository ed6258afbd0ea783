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
#include "TrialCount.h"
#include "Weights.h"
#include "WeightsReport.h"

namespace {

// Default file names, in the working directory.
constexpr const char* kDefaultEvents = "eventravu_Vindle.out";
constexpr const char* kDefaultLogName = "dvcsgen.log";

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
  sub->add_option("events", in.events, "the generator's event file")->capture_default_str();
  sub->add_option("-o,--output", output, "output file")->default_val(defaultOutput);
  auto* trials = sub->add_option("--trials", in.trials, "number of trials of the run")
                     ->check(CLI::Range(2LL, static_cast<long long>(1) << 62));
  sub->add_option("--log", in.log,
                  "saved standard output of the run, ending in \" N: <count>\" "
                  "(default: dvcsgen.log beside the event file)")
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

// The generator log that gives the trial count: --log, or the default beside the event file.
std::string logPath(const Inputs& in) {
  if (in.log) return *in.log;
  return (std::filesystem::path(in.events).parent_path() / kDefaultLogName).string();
}

long long trialCount(const Inputs& in) {
  if (in.trials) return *in.trials;
  const std::string log = logPath(in);
  std::error_code ec;
  if (!in.log && !std::filesystem::exists(log, ec)) {
    throw dvcsio::InputError("no trial count for " + in.events + ": give --trials N or --log FILE (" +
                             log + " does not exist)");
  }
  return dvcsio::readTrialCount(log);
}

// Refuses an output that is one of the inputs: the rename would replace it.
void checkNotAnInput(const std::string& output, const Inputs& in) {
  std::vector<std::string> inputs = {in.events};
  if (!in.trials) inputs.push_back(logPath(in));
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
      in.weightsOutput, "eventravu_Vindle.weights", in);
  CLI::App* hepmc3 = addSubcommand(app, "hepmc3", "write the events as HepMC3 Asciiv3",
                                   in.hepmc3Output, "eventravu_Vindle.hepmc3", in);
  CLI::App* lund = addSubcommand(app, "lund", "write the events in the LUND format of GEMC",
                                 in.lundOutput, "eventravu_Vindle.lund", in);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    const auto events = dvcsio::readEventFile(in.events);
    const auto sample = dvcsio::weighSample(events, trialCount(in), in.options, in.events);
    const std::string output = weights->parsed() ? in.weightsOutput
                               : hepmc3->parsed() ? in.hepmc3Output
                                                  : in.lundOutput;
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
