#pragma once
// The settings of one generator run, as one value: made by dvcsgen from its
// command line and passed by const reference to every stage, written into the
// run record, and read back from it by the tools.

#include "Defaults.h"
#include "RadiativeConstants.h"
#include "TOstrel.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dvcsgen {

// The random generator of a run.
enum class RandomGenerator {
  // ROOT's TRandom recurrence (period 2^31): different seeds are starting
  // points on one short cycle, so seeded jobs may share stretches of it.
  kRootLcg,
  // Philox-4x64-10 (Random123), counter-based: the seed is the key, and
  // streams of different keys are independent by construction.
  kPhilox,
};

// The beam lepton: its charge sets the sign of the interference.
enum class BeamLepton {
  kElectron,  // charge -1
  kPositron,  // charge +1
};

// Which parts of the model's cross-section a run samples.
enum class ModelComponents {
  kFull,          // Bethe-Heitler + DVCS + interference
  kBetheHeitler,  // Bethe-Heitler alone (a control sample)
};

// The direction of a polarised target's spin in the laboratory.
enum class TargetDirection {
  kLongitudinal,  // along the beam (+z)
  kTransverse,    // perpendicular to the beam, at the laboratory azimuth targetAzimuthDeg
};

struct RunSettings {
  double beamEnergy = kBeamEnergy;                // lepton beam energy in the laboratory [GeV]
  BeamLepton beam = BeamLepton::kElectron;        // the beam lepton
  double targetMass = kProtonMass;                // proton mass [GeV]
  std::int64_t eventsWanted = kEventsWanted;      // accepted events before the run stops
  std::int64_t progressInterval = kProgressInterval;  // a progress line after every this many events
  RandomGenerator generator = RandomGenerator::kRootLcg;
  std::uint64_t seed = kRandomSeed;               // never 0 once dvcsgen has resolved it
  std::string eventFile = kEventFileName;         // path of the event file
  double q2Min = kQ2Min;                          // Q2 draw [GeV^2]
  double q2Max = kQ2Max;                          // [GeV^2]
  double w2Min = kW2Min;                          // smallest W2 [GeV^2]
  double edgeMargin = kEdgeMargin;                // inward margin on the limits (xB; t in GeV^2)
  double xMinFloor = kXMinFloor;                  // floor of the lower xB bound
  double xMaxCap = kXMaxCap;                      // cap of the upper xB bound
  double tLowFloor = kTLowFloor;                  // floor of the lower t bound [GeV^2]
  double tHighCap = kTHighCap;                    // cap of the upper t bound [GeV^2]
  double phiSpan = kPhiSpan;                      // width of each azimuth draw [rad]
  double sigmaCeiling = kSigmaCeiling;            // upper end of the acceptance draw [nb/GeV^4]
  ModelComponents components = ModelComponents::kFull;
  bool dTerm = true;                              // the model's D-term
  TOstrelFormulas formulas = TOstrelFormulas::kExact;  // DVCS and interference: exact kinematics or BMK 2002
  TOstrelCffModel cffModel = TOstrelCffModel::kKm15;    // Compton form factors: KM15, GK12 or GK 2009

  // The unweighted mode: events that follow the model's cross-section at
  // their own azimuth, with weight 1, inside the fiducial region.
  bool unweighted = false;
  double minPhotonAngleDeg = kMinPhotonAngleDeg;  // real photon at least this far from the beam [deg]
  // Real photon at least this far from the scattered electron [deg].
  double minPhotonElectronAngleDeg = kMinPhotonElectronAngleDeg;
  // Longitudinal beam polarisation in [-1, 1]: every event then carries a beam
  // helicity state of +-1; without it, helicity 0 and the unpolarised model.
  std::optional<double> beamPolarization;
  // The target cell along the beam: the exports' vertices lie uniformly in it.
  double targetLengthCm = kTargetLengthCm;        // [cm]
  double targetCenterCm = kTargetCenterCm;        // [cm]
  // A LUND file written at the end of the run (dvcsgen --lund), empty for
  // none; with it, eventsWanted counts the events inside the fiducial region
  // (those the file holds), not all accepted ones.
  std::string lundFile;
  // Target polarisation P_t in [-1, 1] along targetDirection: every
  // unweighted event then carries a target spin state tau = +-1, the target's
  // spin being tau P_t n (a weighted run samples the unpolarised average, and
  // its weights give both states); without it, an unpolarised target.
  std::optional<double> targetPolarization;
  TargetDirection targetDirection = TargetDirection::kLongitudinal;
  // Laboratory azimuth of a transverse target's spin, about the beam from x
  // towards y [deg] (n = (cos, sin, 0)); 0 for a longitudinal one.
  double targetAzimuthDeg = 0.0;
  int majorantCells = kMajorantCells;             // cells of the adaptive majorant
  int scanPointsPerCell = kScanPointsPerCell;     // pre-scan points per cell
  double majorantMargin = kMajorantMargin;        // safety factor on each cell's largest scanned value
  // Seed of the pre-scan's points (each cell's own stream of it); without
  // one, the run's seed. Runs of one farm share it, and so their majorant.
  std::optional<std::uint64_t> majorantSeed;
  // The majorant an unweighted run samples with, read from this file (made
  // by dvcsgen --write-majorant, its key that of these settings); empty: the
  // run's own pre-scan makes it. Either way the same events.
  std::string majorantFile;

