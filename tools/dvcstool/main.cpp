// dvcstool: event weights, total cross-section and HepMC3 / LUND export of
// the generator's event files: one run, or several runs as one sample.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "AtomicOutput.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "MergedSample.h"
#include "RunInfo.h"
#include "TrialCount.h"
#include "Weights.h"
#include "WeightsReport.h"

namespace {

// Exit status of a command line the tool cannot take, and of a failure.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// The subcommands, in the order of the help.
constexpr const char* kSubcommands[] = {"weights", "hepmc3", "lund"};
constexpr const char* kSubcommandList = "weights, hepmc3 or lund";

// Default event file, in the working directory.
constexpr const char* kDefaultEvents = "eventravu_Vindle.out";

// What every subcommand reads.
struct Inputs {
  std::vector<std::string> events = {kDefaultEvents};  // event files, one per run
  std::string weightsOutput;              // output of `weights`
  std::string hepmc3Output;               // output of `hepmc3`
  std::string lundOutput;                 // output of `lund`
  std::optional<long long> trials;        // --trials
  std::optional<std::string> log;         // --log
  dvcsio::WeightOptions options;          // fiducial angle, beam polarisation
  bool allEvents = false;                 // --all-events: export every event
  std::vector<CLI::Option*> polarizationOptions;  // --beam-polarization of each subcommand
  bool perFile = false;                   // --per-file: one output per event file
  bool allowVersions = false;             // --allow-versions: merge runs of different program versions
};

// A validator for a number of type T in [low, high]: the message says
// whether the text is no number at all or one outside the range.
template <typename T>
CLI::Validator numberIn(T low, T high, const char* kind) {
  const std::string range = "[" + dvcsio::formatNumber(static_cast<double>(low)) + ", " +
                            dvcsio::formatNumber(static_cast<double>(high)) + "]";
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        T value{};
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec == std::errc::invalid_argument || ptr != end) {
          return dvcsio::quoteInput(text) + " is not " + kind;
        }
        if (ec != std::errc() || !(value >= low && value <= high)) {
          return dvcsio::quoteInput(text) + " is not in " + range;
        }
        return {};
      },
      range);
}

// A validator for a cut angle already in [0, 180] deg: its ends leave no
// region to weigh. `name` names the angle, `peak` what the photon is
// collinear with at 0.
CLI::Validator openAngle(const std::string& name, const std::string& peak) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const double angle = std::stod(text);
        if (angle > 0.0 && angle < 180.0) return {};
        return "the minimum " + name + " angle " + text + " deg does not lie strictly between 0 and 180" +
               (angle == 0.0 ? " (with no cut, the collinear Bethe-Heitler peak along the " + peak +
                                   " is not integrable)"
                             : std::string(" (no photon direction is left)"));
      },
      "");
}

CLI::App* addSubcommand(CLI::App& app, const std::string& name, const std::string& what,
                        std::string& output, const std::string& defaultOutput, Inputs& in) {
  CLI::App* sub = app.add_subcommand(name, what);
  sub->add_option("events", in.events,
                  "the generator's event files, each with its run record <events>.json beside it; several "
                  "runs (differing only in their seed) are merged into one sample")
      ->capture_default_str();
  auto* out = sub->add_option("-o,--output", output,
                              "output file (default for one event file: its name with the extension ." +
                                  defaultOutput + ")");
  sub->add_flag("--per-file", in.perFile,
                "one output per event file, beside it (its extension replaced), each weighted with the "
                "trials of all runs and carrying the cross-section of the whole sample")
      ->excludes(out);
  sub->add_flag("--allow-versions", in.allowVersions,
                "merge runs made by different versions of the program (refused by default: their events need "
                "not follow the same model)");
  auto* trials = sub->add_option("--trials", in.trials,
                                 "number of trials of a run without a record (its settings taken as the default run's)")
                     ->check(numberIn(2LL, static_cast<long long>(1) << 62, "a whole number"));
  sub->add_option("--log", in.log,
                  "saved standard output of a run without a record, ending in \" N: <count>\" "
                  "(its settings taken as the default run's)")
      ->excludes(trials);
  sub->add_option("--min-photon-angle", in.options.minPhotonAngleDeg,
                  "fiducial region: real photon at least this angle from the beam [deg]")
      ->capture_default_str()
      ->check(numberIn(0.0, 180.0, "a number"))
      ->check(openAngle("photon", "beam"));
  sub->add_option("--min-photon-electron-angle", in.options.minPhotonElectronAngleDeg,
                  "fiducial region: real photon at least this angle from the scattered lepton [deg]")
      ->capture_default_str()
      ->check(numberIn(0.0, 180.0, "a number"))
      ->check(openAngle("photon-lepton", "scattered lepton"));
  in.polarizationOptions.push_back(
      sub->add_option("--beam-polarization", in.options.beamPolarization,
                      "longitudinal beam polarisation for the azimuthal shape of w_phi (an unweighted sample: "
                      "its run's)")
          ->capture_default_str()
          ->check(numberIn(-1.0, 1.0, "a number")));
  sub->add_option("--max-missing-energy", in.options.maxMissingEnergy,
                  "fiducial region: exclusivity cut on the lab missing energy E + M - E_e' - E_gamma - E_p' of the "
                  "observed particles [GeV]")
      ->check(numberIn(0.0, 1e9, "a number"));
  sub->add_option("--max-missing-mass2", in.options.maxMissingMass2,
                  "fiducial region: exclusivity cut on the e' gamma X missing mass squared above the proton's, "
                  "M_X^2 - M^2 [GeV^2]")
      ->check(numberIn(0.0, 1e9, "a number"));
  if (name != "weights") {
    sub->add_flag("--all-events", in.allEvents,
                  "export every event, not only those inside the fiducial region; the file's "
                  "cross-section is then the whole-region sum, not a physical total");
  }
  return sub;
}

