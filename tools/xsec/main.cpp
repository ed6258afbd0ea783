// xsec: the model's cross-section d^4 sigma/(dQ^2 dxB dt dphi) [nb/GeV^4] for
// a lepton beam on a proton, unpolarised or with a laboratory target spin. One point from the command line
// (XB Q2 T [PHI]: its components, the azimuthal average without PHI), or
// many from a file or standard input (--batch), one CSV line per point.
#include "Processors.h"
#include "PhysicsConstants.h"
#include "PointModel.h"
#include "Radiative.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kUsageError = 2;  // exit status for a command line xsec cannot take
constexpr int kFailure = 1;     // exit status for bad input or when the model gives no number
// Points formatted per thread and write of the batch output: bounds the
// buffers (about 200 bytes a point).
constexpr std::size_t kPointsPerWrite = 16384;
// Fewest points per thread of the batch: below it a thread costs more than it
// saves (each builds its own model, about 11 ms of tables for km15).
constexpr std::size_t kPointsPerThread = 50000;
// Bytes of a bad field quoted in its message.
constexpr std::ptrdiff_t kQuotedBytes = 40;
// Fewest bytes of input per thread that parses it (about 40 bytes a point).
constexpr std::size_t kBytesPerParser = 1 << 21;
constexpr const char* kUsage =
    "usage: xsec [OPTIONS] XB Q2 T [PHI]  |  xsec [OPTIONS] --batch FILE|-";
// In the order of the four values TOstrel writes; runPoint indexes both arrays with the same i.
constexpr const char* kLabels[4] = {"Bethe-Heitler", "DVCS", "interference", "total"};
// The defaults quoted here are plain text: a change to those in xsec::Beam, such as the 5.75 GeV,
// has to be repeated by hand.
constexpr const char* kHelp =
    "The model's cross-section d^4 sigma/(dQ^2 dxB dt dphi) in nb/GeV^4 for a lepton beam on a\n"
    "proton (unpolarised, or polarised with --target-spin), at XB, Q2 [GeV^2] and T [GeV^2] (negative): the four components (Bethe-Heitler,\n"
    "DVCS, interference, total) of the azimuthal average, or at the Trento azimuth PHI [deg].\n"
    "  --beam-energy E     lepton beam energy [GeV] (default 5.75)\n"
    "  --beam NAME         electron (default) or positron\n"
    "  --polarization P    longitudinal beam polarisation in [-1, 1] of the components at PHI (default 0)\n"
    "  --cff NAME          CFF model: km15 (default), gk2012 or gk2009\n"
    "  --formulas NAME     exact (default, exact kinematics) or bmk2002 (leading-power formulas)\n"
    "  --target-spin SX,SY,SZ  the target's laboratory spin (z along the beam, |S| <= 1) of the components\n"
    "                      at PHI (exact formulas only); with --batch also the columns A_UL, A_LL, A_UT0,\n"
    "                      A_UT90, A_LT0, A_LT90 (the spin structure over sigma_UU, per unit spin in the\n"
    "                      virtual-photon frame, phi_S = 0 or 90 deg) and the laboratory asymmetries of\n"
    "                      this spin A_S = (s(S) - s(-S))/(s(S) + s(-S)) (unpolarised beam) and A_LS\n"
    "                      (beam helicity +-1 and spin +-S)\n"
    "  --phi-e PHIE        the scattered electron's laboratory azimuth [deg] for --target-spin (default 0)\n"
    "  --no-d-term         leave the D-term out of the GK models' CFFs\n"
    "  --radians           PHI (and the batch's phi) in radians\n"
    "  --radiative         with --max-missing-energy DE [GeV], one point only: also the fixed-point QED\n"
    "                      estimate, the components with vacuum polarisation times e^A (1 + R), the\n"
    "                      soft-photon factor of a lab missing-energy cut DE at this point. A quick estimate:\n"
    "                      it ignores the migration of events through the Born shape (a few per cent;\n"
    "                      dvcsgen --radiative makes the full correction)\n"
    "  --batch FILE|-      points 'XB Q2 T PHI' one a line (blanks or commas between, '#' lines and empty\n"
    "                      lines skipped) from FILE or standard input; one CSV line per point on standard\n"
    "                      output: the point, the components at P, sigma_UU = (s+ + s-)/2, dsigma_LU =\n"
    "                      (s+ - s-)/2 (s+-: the total at helicity +-1) and A_LU = dsigma_LU/sigma_UU.\n"
    "                      A point outside the physical region refuses the whole input (status 1,\n"
    "                      nothing written). Computed on the processors the process may use\n"
    "  --charge-asymmetry  with --batch: the column A_C = (s(e+) - s(e-))/(s(e+) + s(e-)), the\n"
    "                      unpolarised totals of the two lepton charges\n"
    "  --version           the version\n"
    "  -h, --help          this text\n";