  // QED radiative corrections on the lepton side (radiative/Radiative.h): off,
  // the Born run. On: collinear ISR and FSR drawn after the Born draws, the
  // Born at the vertex beam energy, the K-factor and vacuum polarisation, in
  // the widened vertex box.
  bool radiative = false;
  bool radiativeIsr = true;                       // initial-state radiation
  bool radiativeFsr = true;                       // final-state radiation
  bool radiativeKFactor = true;                   // the non-logarithmic K-factor 1 + delta_K
  bool vacuumPolarisation = true;                 // the model's vacuum polarisation (radiative runs only)
  double omegaMin = radiative::kDefaultOmegaMin;  // photon threshold [GeV]
  double omegaMax = radiative::kDefaultOmegaMax;  // loosest total radiated-energy cut, widens the box [GeV]
  double eprimeMin = radiative::kDefaultEprimeMin;  // lowest observed electron energy analysed [GeV]

  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

// Fixed factor of the generation volume: 2 pi times the width of the Q2
// range [rad GeV^2]; with the default range 18.84955592153876.
inline double volumeFactor(const RunSettings& s) { return kTwoPi * (s.q2Max - s.q2Min); }

// Settings a run cannot be made with; what() says which and why.
class SettingsError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Throws SettingsError unless every number is finite and in its range and
// the ranges are not empty. Whether the region holds allowed kinematics at
// every Q2 is the sampler's check (checkRegion), which needs its formulas.
void checkSettings(const RunSettings& s);

// The seed of the pre-scan's points: majorantSeed, or the run's seed.
inline std::uint64_t scanSeed(const RunSettings& s) { return s.majorantSeed.value_or(s.seed); }

// "unweighted" or "weighted", as the run record names the mode.
inline const char* modeName(const RunSettings& s) { return s.unweighted ? "unweighted" : "weighted"; }

// The laboratory spin of a polarised target in spin state tau = +-1: tau P_t
// times the unit vector of its direction; zero when the target is unpolarised.
TOstrelTargetSpin targetSpin(const RunSettings& s, int tau);

// Every value of each choice of the settings, in the order of the help.
inline constexpr RandomGenerator kGenerators[] = {RandomGenerator::kPhilox, RandomGenerator::kRootLcg};
inline constexpr BeamLepton kBeamLeptons[] = {BeamLepton::kElectron, BeamLepton::kPositron};
inline constexpr ModelComponents kComponents[] = {ModelComponents::kFull, ModelComponents::kBetheHeitler};
inline constexpr TOstrelFormulas kFormulas[] = {TOstrelFormulas::kExact, TOstrelFormulas::kBmk2002};
inline constexpr TargetDirection kTargetDirections[] = {TargetDirection::kLongitudinal,
                                                        TargetDirection::kTransverse};
inline constexpr TOstrelCffModel kCffModels[] = {TOstrelCffModel::kKm15, TOstrelCffModel::kGk2012,
                                                 TOstrelCffModel::kGk2009};

// The one name of a choice, on the command line and in the run record alike:
// "root-lcg", "philox"; "electron", "positron"; "full", "bh"; the model's own
// names of its formulas and CFF models; "longitudinal", "transverse".
const char* name(RandomGenerator g);
const char* name(BeamLepton b);
const char* name(ModelComponents c);
const char* name(TargetDirection d);
inline const char* name(TOstrelFormulas f) { return formulasName(f); }
inline const char* name(TOstrelCffModel m) { return cffModelName(m); }

// The choice of a name (exactly as name() writes it), or nothing.
template <class Choice, std::size_t N>
std::optional<Choice> fromName(const Choice (&choices)[N], std::string_view text) {
  for (const Choice c : choices)
    if (text == name(c)) return c;
  return std::nullopt;
}

// The names of all values of a choice, for the command line's checks.
template <class Choice, std::size_t N>
std::vector<std::string> names(const Choice (&choices)[N]) {
  std::vector<std::string> all;
  for (const Choice c : choices) all.emplace_back(name(c));
  return all;
}

}  // namespace dvcsgen