// The runs of the event files: from --trials or --log (one event file from
// elsewhere, with the default run's settings), or from their run records.
std::vector<dvcsio::SampleRun> sampleRuns(const Inputs& in) {
  if (!in.trials && !in.log) return dvcsio::readRuns(in.events);
  const std::string& file = in.events.front();
  // A record knows the run's settings and trials; a count by hand would
  // weigh its events with the default run's settings instead.
  const std::string record = dvcsio::runRecordPath(file);
  struct stat st {};
  if (::lstat(record.c_str(), &st) == 0 || errno != ENOENT)
    throw dvcsio::UsageError(file + " has its run record " + record + " beside it, which holds the run's settings "
                             "and trials: --trials and --log are for an event file without one; leave them out");
  const dvcsio::FileScan scan = dvcsio::scanFile(file);
  const dvcsio::RunInfo run = in.trials ? dvcsio::defaultRunInfo(*in.trials, "--trials")
                                        : dvcsio::defaultRunInfo(dvcsio::readTrialCount(*in.log), *in.log);
  return {dvcsio::SampleRun{file, run, scan.lines, 0, scan.pieceStarts}};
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

// One message on standard error, in the tool's name.
int report(const std::string& message, int status) {
  std::cerr << "dvcstool: " << dvcsio::printable(message) << "\n";
  return status;
}

// The first argument that is not an option, when it names no subcommand.
std::optional<std::string> unknownSubcommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with('-')) continue;
    for (const char* name : kSubcommands) {
      if (arg == name) return std::nullopt;
    }
    return std::string(arg);
  }
  return std::nullopt;
}

