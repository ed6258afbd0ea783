#include "MergedSample.h"
#include "Particles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string_view>
#include <thread>
#include <utility>

#include "AtomicOutput.h"
#include "Checksum.h"
#include "EventReader.h"
#include "HepMC3Writer.h"
#include "LundWriter.h"
#include "ProgressBar.h"
#include "WeightsReport.h"

namespace dvcsio {
namespace {

// Runs work(k, weigher) for every run k on up to `threads` threads, each
// with a weigher of its own (empty until the work makes it). Rethrows the
// exception of the first run, in run order, that failed; after a failure no
// further run is started.
template <class Work>
void forEachRun(std::size_t runs, unsigned threads, const Work& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(runs);
  const auto worker = [&] {
    std::optional<EventWeigher> weigher;
    for (std::size_t k = 0; !failed && (k = next++) < runs;) {
      try {
        work(k, weigher);
      } catch (...) {
        errors[k] = std::current_exception();
        failed = true;
      }
    }
  };
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, runs));
  if (count == 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    for (std::size_t i = 0; i < count; ++i) pool.emplace_back(worker);
    for (auto& thread : pool) thread.join();
  }
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

// Weighs the events of run k in file order and hands each to `use(event,
// weight, line)`; throws InputError when the file no longer holds the events
// its record vouched for.
template <class Use>
void weighRun(const SampleFigures& sample, std::size_t k, EventWeigher& weigher, const Use& use) {
  const SampleRun& run = sample.runs[k];
  // Each file is checked against its own record's beam and target.
  EventStream in(run.eventFile, eventBounds(run.run.settings));
  weigher.useRun(run.run);
  EventRecord event;
  long long events = 0;
  while (in.next(event)) {
    use(event, weigher.weigh(event, run.eventFile, in.line()), in.line());
    ++events;
  }
  if (events != run.events) {
    throw InputError(run.eventFile + ": holds " + std::to_string(events) + " events, but " +
                     std::to_string(run.events) + " when it was opened: the file changed while being read");
  }
}

// The weight factors of an unweighted run's events (column 15).
struct WeightFactors {
  double sum = 0;           // their sum
  long long aboveOne = 0;   // those above 1: events above their bound

  void add(double factor) {
    sum += factor;
    if (factor > 1.0) ++aboveOne;
  }
};

// Relative rounding of a number written with six significant digits, which
// bounds that of a sum of such numbers.
constexpr double kSixDigitRounding = 5e-6;

// Throws InputError unless the weight factors of a run's file agree with its
// record. A factor barely above 1 may print as "1", so the file may count
// fewer events above their bound than the run did, never more.
void requireRecordedFactors(const SampleRun& run, const WeightFactors& file) {
  const dvcsgen::UnweightedResult& recorded = *run.run.counts.unweighted;
  const double allowance = kSixDigitRounding * std::abs(recorded.weightSum);
  if (!(std::abs(file.sum - recorded.weightSum) <= allowance))
    throw InputError(run.eventFile + ": changed after the run: its weight factors sum to " + formatNumber(file.sum) +
                     " where the record has " + formatNumber(recorded.weightSum));
  if (file.aboveOne > recorded.overweightCount)
    throw InputError(run.eventFile + ": changed after the run: " + std::to_string(file.aboveOne) +
                     " events carry a weight factor above 1 where the record has " +
                     std::to_string(recorded.overweightCount));
}

// One output being written, of any format.
class EventSink {
public:
  virtual ~EventSink() = default;
  // One event: number in the sample, record, weights, run (from 0) and line.
  virtual void add(long long number, const EventRecord& event, const EventWeight& weight, std::size_t run,
                   long long line) = 0;
  virtual void finish() {}
};

// Every event, whatever the export holds: the weights file is the sample's.
class WeightsSink : public EventSink {
public:
  WeightsSink(std::ostream& out, const SampleFigures& sample, long long events, long long fiducialEvents)
      : fWriter(out, sample, events, fiducialEvents) {}
  void add(long long number, const EventRecord&, const EventWeight& weight, std::size_t run, long long line) override {
    fWriter.add(number, weight, run, line);
  }

private:
  WeightsFileWriter fWriter;
};

// The HepMC3 or LUND writer behind the sink, given the events of `which` only.
template <class Writer>
class ExportSink : public EventSink {
public:
  template <class... Extra>
  ExportSink(std::ostream& out, const SampleFigures& sample, ExportedEvents which, Extra... extra)
      : fWriter(out, sample, extra...), fSample(sample), fWhich(which) {}
  void add(long long number, const EventRecord& event, const EventWeight& weight, std::size_t run,
           long long line) override {
    if (isExported(weight, fWhich)) fWriter.write(number, event, weight, vertexZ(fSample.runs[run].run.settings, line));
  }
  void finish() override {
    if constexpr (requires { fWriter.finish(); }) fWriter.finish();
  }

private:
  Writer fWriter;
  const SampleFigures& fSample;
  ExportedEvents fWhich;
};

// A writer of `format` on `out` for a file of `events` events of the sample,
// `fiducialEvents` of them inside the fiducial region; an export holds those
// of `which`. `file`: the run whose events alone the output holds, if not all.
std::unique_ptr<EventSink> makeSink(OutputFormat format, ExportedEvents which, std::ostream& out,
                                    const SampleFigures& sample, long long events, long long fiducialEvents,
                                    std::optional<std::size_t> file = std::nullopt) {
  switch (format) {
    case OutputFormat::kWeights: return std::make_unique<WeightsSink>(out, sample, events, fiducialEvents);
    case OutputFormat::kHepMC3:
      return std::make_unique<ExportSink<HepMC3EventWriter>>(out, sample, which, which, file);
    case OutputFormat::kLund: return std::make_unique<ExportSink<LundEventWriter>>(out, sample, which);
  }
  throw OutputError("unknown output format");
}

// A stream buffer that appends to a string: a worker's events are formatted
// by the output's own writer into memory, then written in order.
class TextBuffer : public std::streambuf {
public:
  std::string text;

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }
};