// An azimuth in degrees in radians (an angle beyond about 5.7e306 degrees overflows).
double degreesToRadians(double degrees) { return degrees * tostrel::kPi / 180.0; }

// The whole text as a finite double, or nothing.
std::optional<double> parseNumber(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);  // from_chars takes no '+'
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Three ways to fail: no number or one out of range (an empty text, 1e999) sets ec, trailing
  // characters (1.5GeV) leave ptr short of end, and the words inf and nan, which from_chars
  // accepts, fail isfinite.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Six significant digits, for messages only; the CSV goes through appendNumber, which loses
// nothing.
std::string format(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// Returns the exit status, so that a caller can report and leave in one return statement; failure
// below works the same way with the other status.
int usageError(const std::string& message) {
  std::fprintf(stderr, "xsec: %s\n", message.c_str());
  return kUsageError;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "xsec: %s\n", message.c_str());
  return kFailure;
}

// Flushes standard output; false (with the message) when it failed.
bool flushStdout() {
  // The ferror test catches a write that failed earlier: the stream keeps its error flag even when
  // nothing is left to flush. This is why callers may ignore the results of printf and still
  // return the right status.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "xsec: standard output: write failed: %s\n", std::strerror(errno));
  return false;
}

// parsePoints counts `line` from the start of its own piece; runBatch then adds the lines of the
// pieces before it.
struct Point {
  double xB, Q2, t, phi;  // phi as given (deg, or rad with --radians)
  long line;              // its line in the input
};

// The whole of a file ("-": standard input), or nothing with the reason in `error`.
std::optional<std::string> readAll(const std::string& name, std::string& error) {
  std::FILE* in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!in) {
    error = name + ": cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char chunk[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
  const bool failed = std::ferror(in);
  // Saved before fclose, which may overwrite errno.
  const int reason = errno;
  if (in != stdin) std::fclose(in);
  if (failed) {
    error = (name == "-" ? std::string("standard input") : name) + ": read failed: " + std::strerror(reason);
    return std::nullopt;
  }
  return text;
}