// Flushes standard output; throws OutputError with the system's reason when
// anything written to it was lost.
void finishStandardOutput() {
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    throw dvcsio::OutputError(std::string("standard output: write failed") +
                              (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output would hand its descriptor to the first file the
  // tool opens; refuse before anything is read or written.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    return report(std::string("standard output: ") + std::strerror(errno), kFailure);
  }
  dvcsio::removeTemporaryOnSignals();

  CLI::App app{"Event weights, cross-section and HepMC3 / LUND export of a dvcsgen event file"};
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string(DVCSTOOL_VERSION) + " (" + DVCSTOOL_REVISION + ")");
  Inputs in;
  CLI::App* weights = addSubcommand(
      app, "weights", "write the event weights w and w_phi and print the cross-sections",
      in.weightsOutput, "weights", in);
  CLI::App* hepmc3 = addSubcommand(app, "hepmc3", "write the events as HepMC3 Asciiv3",
                                   in.hepmc3Output, "hepmc3", in);
  addSubcommand(app, "lund", "write the events in the LUND format of GEMC",
                in.lundOutput, "lund", in);
  if (argc == 1) return report(std::string("a subcommand is required: ") + kSubcommandList, kUsageError);
  if (const auto unknown = unknownSubcommand(argc, argv)) {
    return report("unknown subcommand " + dvcsio::quoteInput(*unknown) + ": the subcommands are " +
                      kSubcommandList,
                  kUsageError);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version: on standard output.
    app.exit(e);
    try {
      finishStandardOutput();
    } catch (const std::exception& failure) {
      return report(failure.what(), kFailure);
    }
    return 0;
  } catch (const CLI::ParseError& e) {
    return report(std::string(e.what()) + " (see --help)", kUsageError);
  }
  // A subcommand is optional only for --version.
  if (app.get_subcommands().empty())
    return report(std::string("a subcommand is required: ") + kSubcommandList, kUsageError);

  if ((in.trials || in.log) && in.events.size() != 1) {
    return report("--trials and --log describe one event file; to merge several runs, give their event files "
                  "with their run records",
                  kUsageError);
  }
  const std::string chosen = weights->parsed() ? in.weightsOutput
                             : hepmc3->parsed() ? in.hepmc3Output
                                                : in.lundOutput;
  if (in.events.size() > 1 && !in.perFile && chosen.empty()) {
    return report("several event files make one sample: name its output with -o FILE, or give --per-file "
                  "for one output beside each event file",
                  kUsageError);
  }

  std::vector<std::string> notes;
  try {
    const auto format = weights->parsed()  ? dvcsio::OutputFormat::kWeights
                        : hepmc3->parsed() ? dvcsio::OutputFormat::kHepMC3
                                           : dvcsio::OutputFormat::kLund;
    const char* extension = weights->parsed() ? ".weights" : hepmc3->parsed() ? ".hepmc3" : ".lund";
    auto runs = sampleRuns(in);
    dvcsio::checkOneSample(runs, in.allowVersions);
    // How the runs were taken, said once the tool has done its work.
    for (const auto& r : runs)
      if (!r.run.note.empty()) notes.push_back(r.run.note);
    // An unweighted sample follows its runs' polarisation unless one is asked for.
    const bool polarizationGiven = std::any_of(in.polarizationOptions.begin(), in.polarizationOptions.end(),
                                               [](const CLI::Option* o) { return o->count() > 0; });
    if (!runs.empty() && runs.front().run.settings.unweighted && !polarizationGiven)
      in.options.beamPolarization = runs.front().run.settings.beamPolarization.value_or(0.0);
    // Beside the event file by default: a farm's samples keep their exports apart.
    std::vector<std::string> outputs;
    if (in.perFile || chosen.empty()) {
      for (const auto& file : in.events) outputs.push_back(dvcsio::perRunOutputPath(file, extension));
    } else {
      outputs.push_back(chosen);
    }
    checkOutputs(outputs, in);
    const auto which = in.allEvents ? dvcsio::ExportedEvents::kAll : dvcsio::ExportedEvents::kFiducial;
    const unsigned threads = dvcsio::usableProcessors();
    // One pass where the events of the output need none of the sample's
    // figures; HepMC3 carries them in every event, and the outputs per file
    // in their headers.
    const auto sample = [&] {
      if (!in.perFile && format != dvcsio::OutputFormat::kHepMC3)
        return dvcsio::sumAndWriteSample(std::move(runs), in.options, format, which, outputs.front(), threads);
      auto figures = dvcsio::sumSample(std::move(runs), in.options, threads);
      if (in.perFile) dvcsio::writeSamplePerRun(figures, format, which, outputs, threads);
      else dvcsio::writeSample(figures, format, which, outputs.front(), threads);
      return figures;
    }();
    dvcsio::writeSummary(std::cout, sample);
    if (!weights->parsed()) {
      dvcsio::writeExportNote(std::cout, sample, which,
                              hepmc3->parsed() ? dvcsio::ExportedWeights::kBoth : dvcsio::ExportedWeights::kPhiOnly);
    }
    for (const auto& output : outputs) std::cout << "written:       " << output << "\n";
    finishStandardOutput();
    for (const auto& note : notes) std::cerr << "dvcstool: note: " << dvcsio::printable(note) << "\n";
  } catch (const dvcsio::UsageError& e) {
    return report(e.what(), kUsageError);
  } catch (const std::exception& e) {
    return report(e.what(), kFailure);
  }
  // A note that standard error did not take is lost: the run says so.
  std::cerr.flush();
  return std::cerr ? 0 : kFailure;
}