// A piece of the sample: lines of one event file that one thread weighs and
// formats at a time.
struct Piece {
  std::size_t run;
  std::uint64_t offset;   // of its first line in the event file [bytes]
  long long firstLine;    // from 1
  long long lines;
  long long firstNumber;  // number in the sample of its first event
  bool endsFile;
};

// The pieces of every run, in sample order.
std::vector<Piece> samplePieces(const SampleFigures& sample) {
  std::vector<Piece> pieces;
  long long number = 1;
  for (std::size_t k = 0; k < sample.runs.size(); ++k) {
    const SampleRun& run = sample.runs[k];
    const std::vector<std::uint64_t> starts = run.pieceStarts.empty() ? std::vector<std::uint64_t>{0} : run.pieceStarts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const long long firstLine = static_cast<long long>(i) * kPieceLines + 1;
      const long long lines = i + 1 < starts.size() ? kPieceLines : run.events - firstLine + 1;
      pieces.push_back(Piece{k, starts[i], firstLine, lines, number, i + 1 == starts.size()});
      number += lines;
    }
  }
  return pieces;
}

// Weighs the events of one piece in file order and hands each to `use(event,
// weight, line)`; throws InputError when the file no longer holds the lines
// its scan found.
template <class Use>
void weighPiece(const SampleFigures& sample, const Piece& piece, EventWeigher& weigher, const Use& use) {
  const SampleRun& run = sample.runs[piece.run];
  EventStream in(run.eventFile, eventBounds(run.run.settings), piece.offset, piece.firstLine);
  weigher.useRun(run.run);
  EventRecord event;
  for (long long i = 0; i < piece.lines; ++i) {
    if (!in.next(event)) {
      throw InputError(run.eventFile + ": holds " + std::to_string(in.line()) + " events, but " +
                       std::to_string(run.events) + " when it was opened: the file changed while being read");
    }
    use(event, weigher.weigh(event, run.eventFile, in.line()), in.line());
  }
  if (piece.endsFile && in.next(event)) {
    while (in.next(event)) {
    }
    throw InputError(run.eventFile + ": holds " + std::to_string(in.line()) + " events, but " +
                     std::to_string(run.events) + " when it was opened: the file changed while being read");
  }
}