// The carriage return is included so that lines ending in CR LF parse like the others. parsePoints
// skips separators in runs, so "0.3, 2" and "0.3 2" give the same two fields.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The points of the lines [begin, end) of the input, each checked, their
// line numbers counted from 1 at begin; or at the first bad line its number
// in `badLine` and the reason in `error`. `lines` gets the number of lines.
std::vector<Point> parsePoints(const char* begin, const char* end, double beamEnergy, long& lines, long& badLine,
                               std::string& error) {
  // Several threads run this at once on different pieces, so it writes only to its own arguments.
  // It stops at the first bad line, and the points returned with an error are of no use to the
  // caller.
  std::vector<Point> points;
  const char* c = begin;
  long line = 0;
  badLine = 0;
  while (c < end) {
    ++line;
    const char* stop = static_cast<const char*>(std::memchr(c, '\n', static_cast<std::size_t>(end - c)));
    // The last line may lack its newline; it then ends where the piece does.
    if (!stop) stop = end;
    while (c < stop && isSeparator(*c)) ++c;
    // Skipped lines have already been counted, so the numbers in messages agree with the input as
    // an editor shows it.
    if (c == stop || *c == '#') {
      c = stop + 1;
      continue;
    }
    std::array<double, 4> v{};
    int count = 0;
    while (c < stop) {
      const char* field = c;
      while (c < stop && !isSeparator(*c)) ++c;
      // A fifth field is not parsed: 5 only marks the line as too long, which also keeps v from
      // being written past its end. The message then says "more" instead of a number.
      if (count == 4) {
        count = 5;
        break;
      }
      const auto number = parseNumber(std::string_view(field, static_cast<std::size_t>(c - field)));
      if (!number) {
        // Room for the quoted bytes plus the fixed text: 40 + 25 characters and the terminating
        // null make 66, within the 72 reserved. A longer fixed text needs a larger margin.
        char message[kQuotedBytes + 32];
        // The precision is required, not only a limit on length: the field points into the input
        // and has no terminating null of its own.
        std::snprintf(message, sizeof message, "'%.*s' is not a finite number",
                      static_cast<int>(std::min<std::ptrdiff_t>(c - field, kQuotedBytes)), field);
        error = message;
        badLine = line;
        return points;
      }
      v[count++] = *number;
      while (c < stop && isSeparator(*c)) ++c;
    }
    if (count != 4) {
      error = "expected 4 numbers (XB Q2 T PHI), got " + (count > 4 ? std::string("more") : std::to_string(count));
      badLine = line;
      return points;
    }
    // Only xB, Q2 and t are tested against the physical region; phi may be any finite number.
    const std::string defect = xsec::explainDefect(beamEnergy, v[0], v[1], v[2]);
    if (!defect.empty()) {
      error = "kinematics outside the physical region: " + defect + " (the whole input is refused)";
      badLine = line;
      return points;
    }
    points.push_back({v[0], v[1], v[2], v[3], line});
    c = stop + 1;
  }
  // Set only when the whole piece was read. After a bad line it keeps the caller's value, which
  // runBatch does not use because it returns at that piece.
  lines = line;
  return points;
}

// Appends v, shortest text that reads back as the same double.
void appendNumber(std::string& out, double v) {
  char buffer[32];
  // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
  // error code needs no test. to_chars writes no terminating null, hence the append by range.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, result.ptr);
}

// Runs job(first, last) on `threads` threads over consecutive ranges of [0, n).
template <class Job>
void inParallel(std::size_t n, unsigned threads, const Job& job) {
  std::vector<std::thread> pool;
  // Rounded up, so that the ranges cover all of n: 10 items on 4 threads give shares of 3, 3, 3
  // and 1. `threads` must be at least 1.
  const std::size_t share = (n + threads - 1) / threads;
  for (unsigned k = 0; k < threads; ++k) {
    // The clamps to n leave late threads an empty range when the rounding uses up the items early:
    // 5 items on 4 threads give [0, 2), [2, 4), [4, 5) and [5, 5). The job still runs for an empty
    // range.
    const std::size_t first = std::min(n, k * share), last = std::min(n, first + share);
    pool.emplace_back([&job, first, last, k] { job(first, last, k); });
  }
  // The threads hold `job` by reference, so they have to finish before this function returns. The
  // join also makes their results visible to the caller.
  for (std::thread& t : pool) t.join();
}

