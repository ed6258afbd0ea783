// dvcsgen: generates DVCS events e p -> e' p' gamma into an event file, with a
// run record beside it. With no arguments: 20000 events of the fixed seed into
// eventravu_Vindle.out, the same to the last byte at every run.

#include "MergedSample.h"
#include "EventFile.h"
#include "ExactInteger.h"
#include "MajorantFile.h"
#include "ModelAtAzimuth.h"
#include "ModelOptions.h"
#include "RunControl.h"
#include "RunRecord.h"
#include "RunSettings.h"
#include "TROOT.h"
#include "runGenerator.h"
#include "runUnweighted.h"
#include "runUnweightedRadiative.h"
#include "sampleKinematics.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// The framework context, there before anything else of the framework.
TROOT root("whatt", "This is just for the ROOT object");

namespace {

using namespace dvcsgen;

// Exit statuses: a wrong command line, and a run that failed.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// Share of the events above their majorant beyond which the run says that
// its majorant does not fit the region.
constexpr double kOverweightShare = 1e-4;

std::string version() { return std::string(DVCSGEN_VERSION) + " (" + DVCSGEN_REVISION + ")"; }

// A seed from the clock and the system's entropy, non-zero and in the
// generator's range.
std::uint64_t seedFromClock(RandomGenerator generator) {
  std::random_device device;
  const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::uint64_t seed = ticks ^ (static_cast<std::uint64_t>(device()) << 32 | device());
  if (generator == RandomGenerator::kRootLcg) seed %= kRootSeedMax;
  return seed == 0 ? 1 : seed;
}

// Whether file descriptor fd is open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// The command line: the settings' values, and the choices as they are spelt.
struct CommandLine {
  RunSettings settings;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> generator;
  std::string beam = name(settings.beam);
  std::string model = name(settings.components);
  std::string formulas = name(settings.formulas);
  std::string cff = name(settings.cffModel);
  std::string targetDirection = name(settings.targetDirection);
  bool noDTerm = false;
  bool checkOnly = false;  // --check: read and check the settings, run nothing
  bool docker = false;     // --docker: the CLAS12 job convention, taken and ignored
  bool overwrite = false;  // --overwrite: an existing event file may be replaced
  bool noTimeLimit = false;
  std::string writeMajorant;  // --write-majorant FILE: the pre-scan's majorant into FILE, no run
};

// A transform of an option to the exact integer its text writes (ExactInteger.h).
CLI::Validator exactIntegerOf(std::uint64_t largest, bool negative) {
  return CLI::Validator(
      [largest, negative](std::string& text) {
        std::string why;
        const std::string digits = exactInteger(text, largest, negative, why);
        if (digits.empty()) return why;
        text = digits;
        return std::string();
      },
      "", "exact integer");
}

// The signal that asked the run to stop, or 0.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void askToStop(int signal) { gStopSignal = signal; }

// SIGINT, SIGTERM and SIGHUP end the run after the event being written; a
// second one of them ends the program at once (SA_RESETHAND).
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = askToStop;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// A refusal of the event file, before anything is created or truncated; the
// status says whose fault: the command line's (kUsageError) or the files'.
struct OutputRefusal {
  std::string message;
  int status;
};

// What stands against writing the event file: a symbolic link in its place
// (never written through), or an existing file that only the run with no
// arguments, or --overwrite, may replace.
std::optional<OutputRefusal> refuseOutput(const RunSettings& s, bool mayReplace) {
  struct stat st {};
  for (const std::string& path : {s.eventFile, runRecordPath(s.eventFile).string()})
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return OutputRefusal{path + " is a symbolic link: dvcsgen never writes through one (give the file's own "
                                  "name, or remove the link)",
                           kFailure};
  if (::lstat(s.eventFile.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !mayReplace)
    return OutputRefusal{"the event file " + s.eventFile + " exists: give --overwrite to replace it, or another -o",
                         kUsageError};
  return std::nullopt;
}

// --write-majorant: the pre-scan's majorant of the settings into `path`,
// whole or not at all, and no run; the status of the program.
int writeMajorantOnly(const RunSettings& settings, const std::string& path) {
  try {
    const auto start = std::chrono::steady_clock::now();
    ModelAtAzimuth model(settings);
    const StoredMajorant m = preScan(settings, model);
    writeMajorantFile(path, m);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    errno = 0;
    std::cout << " majorant: " << m.majorant.cellCount() << " cells from " << m.majorant.scanPoints() << " points in "
              << seconds << " s\n majorant written to " << path << ", key " << m.key << std::endl;
    requireWritten(std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dvcsgen: " << e.what() << std::endl;
    return kFailure;
  }
}

// The options; fills `line`.
void addOptions(CLI::App& app, CommandLine& line) {
  RunSettings& s = line.settings;
  app.set_version_flag("--version", version());
  app.add_option("--seed", line.seed,
                 "random seed; 0 picks one from the clock (printed and recorded). Selects the philox "
                 "generator unless --rng says otherwise")
      ->type_name("N")
      ->transform(exactIntegerOf(std::numeric_limits<std::uint64_t>::max(), false));
  app.add_option("--rng", line.generator,
                 "random generator: philox (independent streams per seed; the default with --seed) or "
                 "root-lcg (ROOT's TRandom, period 2^31; the default without --seed)")
      ->check(CLI::IsMember(names(kGenerators)));
  app.add_option("-n,--events,--trig", s.eventsWanted, "accepted events to generate (an exact integer: 10000 or 1e4)")
      ->transform(exactIntegerOf(std::numeric_limits<std::int64_t>::max(), true))
      ->type_name("N")
      ->capture_default_str();
  app.add_option("-o,--output", s.eventFile, "event file; the run record goes beside it as <file>.json")
      ->capture_default_str();
  app.add_option("--lund", s.lundFile,
                 "write the events inside the fiducial region as a LUND file at the end of the run, as dvcstool "
                 "lund does; -n/--trig then counts those events, so that the file holds exactly that many")
      ->type_name("FILE");
  app.add_option("--target-length", s.targetLengthCm,
                 "length of the target cell along the beam [cm]: the exports' vertices lie uniformly in it")
      ->capture_default_str();
  app.add_option("--target-center", s.targetCenterCm, "centre of the target cell on the beam axis [cm]")
      ->capture_default_str();
  app.add_option("--beam-energy", s.beamEnergy, "lepton beam energy [GeV]")->capture_default_str();
  app.add_option("--beam", line.beam,
                 "beam lepton: electron or positron (the interference changes sign with the lepton's charge)")
      ->check(CLI::IsMember(names(kBeamLeptons)))
      ->capture_default_str();
  app.add_option("--q2-min", s.q2Min, "lower end of the Q2 range [GeV^2]")->capture_default_str();
  app.add_option("--q2-max", s.q2Max, "upper end of the Q2 range [GeV^2]")->capture_default_str();
  app.add_option("--xb-max", s.xMaxCap, "cap of the upper end of the xB draw")->capture_default_str();
  app.add_option("--t-min", s.tLowFloor, "floor of the lower end of the t draw, the most negative t [GeV^2]")
      ->capture_default_str();
  app.add_option("--w2-min", s.w2Min, "smallest W2 of the virtual photon-proton system [GeV^2]")
      ->capture_default_str();
  CLI::Option* ceiling =
      app.add_option("--ceiling", s.sigmaCeiling, "upper end of the acceptance draw [nb/GeV^4]")->capture_default_str();
  app.add_option("--model", line.model, "cross-section sampled: full (BH + DVCS + interference) or bh")
      ->check(CLI::IsMember(names(kComponents)))
      ->capture_default_str();
  app.add_option("--formulas", line.formulas,
                 "DVCS and interference: exact (exact kinematics, BMJ 2012) or bmk2002 (leading power, BMK 2002)")
      ->check(CLI::IsMember(names(kFormulas)))
      ->capture_default_str();
  app.add_option("--cff", line.cff,
                 "Compton form factors: km15 (Kumericki, Mueller 2015 global fit of CFFs), gk2012 (GK GPDs, Kroll, "
                 "Moutarde, Sabatie 2013) or gk2009 (the earlier GK set)")
      ->check(CLI::IsMember(names(kCffModels)))
      ->capture_default_str();
  app.add_flag("--no-d-term", line.noDTerm, "leave the D-term out of the model's Compton form factors");
  app.add_flag("--docker", line.docker,
               "accepted and ignored, for the CLAS12 job convention (--trig N --seed N --docker): the run is the "
               "same inside a container or outside");
  app.add_flag("--overwrite", line.overwrite,
               "replace an existing event file (the run with no arguments always does); never through a symbolic "
               "link, and never while another run writes it");
  app.add_flag("--no-time-limit", line.noTimeLimit,
               "go on when the run cannot finish (10^7 trials without an event, or more than a day to go)");
  app.add_flag("--check", line.checkOnly,
               "check the options as a run would and exit (0 if it would start), creating and truncating nothing");
  CLI::Option* unweighted =
      app.add_flag("--unweighted", s.unweighted,
                   "events with weight 1 that follow the model's cross-section at their own azimuth, inside the "
                   "fiducial region; 16 columns, the last the beam helicity state")
          ->excludes(ceiling);
  app.add_option("--min-photon-angle", s.minPhotonAngleDeg,
                 "fiducial region of --unweighted: real photon at least this angle from the beam [deg]")
      ->capture_default_str()
      ->needs(unweighted);
  app.add_option("--min-photon-electron-angle", s.minPhotonElectronAngleDeg,
                 "fiducial region of --unweighted: real photon at least this angle from the scattered electron [deg]")
      ->capture_default_str()
      ->needs(unweighted);
  CLI::Option* majorant =
      app.add_option("--majorant", s.majorantFile,
                     "--unweighted: sample with the majorant in FILE (made by --write-majorant) instead of a "
                     "pre-scan; the same events as the run that makes it, refused unless its key is that of this "
                     "run's settings")
          ->type_name("FILE")
          ->needs(unweighted);
  CLI::Option* writeMajorant = app.add_option("--write-majorant", line.writeMajorant,
                 "--unweighted: make the pre-scan's majorant, write it to FILE and exit, with no events: the "
                 "majorant of a farm, passed to each job with --majorant (an existing FILE only with --overwrite)")
      ->type_name("FILE")
      ->needs(unweighted)
      ->excludes(majorant);
  app.add_option("--majorant-seed", s.majorantSeed,
                 "--unweighted: seed of the pre-scan's points (default: --seed); the jobs of a farm share it, and "
                 "so one majorant")
      ->type_name("N")
      ->transform(exactIntegerOf(std::numeric_limits<std::uint64_t>::max(), false))
      ->needs(unweighted);
  app.add_option("--beam-polarization", s.beamPolarization,
                 "longitudinal beam polarisation P for --unweighted: each event in helicity state +1 or -1, "
                 "the model at polarisation +P or -P")
      ->type_name("P")
      ->needs(unweighted);
  CLI::Option* radiative =
      app.add_flag("--radiative", s.radiative,
                   "QED radiative corrections on the lepton side: collinear ISR and FSR, the Born at the vertex "
                   "beam energy, the K-factor and vacuum polarisation, in the widened vertex box; 17 columns, the "
                   "last two the drawn 1 - z1 and 1 - z3 (18 with --unweighted, the weight factor and the beam "
                   "helicity before them; its majorant, over the ISR draw too, is not read from or written to a "
                   "file)")
          ->excludes(majorant)
          ->excludes(writeMajorant);
  app.add_option("--omega-min", s.omegaMin, "--radiative: photon threshold; softer ISR or FSR photons are not made [GeV]")
      ->capture_default_str()
      ->needs(radiative);
  app.add_option("--omega-max", s.omegaMax,
                 "--radiative: the loosest cut on the total radiated energy any analysis will use; it widens the "
                 "vertex box [GeV]")
      ->capture_default_str()
      ->needs(radiative);
  app.add_option("--eprime-min", s.eprimeMin,
                 "--radiative: the lowest observed electron energy analysed; it widens the vertex box [GeV]")
      ->capture_default_str()
      ->needs(radiative);
  app.add_flag("--no-isr{false}", s.radiativeIsr, "--radiative without initial-state radiation")->needs(radiative);
  app.add_flag("--no-fsr{false}", s.radiativeFsr, "--radiative without final-state radiation")->needs(radiative);
  app.add_flag("--no-k-factor{false}", s.radiativeKFactor, "--radiative without the K-factor 1 + delta_K")
      ->needs(radiative);
  app.add_flag("--no-vacuum-polarisation{false}", s.vacuumPolarisation, "--radiative without vacuum polarisation")
      ->needs(radiative);
  CLI::Option* target =
      app.add_option("--target-polarization", s.targetPolarization,
                     "target polarisation P_t in [-1, 1] (exact formulas): with --unweighted each event in target "
                     "spin state +1 or -1, the model at spin +P_t or -P_t along --target-direction, a 17th "
                     "column holding the state; a weighted run's weights give both states (not with --radiative)")
          ->type_name("P_t")
          ->excludes(radiative);
  app.add_option("--target-direction", line.targetDirection,
                 "the polarised target's spin: longitudinal (along the beam) or transverse (at --target-azimuth)")
      ->check(CLI::IsMember(names(kTargetDirections)))
      ->capture_default_str()
      ->needs(target);
  app.add_option("--target-azimuth", s.targetAzimuthDeg,
                 "laboratory azimuth of a transverse target's spin about the beam, from x towards y [deg]")
      ->type_name("PHI")
      ->capture_default_str()
      ->needs(target);
}

// Settings of the command line, the generator and seed resolved.
RunSettings resolve(const CommandLine& line) {
  RunSettings s = line.settings;
  s.dTerm = !line.noDTerm;
  // The options' checks admit only these names.
  s.formulas = *fromName(kFormulas, line.formulas);
  s.cffModel = *fromName(kCffModels, line.cff);
  s.components = *fromName(kComponents, line.model);
  s.targetDirection = *fromName(kTargetDirections, line.targetDirection);
  s.beam = *fromName(kBeamLeptons, line.beam);
  if (line.generator) s.generator = *fromName(kGenerators, *line.generator);
  else s.generator = line.seed ? RandomGenerator::kPhilox : RandomGenerator::kRootLcg;
  if (line.seed) s.seed = *line.seed == 0 ? seedFromClock(s.generator) : *line.seed;
  // The majorant of a radiative unweighted run has five dimensions.
  if (s.radiative && s.unweighted) s.scanPointsPerCell = kRadiativeScanPointsPerCell;
  return s;
}

void warnAboutModelValues(const RunSettings& s, const RunSummary& run) {
  if (run.aboveCeilingCount > 0 || run.notANumberCount > 0)
    std::cerr << "dvcsgen: warning: the cross-section model gave a value above the acceptance ceiling "
              << (run.radiative ? run.radiative->ceiling : s.sigmaCeiling) << " on " << run.aboveCeilingCount
              << " trials (accepted with certainty) and a value that is not a number on " << run.notANumberCount
              << " trials (rejected)" << std::endl;
}

// Reports events above their cell's bound, which keep the weight sigma / bound.
void warnAboutOverweight(const RunSummary& run) {
  const UnweightedResult& u = *run.unweighted;
  if (u.overweightCount > 0)
    std::cerr << "dvcsgen: warning: " << u.overweightCount << " of " << run.acceptedCount
              << " events lay above their cell's bound (largest cross-section / bound " << u.largestOverweight
              << "); they keep that ratio as their weight"
              << (static_cast<double>(u.overweightCount) > kOverweightShare * static_cast<double>(run.acceptedCount)
                      ? ", and they are more than 1e-4 of the sample: its majorant is too low for this region"
                      : "")
              << std::endl;
  if (run.notANumberCount > 0)
    std::cerr << "dvcsgen: warning: the cross-section model gave a value that is not a number on "
              << run.notANumberCount << " trials (rejected)" << std::endl;
}

// Writes " N: <trials>" (after the cross-section of an unweighted run) and
// checks that standard output took it.
void writeSummaryLine(const RunSummary& run) {
  errno = 0;
  if (run.unweighted)
    std::cout << " accepted: " << run.acceptedCount << " of " << run.trialCount << " trials, "
              << run.unweighted->overweightCount << " above their bound\n"
              << " sigma: " << run.unweighted->crossSection << " +- " << run.unweighted->crossSectionError
              << " nb\n";
  std::cout << " N: " << run.trialCount << std::endl;
  requireWritten(std::cout);
}

// The help or the version, and a non-zero status when standard output did not take it.
int printAndExit(const CLI::App& app, const CLI::Error& e) {
  const int status = app.exit(e);
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "dvcsgen: cannot write to standard output: " << std::strerror(errno) << std::endl;
  return kFailure;
}

// CLI11's message, with its "--seed: 1 required N missing" for an option
// given no value said plainly.
std::string parseErrorMessage(const CLI::ParseError& e) {
  const std::string text = e.what();
  static constexpr std::string_view kRequired = ": 1 required ", kMissing = " missing";
  const std::size_t at = text.find(kRequired);
  if (at == std::string::npos || !text.ends_with(kMissing)) return text;
  const std::size_t kind = at + kRequired.size();
  return text.substr(0, at) + " needs a value " + text.substr(kind, text.size() - kMissing.size() - kind);
}

// 128 + the signal: the status of a program ended by it, as shells report it.
int signalStatus(int signal) { return 128 + signal; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Generates DVCS events e p -> e' p' gamma on a proton at rest into an event file, with a run "
               "record (JSON) beside it. With no arguments: the fixed-seed run of 20000 events at 5.75 GeV.",
               "dvcsgen"};
  CommandLine line;
  addOptions(app, line);
  RunSettings settings;
  // The run with no arguments (or --check of it) keeps replacing its sample.
  const bool noArguments = argc == 1 || (argc == 2 && std::string_view(argv[1]) == "--check");
  try {
    app.parse(argc, argv);
    settings = resolve(line);
    checkSettings(settings);
    checkRegion(settings);
    // --write-majorant writes that file alone: no event file is touched.
    struct stat existing {};
    if (!line.writeMajorant.empty() && !line.overwrite && ::lstat(line.writeMajorant.c_str(), &existing) == 0) {
      std::cerr << "dvcsgen: the majorant " << line.writeMajorant
                << " exists: give --overwrite to replace it, or another name" << std::endl;
      return kUsageError;
    }
    if (const auto refusal = line.writeMajorant.empty() ? refuseOutput(settings, noArguments || line.overwrite)
                                                        : std::nullopt) {
      std::cerr << "dvcsgen: " << refusal->message << std::endl;
      return refusal->status;
    }
    if (line.checkOnly) return 0;
  } catch (const CLI::CallForHelp& e) {
    return printAndExit(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return printAndExit(app, e);
  } catch (const CLI::CallForVersion& e) {
    return printAndExit(app, e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "dvcsgen: " << parseErrorMessage(e) << " (see dvcsgen --help)" << std::endl;
    return kUsageError;
  } catch (const SettingsError& e) {
    std::cerr << "dvcsgen: " << e.what() << std::endl;
    return kUsageError;
  }

  // With standard output closed, the event file would take its descriptor and
  // the progress lines with it.
  if (!isOpen(STDOUT_FILENO)) {
    std::cerr << "dvcsgen: cannot write to standard output: " << std::strerror(EBADF) << std::endl;
    return kFailure;
  }
  for (int fd : {STDIN_FILENO, STDERR_FILENO})
    if (!isOpen(fd)) ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  // A reader that goes away (dvcsgen | head) is a write error, reported as one.
  std::signal(SIGPIPE, SIG_IGN);
  catchStopSignals();
  if (!line.writeMajorant.empty()) return writeMajorantOnly(settings, line.writeMajorant);

  std::optional<EventFile> eventFile;
  std::optional<RunRecord> record;
  bool started = false;  // the record written, the event file emptied
  RunSummary run;
  RunControl control;
  control.stop = &gStopSignal;
  control.timeLimit = !line.noTimeLimit;
  // The run with no arguments stays as it always was, on a terminal too.
  control.progressBar = argc > 1;
  control.start = [&] {
    record->writeRunning();
    started = true;
    if (line.seed && *line.seed == 0) {
      errno = 0;
      std::cout << " seed: " << settings.seed << std::endl;
      requireWritten(std::cout);
    }
  };
  try {
    // The lock first: a second writer of the file stops here, having changed nothing.
    eventFile.emplace(settings.eventFile, EventFile::Truncation::kAtStart);
    record.emplace(settings, version());
    // The warnings before the summary, so that a log of both streams still
    // ends in the summary line.
    RunEnd end;
    if (settings.unweighted) {
      end = settings.radiative ? runUnweightedRadiative(settings, *eventFile, std::cout, run, control)
                               : runUnweighted(settings, *eventFile, std::cout, run, control);
      warnAboutOverweight(run);
    } else {
      end = runGenerator(settings, *eventFile, std::cout, run, control);
      warnAboutModelValues(settings, run);
    }
    if (end == RunEnd::kInterrupted) {
      const int signal = gStopSignal;
      if (!started) {
        eventFile->discard();
        std::cerr << "dvcsgen: stopped by signal " << signal << " (" << strsignal(signal)
                  << ") before the first trial; nothing written" << std::endl;
        return signalStatus(signal);
      }
      writeSummaryLine(run);
      record->writeInterrupted(run, signal);
      std::cerr << "dvcsgen: stopped by signal " << signal << " (" << strsignal(signal) << ") after "
                << run.acceptedCount << " events of " << run.trialCount
                << " trials: the record says interrupted, and the events are a sample of those trials" << std::endl;
      return signalStatus(signal);
    }
    writeSummaryLine(run);
    record->writeCompleted(run);
    // Warnings that standard error did not take are a failure of the run's report.
    std::cerr.flush();
    if (!std::cerr) return kFailure;
  } catch (const std::exception& e) {
    std::string message = e.what();
    if (dynamic_cast<const std::bad_alloc*>(&e)) message = "out of memory (" + message + ")";
    if (started && !dynamic_cast<const RunRecordError*>(&e)) {
      try {
        record->writeFailed(run, message);
      } catch (const RunRecordError& recordError) {
        message += "; and " + std::string(recordError.what());
      }
    }
    // Refused before its start, the run leaves the files as they were.
    if (!started && eventFile) eventFile->discard();
    std::cerr << "dvcsgen: " << message << std::endl;
    return kFailure;
  } catch (...) {
    if (started) {
      try {
        record->writeFailed(run, "an unknown error");
      } catch (...) {
      }
    }
    std::cerr << "dvcsgen: an unknown error ended the run" << std::endl;
    return kFailure;
  }
  // The run is complete and recorded; its LUND file is an export of it, left
  // whole or not at all, and its failure leaves the run as it is.
  if (settings.lundFile.empty()) return 0;
  try {
    dvcsio::exportRun(settings.eventFile, dvcsio::OutputFormat::kLund, settings.lundFile);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dvcsgen: the run is complete, but its LUND file " << settings.lundFile
              << " was not written: " << e.what() << std::endl;
    return kFailure;
  }
}