// Pieces that may be ahead of the one being written, per thread: enough that
// a thread the system holds back for a few ms does not stop the others
// (the merge of 10^7 events 0.83 times as long with 8 as with 2, measured),
// few enough that memory stays a few tens of MB whatever the sample: pieces
// of the weights file and LUND take 50 to 200 kB, those of HepMC3 a MB.
constexpr std::size_t kPiecesAheadPerThread = 8;
constexpr std::size_t kListingPiecesAheadPerThread = 2;

// The line that ends a HepMC3 listing.
constexpr std::string_view kListingEnd = "HepMC::Asciiv3-END_EVENT_LISTING";

// What HepMC3's writer puts around the events of a listing: its header
// (the run information) and its end.
struct ListingFrame {
  std::string head;
  std::string tail;
};

// The frame of the listing of `sample`: that of a listing without events.
ListingFrame listingFrame(const SampleFigures& sample, ExportedEvents which) {
  TextBuffer buffer;
  std::ostream text(&buffer);
  makeSink(OutputFormat::kHepMC3, which, text, sample, sample.events, sample.fiducialEvents)->finish();
  const std::size_t end = buffer.text.rfind(kListingEnd);
  if (end == std::string::npos) throw OutputError("HepMC3's writer ended its listing without its end line");
  return {buffer.text.substr(0, end), buffer.text.substr(end)};
}

// The events of a piece's own listing, its frame cut off.
std::string listingEvents(std::string listing, const ListingFrame& frame) {
  if (!listing.starts_with(frame.head) || !listing.ends_with(frame.tail) ||
      listing.size() < frame.head.size() + frame.tail.size())
    throw OutputError("a piece of the HepMC3 listing is not framed as the listing is");
  listing.resize(listing.size() - frame.tail.size());
  listing.erase(0, frame.head.size());
  return listing;
}

// What the sums of a sample take of one event.
struct TalliedEvent {
  EventWeight weight;
  double factor;  // column 15: an unweighted event's weight factor
};

// Takes the events of a piece, in file order, on the writing thread: the
// piece, then its events.
using Tally = std::function<void(const Piece&, const std::vector<TalliedEvent>&)>;