// The CSV line of a point.
void appendLine(std::string& out, const Point& p, const xsec::Observables& o, bool chargeAsymmetry,
                bool targetSpin) {
  // The order of the fields here and below must match the header that runBatch builds.
  for (double v : {p.xB, p.Q2, p.t, p.phi, o.bh, o.dvcs, o.interference, o.total, o.sigmaUU, o.dsigmaLU}) {
    appendNumber(out, v);
    out += ',';
  }
  // Kept out of the loop because no comma follows it; each optional column brings its own comma in
  // front.
  appendNumber(out, o.aLU);
  if (chargeAsymmetry) {
    out += ',';
    appendNumber(out, o.aC);
  }
  if (targetSpin) {
    for (double v : o.spinRatios) {
      out += ',';
      appendNumber(out, v);
    }
    for (double v : {o.aS, o.aLS}) {
      out += ',';
      appendNumber(out, v);
    }
  }
  out += '\n';
}

// Works in strict phases: read everything, parse in parallel, compute in parallel, and only then
// write the header and the lines. An error in the first three phases therefore leaves standard
// output empty. Results stay in input order because each thread fills its own slots of shared
// vectors, which are sized beforehand and never resized while threads run.
int runBatch(const std::string& name, const xsec::Beam& beam, bool radians) {
  const std::string where = name == "-" ? "standard input" : name;
  std::string error;
  auto text = readAll(name, error);
  if (!text) return failure(error);
  // The input parsed on the processors in pieces of whole lines; the first
  // bad line of the first piece that has one refuses it.
  const unsigned parsers = static_cast<unsigned>(std::clamp<std::size_t>(text->size() / kBytesPerParser, 1, dvcsgen::usableProcessors()));
  // Piece k is [cuts[k], cuts[k + 1]); with the end of the text added last there is one cut more
  // than there are parsers.
  std::vector<const char*> cuts{text->data()};
  for (unsigned k = 1; k < parsers; ++k) {
    // Starting no earlier than the previous cut keeps the cuts in order when a line is longer than
    // a share. With 100 bytes, 4 parsers and newlines at 60 and 90 only, the cuts are 0, 61, 91,
    // 100 and 100: the last piece is empty, and no line is split or read twice.
    const char* guess = std::max<const char*>(cuts.back(), text->data() + text->size() * k / parsers);
    const char* newline = static_cast<const char*>(
        std::memchr(guess, '\n', static_cast<std::size_t>(text->data() + text->size() - guess)));
    cuts.push_back(newline ? newline + 1 : text->data() + text->size());
  }
  cuts.push_back(text->data() + text->size());
  std::vector<std::vector<Point>> parsed(parsers);
  std::vector<long> lines(parsers, 0), badLines(parsers, 0);
  std::vector<std::string> errors(parsers);
  // As many items as threads, so each thread gets exactly one piece and writes only to the
  // elements of index k.
  inParallel(parsers, parsers, [&](std::size_t first, std::size_t last, unsigned) {
    for (std::size_t k = first; k < last; ++k)
      parsed[k] = parsePoints(cuts[k], cuts[k + 1], beam.energy, lines[k], badLines[k], errors[k]);
  });
  auto points = std::make_unique<std::vector<Point>>();
  long offset = 0;
  for (unsigned k = 0; k < parsers; ++k) {
    if (badLines[k] > 0) return failure(where + ":" + std::to_string(offset + badLines[k]) + ": " + errors[k]);
    for (Point& p : parsed[k]) p.line += offset;
    points->insert(points->end(), parsed[k].begin(), parsed[k].end());
    parsed[k] = {};
    offset += lines[k];
  }
  // The points hold numbers and no pointers into the text, so its memory can go before the model
  // runs. The pointers in `cuts` are invalid from here on.
  text.reset();
  const std::size_t n = points->size();

  // Every point is computed before anything is written: a model value that
  // is not finite refuses the input as an unphysical point does. The points
  // are shared out among the processors, each with its own model (a
  // TOstrel keeps the state of its last Kin); the values do not depend on how.
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::size_t>(n / kPointsPerThread, 1, dvcsgen::usableProcessors()));
  std::vector<xsec::Observables> results(n);
  // n stands for "none": it is no valid index and larger than all of them, so the minimum taken
  // below is the earliest bad point, or n.
  std::vector<std::size_t> firstBad(threads, n);  // per thread: its first point without a finite value
  std::vector<std::string> failures(threads);     // per thread: the model's exception
  inParallel(n, threads, [&](std::size_t first, std::size_t last, unsigned k) {
    // An exception that left the thread's function would end the program, so its text is carried
    // out through failures[k]. The model is built inside the try because its constructor can throw
    // too.
    try {
      xsec::PointModel model(beam);
      for (std::size_t i = first; i < last; ++i) {
        const Point& p = (*points)[i];
        const xsec::Observables o = model.at(p.xB, p.Q2, p.t, radians ? p.phi : degreesToRadians(p.phi));
        // All the observables, including those without a column in this run: they are 0 then and
        // pass. A ratio with a zero denominator is caught here.
        const double values[] = {o.bh,   o.dvcs,          o.interference,  o.total,         o.sigmaUU,
                                 o.dsigmaLU, o.aLU,   o.aC,            o.spinRatios[0], o.spinRatios[1],
                                 o.spinRatios[2], o.spinRatios[3], o.spinRatios[4], o.spinRatios[5],
                                 o.aS,   o.aLS};
        if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) {
          // Ranges are consecutive and each is scanned upwards, so a thread can stop at its first
          // bad point: nothing later in its range could become the minimum.
          firstBad[k] = i;
          return;
        }
        results[i] = o;
      }
    } catch (const std::exception& e) {
      failures[k] = e.what();
    }
  });
  // Exceptions come first: a thread that threw left its range unfinished, so firstBad says nothing
  // about the rest of it.
  for (const std::string& f : failures)
    if (!f.empty()) return failure(f);
  const std::size_t bad = *std::min_element(firstBad.begin(), firstBad.end());
  // Input without any points gives bad == n == 0 and passes; the output is then the header alone.
  if (bad < n) {
    const Point& p = (*points)[bad];
    return failure(where + ":" + std::to_string(p.line) + ": the model gives no finite value at xB " + format(p.xB) +
                   ", Q2 " + format(p.Q2) + " GeV^2, t " + format(p.t) + " GeV^2 (the whole input is refused)");
  }

  // The columns have to follow appendLine field by field, with A_C before the spin columns.
  std::string header = std::string("xB,Q2_GeV2,t_GeV2,") + (radians ? "phi_rad" : "phi_deg") +
                       ",BH_nb_per_GeV4,DVCS_nb_per_GeV4,INT_nb_per_GeV4,total_nb_per_GeV4,"
                       "sigma_UU_nb_per_GeV4,dsigma_LU_nb_per_GeV4,A_LU" +
                       (beam.chargeAsymmetry ? ",A_C" : "");
  if (beam.targetSpin) {
    for (const char* name : xsec::kSpinRatioNames) header += std::string(",") + name;
    header += ",A_S,A_LS";
  }
  header += '\n';
  bool written = std::fwrite(header.data(), 1, header.size(), stdout) == header.size();
  // Formatted in blocks, one piece per thread, written in order.
  std::vector<std::string> pieces(threads);
  // A block holds kPointsPerWrite points for each thread. With 100000 points on 2 threads the
  // blocks start at 0, 32768, 65536 and 98304, and the last has 1696 points. The loop ends at the
  // first failed write.
  for (std::size_t block = 0; written && block < n; block += kPointsPerWrite * threads) {
    const std::size_t size = std::min(n - block, kPointsPerWrite * threads);
    // first and last count from the start of the block, hence the added `block` when indexing the
    // points and results.
    inParallel(size, threads, [&](std::size_t first, std::size_t last, unsigned k) {
      // Needed for an empty range too: without it, a thread with no points in a short last block
      // would have its previous text written again.
      pieces[k].clear();
      for (std::size_t i = block + first; i < block + last; ++i)
        appendLine(pieces[k], (*points)[i], results[i], beam.chargeAsymmetry, beam.targetSpin.has_value());
    });
    for (const std::string& piece : pieces)
      if (written) written = std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  }
  // A failed fwrite above needs no branch of its own: it has set the stream's error flag, which
  // flushStdout tests.
  return flushStdout() ? 0 : kFailure;
}

