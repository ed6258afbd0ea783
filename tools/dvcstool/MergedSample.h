#pragma once
// Several runs of the generator as one sample. Their weights use the trial
// count summed over the runs, w = volume * max(ceiling, sigmaAverage) /
// N_total, so that the sum of the weights of all events estimates the
// cross-section exactly as the events of one run of N_total trials would.
// Runs of unweighted samples merge alike: an event of run k weighs
// majorantIntegral_k / N_total times its weight factor (EventWeigher::useRun).
//
// The sample streams: no event is kept. The cross-sections of the whole
// sample follow from the sums, per file, of the weights and of their squares.
// The weights file carries them in its header and HepMC3 in every event;
// LUND's events need none of them. HepMC3 and the outputs per file read each
// event file twice: a first pass weighs every event for the sums, the second
// weighs every event again and writes it. The weights file and LUND take one
// pass (sumAndWriteSample), the weights' lines held in a file without a name
// until the header can be written. Memory is that of a few pieces of lines
// and one model per thread, whatever the number of events.

#include <string>
#include <vector>

#include "Processors.h"
#include "Weights.h"

namespace dvcsio {

// The runs of the event files, in this order, each from its record beside
// it (<event file>.json). Throws InputError when a record is missing, is not
// that of a completed run, was changed after its run (its digest), or does
// not describe its event file: its lines, bytes and checksum, read through
// once here before any event is used.
std::vector<SampleRun> readRuns(const std::vector<std::string>& eventFiles);

// Throws InputError, in one message naming both records, when two runs are
// of different modes (unweighted and weighted), or differ in a setting other
// than the seed (and the event file, the events wanted, the progress
// interval), or were made by different versions of the program (unless
// `allowVersions`), or when two runs share generator and seed: their events
// would be the same random stream, not independent ones.
void checkOneSample(const std::vector<SampleRun>& runs, bool allowVersions);

// First pass: weighs every event of every run with the trial count summed
// over the runs and returns the figures of the sample. For an unweighted run
// it also sums the weight factors of its file and counts those above 1, and
// throws InputError unless they agree with its record (to the rounding of the
// file's six digits). Runs are weighed on up
// to `threads` threads; the per-file sums are added in the order of the runs,
// so the figures do not depend on the number of threads, and those of one
// run are the ones weighSample gives. Throws InputError as the weighing does.
SampleFigures sumSample(std::vector<SampleRun> runs, const WeightOptions& options, unsigned threads);

// The outputs dvcstool writes.
enum class OutputFormat { kWeights, kHepMC3, kLund };

// Second pass: writes the events into the one file `output`, numbered from 1
// in the order of the runs: the weights file all of them, an export those of
// `which` (each keeps its number). Made on up to `threads` threads, a piece
// of a run each at a time, byte for byte the output of one thread (HepMC3's
// pieces are listings of their own, cut out of their frame). Throws
// InputError or OutputError (nothing is left under the output's name then).
void writeSample(const SampleFigures& sample, OutputFormat format, ExportedEvents which, const std::string& output,
                 unsigned threads = 1);

// Both passes in one, for the outputs whose events carry none of the
// sample's figures (the weights file, LUND): weighs every event once, on up
// to `threads` threads, and writes the one file `output`; the weights file's
// header, which holds the figures, is written once all are weighed, and its
// lines wait in a file without a name beside the output meanwhile. Returns
// the figures. Figures and output are byte for byte those of sumSample then
// writeSample, on any number of threads; throws as they do.
SampleFigures sumAndWriteSample(std::vector<SampleRun> runs, const WeightOptions& options, OutputFormat format,
                                ExportedEvents which, const std::string& output, unsigned threads);

// The export of one finished run into `output`, as `dvcstool lund|hepmc3
// EVENTFILE -o output` makes it with the run's own fiducial cut (and, for an
// unweighted run, its own polarisation): the events inside the fiducial
// region. dvcsgen --lund calls it at the end of its run. Returns the figures
// of the sample; throws InputError or OutputError as readRuns, sumSample and
// writeSample do.
SampleFigures exportRun(const std::string& eventFile, OutputFormat format, const std::string& output);

// Second pass with one output per run, outputs[k] for run k, written on up
// to `threads` threads: each holds the events of its run, weighted with the
// sample's N_total, numbered as in the one file of writeSample, and carries
// the sample's cross-sections (those of the export of `which` of the whole
// sample); together they are the sample.
void writeSamplePerRun(const SampleFigures& sample, OutputFormat format, ExportedEvents which,
                       const std::vector<std::string>& outputs, unsigned threads);

// The output of one run beside its event file: the event file's name with
// its extension replaced by `extension` (".hepmc3").
std::string perRunOutputPath(const std::string& eventFile, const std::string& extension);

using dvcsgen::usableProcessors;

}  // namespace dvcsio