// Writes the events of every run into `out` (after the header the caller's
// sink wrote) on up to `threads` threads, a piece of a file per thread at a
// time: each weighs and formats its piece into memory, which this thread
// writes in sample order, so the output is byte for byte that of one
// thread. For writers whose events do not depend on one another: the
// weights file and LUND, whose constructors write the whole header, and
// HepMC3, whose writer keeps its listing's state (the run information once,
// its buffer): a piece of HepMC3 is a listing of its own, written by a
// writer of its own, whose events are cut out of its `frame` (the caller
// writes the frame around the pieces). A fault of a piece is rethrown when
// the output reaches it: the first in sample order, as with one thread.
// With a `tally`, the events of each piece are handed to it, in sample
// order, before the piece is written.
void writeInParallel(const SampleFigures& sample, OutputFormat format, ExportedEvents which, std::ostream& out,
                     unsigned threads, dvcsgen::ProgressBar& bar, const Tally* tally = nullptr,
                     const ListingFrame* frame = nullptr) {
  const std::vector<Piece> pieces = samplePieces(sample);
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, pieces.size()));
  const std::size_t ahead = (frame ? kListingPiecesAheadPerThread : kPiecesAheadPerThread) * count;
  struct PieceText {
    std::string text;
    std::vector<TalliedEvent> events;  // with a tally
    bool done = false;
    std::exception_ptr error;
  };
  std::vector<PieceText> texts(pieces.size());
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next piece to start
  std::size_t written = 0;  // pieces written out
  bool failed = false;      // a piece failed: start no more
  bool stopped = false;     // the writer gave up
  const auto worker = [&] {
    std::optional<EventWeigher> weigher;
    TextBuffer buffer;
    std::ostream text(&buffer);
    std::unique_ptr<EventSink> sink;
    std::size_t lastSize = 0;  // of this thread's last piece of a listing [bytes]
    for (;;) {
      std::size_t u;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failed || stopped || next == pieces.size() || next < written + ahead; });
        if (failed || stopped || next == pieces.size()) return;
        u = next++;
      }
      try {
        if (!weigher) weigher.emplace(sample.run, sample.run.counts.trialCount, sample.options);
        // A listing's writer is the piece's own; the others' are the
        // thread's, their header written once by the caller.
        if (frame) {
          // About the size of the last piece.
          buffer.text.reserve(lastSize + lastSize / 8);
          sink = makeSink(format, which, text, sample, sample.events, sample.fiducialEvents);
        } else if (!sink) {
          sink = makeSink(format, which, text, sample, sample.events, sample.fiducialEvents);
          buffer.text.clear();
        }
        const Piece& piece = pieces[u];
        long long number = piece.firstNumber;
        std::vector<TalliedEvent> events;
        if (tally) events.reserve(static_cast<std::size_t>(piece.lines));
        weighPiece(sample, piece, *weigher, [&](const EventRecord& event, const EventWeight& weight, long long line) {
          sink->add(number++, event, weight, piece.run, line);
          if (tally) events.push_back(TalliedEvent{weight, event.volume});
        });
        if (frame) {
          sink->finish();
          sink.reset();
          lastSize = buffer.text.size();
          buffer.text = listingEvents(std::move(buffer.text), *frame);
        }
        std::lock_guard lock(mutex);
        texts[u].text = std::move(buffer.text);
        texts[u].events = std::move(events);
        texts[u].done = true;
        changed.notify_all();
      } catch (...) {
        std::lock_guard lock(mutex);
        texts[u].error = std::current_exception();
        failed = true;
        changed.notify_all();
      }
      buffer.text.clear();
    }
  };
  std::vector<std::thread> pool;
  const auto stop = [&] {
    {
      std::lock_guard lock(mutex);
      stopped = true;
      changed.notify_all();
    }
    for (auto& thread : pool) thread.join();
  };
  try {
    for (std::size_t i = 0; i < count; ++i) pool.emplace_back(worker);
    for (std::size_t u = 0; u < pieces.size(); ++u) {
      std::string piece;
      std::vector<TalliedEvent> events;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return texts[u].done || texts[u].error; });
        if (texts[u].error) std::rethrow_exception(texts[u].error);
        piece = std::move(texts[u].text);
        events = std::move(texts[u].events);
      }
      if (tally) (*tally)(pieces[u], events);
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      if (!out) {
        throw OutputError("write failed at event " + std::to_string(pieces[u].firstNumber + pieces[u].lines - 1));
      }
      bar.show(pieces[u].firstNumber + pieces[u].lines - 1);
      std::lock_guard lock(mutex);
      ++written;
      changed.notify_all();
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
}

std::string seedText(const RunInfo& run) { return run.generatorName() + " with seed " + run.seedName(); }

// Throws InputError, naming the file and what differs, unless the event file
// is the one its record vouches for: its lines, its size and its checksum.
void requireRecordedFile(const std::string& file, const std::string& record, const FileScan& scan,
                         const dvcsgen::RunSummary& counts) {
  std::string differs;
  if (scan.lines != counts.eventLines)
    differs = std::to_string(scan.lines) + " lines where the record has " + std::to_string(counts.eventLines);
  else if (scan.bytes != counts.eventBytes)
    differs = std::to_string(scan.bytes) + " bytes where the record has " + std::to_string(counts.eventBytes);
  else if (scan.checksum != counts.eventChecksum)
    differs = "the checksum (" + std::string(dvcsgen::kChecksumName) + ") " + scan.checksum + " where the record has " +
              counts.eventChecksum;
  if (!differs.empty())
    throw InputError(file + ": changed after the run, or not the file of its record " + record + ": it has " +
                     differs);
}

}  // namespace