// `radiative`: the missing-energy cut [GeV] of the fixed-point radiative estimate, or nothing.
int runPoint(const std::vector<std::string>& numbers, const xsec::Beam& beam, bool polarizationGiven, bool radians,
             std::optional<double> radiative) {
  // Refuses options that need an azimuth before it parses the numbers, then checks the kinematics
  // before it builds a model. Bad arguments return the usage status, even for an unphysical point,
  // where runBatch returns the failure status; only the model and the output lead to kFailure
  // here.
  const int count = static_cast<int>(numbers.size());
  if (count < 3 || count > 4)
    return usageError("expected 3 or 4 arguments, got " + std::to_string(count) + " (" + kUsage + ")");
  if (polarizationGiven && count == 3)
    return usageError("--polarization needs PHI: the azimuthal average does not depend on it (" +
                      std::string(kUsage) + ")");
  if (beam.targetSpin && count == 3)
    return usageError("--target-spin needs PHI: the model gives a polarised target at an azimuth only (" +
                      std::string(kUsage) + ")");
  const char* names[4] = {"XB", "Q2", "T", "PHI"};
  // The fourth value stays 0 without PHI; `count`, not this value, decides between the average and
  // an azimuth.
  double values[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    const auto v = parseNumber(numbers[i]);
    if (!v) return usageError(std::string(names[i]) + ": '" + numbers[i] + "' is not a finite number (" + kUsage + ")");
    values[i] = *v;
  }
  const double xB = values[0], Q2 = values[1], t = values[2];
  const std::string defect = xsec::explainDefect(beam.energy, xB, Q2, t);
  if (!defect.empty()) return usageError("kinematics outside the physical region: " + defect);

  double sigma[4];
  try {
    TOstrel model(beam.energy, beam.options);
    model.Kin(xB, Q2, t);
    const double phi = radians ? values[3] : degreesToRadians(values[3]);
    if (count == 4 && beam.targetSpin)
      model.SigmaAtPhi(phi, beam.polarization, *beam.targetSpin, beam.phiE, sigma);
    else if (count == 4)
      model.SigmaAtPhi(phi, beam.polarization, sigma);
    else
      model.GetSigma(0.0, 0, sigma);
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  // All four are tested before the first is printed, so a failure here leaves no partial table.
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(sigma[i]))
      return failure("the model gives no finite " + std::string(kLabels[i]) + " cross-section at xB " + format(xB) +
                     ", Q2 " + format(Q2) + " GeV^2, t " + format(t) + " GeV^2" +
                     (count == 4 ? ", phi " + format(values[3]) + (radians ? " rad" : " deg") : ""));
  }
  for (int i = 0; i < 4; ++i) std::printf("%-13s %.9e nb/GeV^4\n", kLabels[i], sigma[i]);
  if (radiative) {
    // e^A (1 + R) at the Born's E and E', the lab sphere |l| < DE.
    namespace rc = dvcsgen::radiative;
    // The scattered lepton's energy: the beam energy less the energy transfer Q2 / (2 M xB). At
    // 5.75 GeV, Q2 = 2 and xB = 0.3 the transfer is about 3.55, which leaves about 2.20 GeV. It is
    // positive because explainDefect has refused y at or above 1.
    const double eprime = beam.energy - Q2 / (2.0 * tostrel::kProtonMass * xB);
    const double factor = std::exp(rc::softLog(Q2, beam.energy, eprime, *radiative)) *
                          (1.0 + rc::softRemainder(Q2, beam.energy, eprime));
    double corrected[4];
    try {
      // A second model on a copy of the options, so that the table printed above keeps the vacuum
      // polarisation setting of the beam's options. The target spin needs no case here: main
      // refuses it together with --radiative.
      TOstrelOptions options = beam.options;
      options.vacuumPolarisation = true;
      TOstrel model(beam.energy, options);
      model.Kin(xB, Q2, t);
      if (count == 4)
        model.SigmaAtPhi(radians ? values[3] : degreesToRadians(values[3]), beam.polarization, corrected);
      else
        model.GetSigma(0.0, 0, corrected);
    } catch (const std::exception& e) {
      return failure(e.what());
    }
    std::printf("radiative: e^A (1 + R) = %.9e for a missing energy below %s GeV (migration ignored)\n", factor,
                format(*radiative).c_str());
    // One factor scales all four components, so their ratios are those of the model with vacuum
    // polarisation.
    for (int i = 0; i < 4; ++i)
      std::printf("%-13s %.9e nb/GeV^4 (with vacuum polarisation, times e^A (1 + R))\n", kLabels[i],
                  corrected[i] * factor);
  }
  return flushStdout() ? 0 : kFailure;
}

}  // namespace

// Reads all arguments first and checks combinations afterwards, so the order of the options does
// not matter; of a repeated option with a value, the last one counts. Then it hands over to
// runBatch or runPoint, whose result is the exit status. --help and --version act as soon as they
// are met, ahead of any error further along the line.
int main(int argc, char** argv) {
  // The options, each with its value where it takes one; the numbers besides.
  xsec::Beam beam;
  // polarizationGiven tells an explicit --polarization 0 from the default, which runPoint needs to
  // refuse the option without PHI.
  bool radians = false, polarizationGiven = false;
  std::optional<double> phiE;  // as given: degrees, or radians with --radians
  std::optional<std::string> batch;
  std::vector<std::string> numbers;
  // An option that takes a value needs both an entry here and a branch below: the last branch has
  // no test of its own and takes whatever remains as --batch.
  const std::string_view valued[] = {"--cff",         "--formulas", "--beam-energy",        "--beam",
                                     "--polarization", "--batch",   "--max-missing-energy", "--target-spin",
                                     "--phi-e"};
  bool radiative = false;
  std::optional<double> maxMissingEnergy;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return flushStdout() ? 0 : kFailure;
    }
    if (arg == "--version") {
      std::printf("xsec %s (%s)\n", XSEC_VERSION, XSEC_REVISION);
      return flushStdout() ? 0 : kFailure;
    }
    if (std::find(std::begin(valued), std::end(valued), arg) != std::end(valued)) {
      if (i + 1 == argc) return usageError(std::string(arg) + " needs a value (" + kUsage + ")");
      // The next argument is taken as it stands, even with a leading dash, so that --polarization
      // -0.5 works.
      const std::string value = argv[++i];
      if (arg == "--cff") {
        const auto model = cffModelFromName(value);
        if (!model) return usageError("--cff: unknown CFF model '" + value + "' (" + kUsage + ")");
        beam.options.cffModel = *model;
      } else if (arg == "--formulas") {
        const auto formulas = formulasFromName(value);
        if (!formulas) return usageError("--formulas: unknown formulas '" + value + "' (" + kUsage + ")");
        beam.options.formulas = *formulas;
      } else if (arg == "--beam") {
        if (value != "electron" && value != "positron")
          return usageError("--beam: '" + value + "' is neither electron nor positron (" + kUsage + ")");
        beam.options.leptonCharge = value == "positron" ? 1 : -1;
      } else if (arg == "--beam-energy") {
        const auto e = parseNumber(value);
        if (!e || *e <= 0.0) return usageError("--beam-energy: '" + value + "' is not a positive number of GeV");
        beam.energy = *e;
      } else if (arg == "--polarization") {
        const auto p = parseNumber(value);
        if (!p || *p < -1.0 || *p > 1.0) return usageError("--polarization: '" + value + "' is not in [-1, 1]");
        beam.polarization = *p;
        polarizationGiven = true;
      } else if (arg == "--max-missing-energy") {
        const auto e = parseNumber(value);
        if (!e || *e <= 0.0) return usageError("--max-missing-energy: '" + value + "' is not a positive number of GeV");
        maxMissingEnergy = *e;
      } else if (arg == "--target-spin") {
        // Three finite numbers separated by commas.
        double c[3];
        int found = 0;
        bool good = true;
        // For "0,0,1" found is 0, 1 and 2 at the three numbers, and the break at the last one
        // skips the increment, so a good value ends with found == 2. "0,0" ends at 1, and "0,0,1,"
        // fails on the empty field after its last comma. The found < 3 test keeps a fourth number
        // from being written past c.
        for (std::size_t start = 0; good; ++found) {
          const std::size_t comma = value.find(',', start);
          const auto number = parseNumber(std::string_view(value).substr(start, comma - start));
          good = number && found < 3;
          if (good) c[found] = *number;
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        if (!good || found != 2)  // found: the index of the last number
          return usageError("--target-spin: '" + value + "' is not three numbers SX,SY,SZ (" + kUsage + ")");
        // Compares the squared length. Components so large that their squares overflow give
        // infinity and are refused as well.
        if (!(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= 1.0))
          return usageError("--target-spin: '" + value + "' is longer than 1 (a polarisation)");
        beam.targetSpin = TOstrelTargetSpin{c[0], c[1], c[2]};
      } else if (arg == "--phi-e") {
        // Not converted yet, since --radians may still follow.
        phiE = parseNumber(value);
        if (!phiE) return usageError("--phi-e: '" + value + "' is not a finite number (" + kUsage + ")");
      } else {
        batch = value;
      }
    } else if (arg == "--no-d-term") {
      beam.options.dTerm = false;
    } else if (arg == "--radiative") {
      radiative = true;
    } else if (arg == "--radians") {
      radians = true;
    } else if (arg == "--charge-asymmetry") {
      beam.chargeAsymmetry = true;
    } else if (arg.starts_with("--")) {
      return usageError("unknown option '" + std::string(arg) + "' (" + kUsage + ")");
    } else {
      // Only a double dash marks an unknown option, because T is negative and -0.2 has to arrive
      // here. A mistyped -x lands here too, and parseNumber refuses it in runPoint.
      numbers.emplace_back(arg);
    }
  }
  // True when exactly one of the two was given.
  if (radiative != maxMissingEnergy.has_value())
    return usageError("--radiative and --max-missing-energy go together (" + std::string(kUsage) + ")");
  if (radiative && batch) return usageError("--radiative takes one point, not --batch (" + std::string(kUsage) + ")");
  if (phiE && !beam.targetSpin) return usageError("--phi-e needs --target-spin (" + std::string(kUsage) + ")");
  // Tested after the loop because --formulas may come after --target-spin.
  if (beam.targetSpin && beam.options.formulas != TOstrelFormulas::kExact)
    return usageError("--target-spin needs the exact formulas: bmk2002's target-spin terms are incomplete");
  // The check above ensures that a target spin is present whenever phiE was given.
  if (phiE) beam.phiE = radians ? *phiE : degreesToRadians(*phiE);
  if (radiative && beam.targetSpin)
    return usageError("--radiative takes an unpolarised target, not --target-spin (" + std::string(kUsage) + ")");
  if (batch) {
    // Points on the command line would otherwise be dropped without a word.
    if (!numbers.empty())
      return usageError("--batch takes its points from " + *batch + ", not the command line ('" + numbers[0] +
                        "') (" + kUsage + ")");
    return runBatch(*batch, beam, radians);
  }
  // runPoint prints only the four components and has no place for A_C, so the option is refused,
  // not ignored.
  if (beam.chargeAsymmetry) return usageError("--charge-asymmetry needs --batch (" + std::string(kUsage) + ")");
  return runPoint(numbers, beam, polarizationGiven, radians,
                  radiative ? maxMissingEnergy : std::optional<double>{});
}