std::vector<SampleRun> readRuns(const std::vector<std::string>& eventFiles) {
  std::vector<SampleRun> runs;
  runs.reserve(eventFiles.size());
  for (const std::string& file : eventFiles) {
    // A run record given for its event file, and an event file not made yet:
    // the message says what to give or to run.
    if (file.ends_with(".json")) {
      throw InputError(file + ": a run record; give its event file, " + file.substr(0, file.size() - 5) +
                       ", which the record lies beside");
    }
    std::error_code missing;
    if (!std::filesystem::exists(file, missing) && !missing) {
      throw InputError(file + ": cannot open: " + std::strerror(ENOENT) +
                       ": run dvcsgen first to make it, or give the event file of a run");
    }
  }
  // The files are read through on all processors, one file per thread; a
  // fault is that of the first file in order, as when read one by one.
  std::vector<FileScan> scans(eventFiles.size());
  std::vector<std::exception_ptr> scanErrors(eventFiles.size());
  forEachRun(eventFiles.size(), usableProcessors(), [&](std::size_t k, std::optional<EventWeigher>&) {
    try {
      scans[k] = scanFile(eventFiles[k]);
    } catch (...) {
      scanErrors[k] = std::current_exception();
    }
  });
  for (std::size_t k = 0; k < eventFiles.size(); ++k) {
    const std::string& file = eventFiles[k];
    if (scanErrors[k]) std::rethrow_exception(scanErrors[k]);
    const FileScan& scan = scans[k];
    const std::string record = runRecordPath(file);
    std::error_code ec;
    if (!std::filesystem::exists(record, ec)) {
      throw InputError("no run record for " + file + " (" + record +
                       " does not exist): for an event file from elsewhere give --trials N or --log FILE");
    }
    RunInfo run = readRunRecord(record);
    requireRecordedFile(file, record, scan, run.counts);
    runs.push_back(SampleRun{file, std::move(run), scan.lines, 0, scan.pieceStarts});
  }
  return runs;
}

void checkOneSample(const std::vector<SampleRun>& runs, bool allowVersions) {
  if (runs.empty()) return;
  const RunInfo& first = runs.front().run;
  std::map<std::pair<dvcsgen::RandomGenerator, std::uint64_t>, std::size_t> streams;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const RunInfo& run = runs[k].run;
    // The mode first: its message says why such runs never add up.
    requireSameMode(first, run);
    if (const auto difference = dvcsgen::sampleDifference(first.settings, run.settings)) {
      throw InputError(first.source + " and " + run.source + ": the runs differ in " + *difference +
                       ": runs merged into one sample may differ only in their seed");
    }
    if (!allowVersions && run.version != first.version) {
      throw InputError(first.source + " and " + run.source + ": the runs were made by different versions of "
                       "the program, " + first.version + " and " + run.version +
                       ", whose events need not follow the same model: give --allow-versions to merge them all the same");
    }
    if (run.assumed) continue;
    const auto [at, fresh] = streams.emplace(std::make_pair(run.settings.generator, run.settings.seed), k);
    if (!fresh) {
      throw InputError(runs[at->second].run.source + " and " + run.source + ": both runs are " + seedText(run) +
                       ", the same random stream, so their events are not independent: give each run its own seed");
    }
    // Every seed of root-lcg starts somewhere on its one cycle of 2^31
    // numbers: two runs of different seeds overlap as soon as their draws
    // reach each other's start, and repeat each other's events from there.
    if (run.settings.generator == dvcsgen::RandomGenerator::kRootLcg) {
      for (const auto& [stream, other] : streams) {
        if (other == k || stream.first != dvcsgen::RandomGenerator::kRootLcg) continue;
        throw InputError(runs[other].run.source + " and " + run.source + ": runs of the root-lcg generator (" +
                         seedText(runs[other].run) + ", " + seedText(run) +
                         ") share its one cycle of 2^31 numbers, so their events may repeat each other's and "
                         "the sample's error would be too small: make the runs with the default philox generator "
                         "(--seed N without --rng), whose seeds give independent streams");
      }
    }
  }
}

namespace {

// The sample of these runs before any event is weighed: its runs, choices and
// summed trial count. Throws InputError when a run holds more events than
// trials, or when there is no run.
SampleFigures unweighedSample(std::vector<SampleRun> runs, const WeightOptions& options) {
  if (runs.empty()) throw InputError("no event file given");
  long long trials = 0;
  for (const SampleRun& run : runs) {
    checkEventsFitTrials(run.events, run.run.counts.trialCount, run.eventFile);
    trials += run.run.counts.trialCount;
  }
  SampleFigures sample;
  sample.run = runs.front().run;
  sample.run.counts.trialCount = trials;
  if (runs.size() > 1) sample.run.source = std::to_string(runs.size()) + " run records";
  sample.options = options;
  sample.runs = std::move(runs);
  return sample;
}

// The figures of the sample from the sums of each of its runs, added in the
// order of the runs.
void addUpRuns(SampleFigures& sample, const std::vector<WeightSums>& sums) {
  WeightSums all;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    SampleRun& run = sample.runs[k];
    all.add(sums[k]);
    run.fiducialEvents = sums[k].fiducialEvents;
    sample.events += run.events;
    // The run's own count, where it has one: the model value at the rounded
    // kinematics of the file may fall on the other side of the ceiling.
    sample.aboveCeiling += run.run.aboveCeiling().value_or(sums[k].modelAboveCeiling);
  }
  setEstimates(sample, all, sample.runs.size() == 1 ? sample.runs.front().eventFile : sample.run.source);
}

}  // namespace

SampleFigures sumSample(std::vector<SampleRun> runs, const WeightOptions& options, unsigned threads) {
  SampleFigures sample = unweighedSample(std::move(runs), options);
  const long long trials = sample.run.counts.trialCount;
  std::vector<WeightSums> sums(sample.runs.size());
  std::vector<WeightFactors> factors(sample.runs.size());
  // The first pass on a terminal's progress bar: the threads add their
  // events every kBarEvents, and whichever holds the bar's lock draws it.
  constexpr long long kBarEvents = 4096;
  long long total = 0;
  for (const SampleRun& run : sample.runs) total += run.events;
  dvcsgen::ProgressBar bar(total, "events summed");
  std::atomic<long long> summed{0};
  std::mutex barLock;
  forEachRun(sample.runs.size(), threads, [&](std::size_t k, std::optional<EventWeigher>& weigher) {
    if (!weigher) weigher.emplace(sample.run, trials, options);
    WeightSums& s = sums[k];
    WeightFactors& f = factors[k];
    long long own = 0;
    weighRun(sample, k, *weigher, [&](const EventRecord& event, const EventWeight& weight, long long) {
      s.add(weight);
      f.add(event.volume);
      if (bar.shown() && ++own % kBarEvents == 0) {
        const long long now = summed += kBarEvents;
        if (std::unique_lock lock(barLock, std::try_to_lock); lock) bar.show(now);
      }
    });
    if (sample.runs[k].run.settings.unweighted) requireRecordedFactors(sample.runs[k], f);
  });
  addUpRuns(sample, sums);
  return sample;
}

namespace {

// A stream buffer that writes what it is given straight to a file
// descriptor: the pieces of the sample arrive whole, tens of kB each.
class DescriptorBuffer : public std::streambuf {
public:
  explicit DescriptorBuffer(int fd) : fFd(fd) {}

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t written = ::write(fFd, s + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += written;
    }
    return done;
  }

private:
  int fFd;
};

// Closes a descriptor when it goes out of scope.
struct ClosedAtEnd {
  int fd;
  ~ClosedAtEnd() { ::close(fd); }
};

}  // namespace

SampleFigures sumAndWriteSample(std::vector<SampleRun> runs, const WeightOptions& options, OutputFormat format,
                                ExportedEvents which, const std::string& output, unsigned threads) {
  if (format == OutputFormat::kHepMC3) throw OutputError("HepMC3 carries the sample's figures in every event");
  SampleFigures sample = unweighedSample(std::move(runs), options);
  long long total = 0;
  for (const SampleRun& run : sample.runs) total += run.events;
  // The sums of each run, its events added in file order: those of sumSample.
  std::vector<WeightSums> sums(sample.runs.size());
  std::vector<WeightFactors> factors(sample.runs.size());
  const Tally tally = [&](const Piece& piece, const std::vector<TalliedEvent>& events) {
    WeightSums& s = sums[piece.run];
    WeightFactors& f = factors[piece.run];
    for (const TalliedEvent& e : events) {
      s.add(e.weight);
      f.add(e.factor);
    }
    const SampleRun& run = sample.runs[piece.run];
    if (piece.endsFile && run.run.settings.unweighted) requireRecordedFactors(run, f);
  };
  writeAtomically(output, [&](std::ostream& out, int outputFd) {
    // Only when standard error is a terminal: the events of the sample weighed and written.
    dvcsgen::ProgressBar bar(total, "events written");
    if (format == OutputFormat::kLund) {
      // LUND has no header: its events go straight into the output.
      writeInParallel(sample, format, which, out, threads, bar, &tally);
      addUpRuns(sample, sums);
      return;
    }
    // The weights file's header holds the sample's figures, known once every
    // event is weighed: its lines wait in a file without a name beside it.
    const ClosedAtEnd lines{openUnnamedFile(output)};
    DescriptorBuffer buffer(lines.fd);
    std::ostream text(&buffer);
    writeInParallel(sample, format, which, text, threads, bar, &tally);
    addUpRuns(sample, sums);
    const WeightsFileWriter header(out, sample, sample.events, sample.fiducialEvents);
    out.flush();
    if (!out) throw OutputError("write failed in the header");
    appendFile(lines.fd, outputFd);
  });
  return sample;
}

void writeSample(const SampleFigures& sample, OutputFormat format, ExportedEvents which, const std::string& output,
                 unsigned threads) {
  writeAtomically(output, [&](std::ostream& out) {
    // Only when standard error is a terminal: the events of the sample weighed and written.
    dvcsgen::ProgressBar bar(sample.events, "events written");
    if (format != OutputFormat::kHepMC3) {
      const auto sink = makeSink(format, which, out, sample, sample.events, sample.fiducialEvents);
      writeInParallel(sample, format, which, out, threads, bar);
      sink->finish();
      return;
    }
    // HepMC3: the pieces are listings of their own, written inside the frame
    // of the whole listing.
    const ListingFrame frame = listingFrame(sample, which);
    out << frame.head;
    writeInParallel(sample, format, which, out, threads, bar, nullptr, &frame);
    out << frame.tail;
  });
}

void writeSamplePerRun(const SampleFigures& sample, OutputFormat format, ExportedEvents which,
                       const std::vector<std::string>& outputs, unsigned threads) {
  if (outputs.size() != sample.runs.size()) throw OutputError("one output per event file needed");
  // Run k's events are numbered after those of the runs before it.
  std::vector<long long> first(sample.runs.size(), 0);
  for (std::size_t k = 1; k < first.size(); ++k) first[k] = first[k - 1] + sample.runs[k - 1].events;
  // Each thread writes one output at a time.
  const auto writers = static_cast<unsigned>(std::min<std::size_t>(threads, kMaxOutputsAtOnce));
  forEachRun(sample.runs.size(), writers, [&](std::size_t k, std::optional<EventWeigher>& weigher) {
    if (!weigher) weigher.emplace(sample.run, sample.run.counts.trialCount, sample.options);
    writeAtomically(outputs[k], [&](std::ostream& out) {
      const auto sink = makeSink(format, which, out, sample, sample.runs[k].events, sample.runs[k].fiducialEvents,
                                 k);
      long long number = first[k];
      weighRun(sample, k, *weigher, [&](const EventRecord& event, const EventWeight& weight, long long line) {
        sink->add(++number, event, weight, k, line);
      });
      sink->finish();
    });
  });
}

std::string perRunOutputPath(const std::string& eventFile, const std::string& extension) {
  std::filesystem::path path(eventFile);
  path.replace_extension(extension);
  return path.string();
}

SampleFigures exportRun(const std::string& eventFile, OutputFormat format, const std::string& output) {
  std::vector<SampleRun> runs = readRuns({eventFile});
  const dvcsgen::RunSettings& s = runs.front().run.settings;
  WeightOptions options;
  options.minPhotonAngleDeg = s.minPhotonAngleDeg;
  options.minPhotonElectronAngleDeg = s.minPhotonElectronAngleDeg;
  if (s.unweighted) options.beamPolarization = s.beamPolarization.value_or(0.0);
  const SampleFigures sample = sumSample(std::move(runs), options, usableProcessors());
  writeSample(sample, format, ExportedEvents::kFiducial, output);
  return sample;
}

}  // namespace dvcsio
