#include "Majorant.h"

#include "PhiloxRandom.h"
#include "TRandom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace dvcsgen {
namespace {

// Places of a split, as fractions of the cell's edge.
constexpr std::array<double, 3> kSplitFractions = {0.25, 0.5, 0.75};
// Smallest pivot of the plane fit's normal equations, per point: below it
// the points do not span the cell (the variance of a uniform coordinate is 1/12).
constexpr double kSingularPivot = 1e-3;

// Largest root-mean-square residual of log f about its fitted plane for
// which the plane's corner is taken as a cell's top: the points on the plane
// within a factor e^0.5 = 1.65 (see planeMaximum).
constexpr double kLogPlaneResidual = 0.5;

// Cells at the top of the queue whose splits are made ahead at a time: a
// fixed number, not the number of threads, so that the set of points
// evaluated is the same on any machine; each split costs some 36
// evaluations of f.
constexpr std::size_t kSplitsAhead = 128;

struct ScanPoint {
  CubePoint u;
  double f;
};

// A cell while the partition is made, with its own scan points.
struct WorkCell {
  CubePoint low{};
  CubePoint width{};
  std::vector<ScanPoint> points;
  double largest = 0.0;     // largest f among them
  double sum = 0.0;         // sum of f over them
  double inherited = 0.0;   // the parent's effective largest value
  double top = 0.0;         // the largest value its points support (topOf), once filled

  double volume() const {
    double v = 1.0;
    for (double w : width) v *= w;
    return v;
  }
  // The value the bound is made from: its own largest, or its parent's when
  // none of its points has f > 0 (f may still be positive somewhere inside).
  double effective() const { return largest > 0.0 ? largest : inherited; }
  // Trials it would waste: (bound - mean) x volume, before the margin.
  double waste() const { return volume() * (effective() - sum / static_cast<double>(points.size())); }
  void take(const ScanPoint& p) {
    points.push_back(p);
    largest = std::max(largest, p.f);
    sum += p.f;
  }
};

// splitmix64's finaliser: a 64-bit mix whose outputs differ for any change of the input.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The stream number of a cell of a cube of `dimensions`: its edges, which no
// other cell shares, mixed into 64 bits (two cells of a partition share a
// number with a chance of some 2^-40).
std::uint64_t cellStream(const WorkCell& c, int dimensions) {
  std::uint64_t h = 0;
  for (int d = 0; d < dimensions; ++d) {
    for (const double x : {c.low[d], c.width[d]}) {
      std::uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      h = mix(h ^ bits) + 0x9e3779b97f4a7c15ULL;
    }
  }
  return h;
}

// The two halves of a split cell, and the evaluations of f it made.
// The largest value of f over a filled cell that its points support: the
// larger of their largest and the top of the plane fitted to them, or the
// parent's largest value when none of them has f > 0. Made where the cell
// is filled, on the thread that fills it.
double topOf(const WorkCell& c, int dimensions);

struct Split {
  WorkCell first, second;
  std::int64_t evaluations = 0;
};

// A cell told by its edges, which no other cell of a partition shares.
using CellKey = std::array<double, 2 * kMostCubeDimensions>;
CellKey keyOf(const WorkCell& c) {
  CellKey key;
  for (int d = 0; d < kMostCubeDimensions; ++d) {
    key[2 * d] = c.low[d];
    key[2 * d + 1] = c.width[d];
  }
  return key;
}

// The cells to split ahead: `next`, the one the greedy order splits now,
// and the kSplitsAhead - 1 of largest waste among the cells it would meet
// after, those of the queue and, for a cell already split ahead, the halves
// of that split (and so on down).
// The cells waiting to be split, by waste: (waste, index in the cells) in a
// heap of std::push_heap and std::pop_heap, the largest on top (as a
// std::priority_queue keeps them, but open to a walk through all of them).
using SplitQueue = std::vector<std::pair<double, std::size_t>>;

std::vector<const WorkCell*> ahead(const WorkCell& next, const std::vector<WorkCell>& cells, const SplitQueue& queue,
                                   const std::map<CellKey, Split>& made) {
  std::vector<std::pair<double, const WorkCell*>> leaves;  // with their waste
  const auto visit = [&](const auto& self, const WorkCell& c) -> void {
    const auto at = made.empty() ? made.end() : made.find(keyOf(c));
    if (at == made.end()) {
      const double waste = c.waste();
      if (waste > 0.0 && &c != &next) leaves.emplace_back(waste, &c);
      return;
    }
    self(self, at->second.first);
    self(self, at->second.second);
  };
  // The queue's cells, in any order: the choice below orders them.
  for (const auto& entry : queue) visit(visit, cells[entry.second]);
  // By waste, ties by place in the cube: the choice depends on nothing else.
  const auto before = [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : keyOf(*a.second) < keyOf(*b.second);
  };
  const std::size_t n = std::min(kSplitsAhead - 1, leaves.size());
  std::partial_sort(leaves.begin(), leaves.begin() + static_cast<std::ptrdiff_t>(n), leaves.end(), before);
  std::vector<const WorkCell*> chosen{&next};
  for (std::size_t k = 0; k < n; ++k) chosen.push_back(leaves[k].second);
  return chosen;
}

class Partition {
public:
  Partition(const MajorantPlan& plan, std::uint64_t seed, const CubeShape& shape)
      : fPlan(plan), fSeed(seed), fShape(shape) {}

  // Points of `c`'s own stream until it holds the plan's number.
  std::int64_t fillUp(WorkCell& c, const Majorant::Function& f) const {
    PhiloxRandom random(fSeed, cellStream(c, fShape.dimensions));
    std::int64_t made = 0;
    while (static_cast<int>(c.points.size()) < fPlan.pointsPerCell) {
      addPoint(c, f, random);
      ++made;
    }
    return made;
  }

  void addPoint(WorkCell& c, const Majorant::Function& f, PhiloxRandom& random) const {
    ScanPoint p{};
    for (int d = 0; d < fShape.dimensions; ++d) p.u[d] = random.Uniform(c.low[d], c.low[d] + c.width[d]);
    p.f = f(p.u);
    c.take(p);
  }

  // The two halves of the split of `c` whose means, judged by the points it
  // already holds, differ the most, weighted by the smaller half's share of
  // the edge; each half is filled up with new points. (Judged by the
  // halves' largest values instead, the few points of a half make the
  // choice a matter of chance, and cells end thin along one edge and whole
  // along the others, where their scanned maximum misses the true one.)
  Split split(const WorkCell& c, const Majorant::Function& f) const {
    const double parent = c.effective();
    int bestDimension = 0;
    double bestFraction = 0.5;
    double bestScore = -1.0;
    for (int d = 0; d < fShape.dimensions; ++d) {
      for (double fraction : kSplitFractions) {
        const double cut = c.low[d] + fraction * c.width[d];
        double sumBelow = 0.0, sumAbove = 0.0;
        int below = 0, above = 0;
        for (const ScanPoint& p : c.points) {
          if (p.u[d] < cut) {
            sumBelow += p.f;
            ++below;
          } else {
            sumAbove += p.f;
            ++above;
          }
        }
        if (below == 0 || above == 0) continue;
        const double score = std::abs(sumBelow / below - sumAbove / above) * std::min(fraction, 1.0 - fraction);
        if (score > bestScore) {
          bestScore = score;
          bestDimension = d;
          bestFraction = fraction;
        }
      }
    }
    Split s;
    WorkCell& first = s.first;
    WorkCell& second = s.second;
    first.low = second.low = c.low;
    first.width = second.width = c.width;
    first.width[bestDimension] = bestFraction * c.width[bestDimension];
    second.low[bestDimension] = c.low[bestDimension] + first.width[bestDimension];
    second.width[bestDimension] = c.width[bestDimension] - first.width[bestDimension];
    first.inherited = second.inherited = parent;
    for (const ScanPoint& p : c.points) (p.u[bestDimension] < second.low[bestDimension] ? first : second).take(p);
    s.evaluations = fillUp(first, f) + fillUp(second, f);
    first.top = topOf(first, fShape.dimensions);
    second.top = topOf(second, fShape.dimensions);
    return s;
  }

  // The cells of the partition, and the evaluations of f made for them.
  std::vector<WorkCell> make(const Majorant::FunctionMaker& makeFunction, unsigned threads) {
    // The threads make their functions while this one scans the whole cube.
    const Majorant::Function f = makeFunction();
    SplitPool pool(*this, makeFunction, f, threads);
    // One cell per band, the whole cube along the other dimensions.
    std::vector<WorkCell> cells;
    fEvaluations = 0;
    bool anyPositive = false;
    for (std::size_t b = 0; b + 1 < fShape.bands.size(); ++b) {
      WorkCell root;
      root.width.fill(1.0);
      const int last = fShape.dimensions - 1;
      root.low[last] = fShape.bands[b];
      root.width[last] = fShape.bands[b + 1] - fShape.bands[b];
      fEvaluations += fillUp(root, f);
      if (root.largest <= 0.0) {
        // Give the cell one more chance with many points before giving up on it.
        PhiloxRandom random(fSeed, cellStream(root, fShape.dimensions) + 1);
        for (int i = 0; i < fPlan.pointsPerCell * fPlan.cells && root.largest <= 0.0; ++i) {
          addPoint(root, f, random);
          ++fEvaluations;
        }
      }
      anyPositive = anyPositive || root.largest > 0.0;
      root.top = topOf(root, fShape.dimensions);
      cells.push_back(std::move(root));
    }
    if (!anyPositive)
      throw std::invalid_argument("the function is 0 at every one of " + std::to_string(fEvaluations) +
                                  " scan points: the region is empty");
    // Splits made ahead, by the cell they split: a cell's split is the same
    // whenever it is made, so one made ahead is the one greedy order makes.
    std::map<CellKey, Split> made;
    SplitQueue queue;
    const auto push = [&queue](double waste, std::size_t i) {
      queue.emplace_back(waste, i);
      std::push_heap(queue.begin(), queue.end());
    };
    for (std::size_t i = 0; i < cells.size(); ++i) push(cells[i].waste(), i);
    while (static_cast<int>(cells.size()) < fPlan.cells) {
      if (queue.front().first <= 0.0) break;  // f is constant on every cell
      const std::size_t i = queue.front().second;
      auto at = made.find(keyOf(cells[i]));
      if (at == made.end()) {
        pool.run(ahead(cells[i], cells, queue, made), made);
        at = made.find(keyOf(cells[i]));
      }
      std::pop_heap(queue.begin(), queue.end());
      queue.pop_back();
      Split s = std::move(at->second);
      made.erase(at);
      fEvaluations += s.evaluations;
      cells[i] = std::move(s.first);
      cells.push_back(std::move(s.second));
      push(cells[i].waste(), i);
      push(cells.back().waste(), cells.size() - 1);
    }
    // The splits made ahead but not used were evaluated all the same.
    for (const auto& entry : made) fEvaluations += entry.second.evaluations;
    return cells;
  }

  std::int64_t evaluations() const { return fEvaluations; }

private:
  // Threads that split given cells, each with a function of its own; the
  // calling thread takes part with `own`.
  class SplitPool {
  public:
    SplitPool(const Partition& partition, const Majorant::FunctionMaker& makeFunction, const Majorant::Function& own,
              unsigned threads)
        : fPartition(partition), fOwn(own) {
      // Room for all first, so that no growth of the vector throws with threads running.
      fThreads.reserve(std::max(1u, threads));
      for (unsigned t = 1; t < std::max(1u, threads); ++t) {
        try {
          start(makeFunction);
        } catch (const std::system_error&) {
          // The system gives no more threads: the others make the same
          // majorant, the splits taking longer.
          break;
        }
      }
    }
    ~SplitPool() {
      {
        std::lock_guard lock(fMutex);
        fQuit = true;
      }
      fChanged.notify_all();
      for (auto& thread : fThreads) thread.join();
    }

    // Splits every cell of `which` into made, keyed by the cell; rethrows
    // the first failure of a split, in the order of `which`.
    void run(const std::vector<const WorkCell*>& which, std::map<CellKey, Split>& made) {
      std::vector<Split> splits(which.size());
      {
        std::lock_guard lock(fMutex);
        fWhich = &which;
        fSplits = &splits;
        fNext = 0;
        fDone = 0;
        fErrors.assign(which.size(), nullptr);
        ++fRound;
      }
      fChanged.notify_all();
      work(fOwn);
      {
        std::unique_lock lock(fMutex);
        fFinished.wait(lock, [&] { return fDone == fWhich->size(); });
        // A thread that wakes late finds no round to take part in.
        fWhich = nullptr;
      }
      for (const auto& error : fErrors)
        if (error) std::rethrow_exception(error);
      for (std::size_t n = 0; n < which.size(); ++n) made.emplace(keyOf(*which[n]), std::move(splits[n]));
    }

  private:
    // A thread that makes its function, then takes part in every round
    // until the pool ends.
    void start(const Majorant::FunctionMaker& makeFunction) {
      fThreads.emplace_back([this, &makeFunction] {
        std::optional<Majorant::Function> f;
        std::exception_ptr error;
        try {
          f = makeFunction();
        } catch (...) {
          error = std::current_exception();
        }
        std::size_t seen = 0;
        for (;;) {
          {
            std::unique_lock lock(fMutex);
            fChanged.wait(lock, [&] { return fQuit || fRound != seen; });
            if (fQuit) return;
            seen = fRound;
          }
          if (f) work(*f);
          else fail(error);
        }
      });
    }

    // Takes the round's cells one at a time until none is left.
    void work(const Majorant::Function& f) {
      for (;;) {
        std::size_t n;
        {
          std::lock_guard lock(fMutex);
          if (fWhich == nullptr || fNext >= fWhich->size()) return;
          n = fNext++;
        }
        try {
          (*fSplits)[n] = fPartition.split(*(*fWhich)[n], f);
        } catch (...) {
          fErrors[n] = std::current_exception();
        }
        finishOne();
      }
    }
    // A thread without a function fails every cell it takes.
    void fail(const std::exception_ptr& error) {
      for (;;) {
        std::size_t n;
        {
          std::lock_guard lock(fMutex);
          if (fWhich == nullptr || fNext >= fWhich->size()) return;
          n = fNext++;
        }
        fErrors[n] = error;
        finishOne();
      }
    }
    void finishOne() {
      std::lock_guard lock(fMutex);
      if (++fDone == fWhich->size()) fFinished.notify_all();
    }

    const Partition& fPartition;
    const Majorant::Function& fOwn;
    std::vector<std::thread> fThreads;
    std::mutex fMutex;
    std::condition_variable fChanged, fFinished;
    std::size_t fRound = 0;
    bool fQuit = false;
    const std::vector<const WorkCell*>* fWhich = nullptr;
    std::vector<Split>* fSplits = nullptr;
    std::size_t fNext = 0, fDone = 0;
    std::vector<std::exception_ptr> fErrors;
  };

  MajorantPlan fPlan;
  std::uint64_t fSeed;
  CubeShape fShape;
  std::int64_t fEvaluations = 0;
};

// The plane fitted by least squares to the cell's points, y ~ a + sum_d g_d
// v_d with v_d in [-1/2, 1/2] across the cell and y = log f or f: its top
// over the cell, a + sum_d |g_d| / 2, and the root mean square of its
// residuals at the points. Empty when the fit is singular (too few distinct
// points).
struct Plane {
  double top;
  double residual;
};
std::optional<Plane> fitPlane(const WorkCell& c, bool logarithmic, int dimensions) {
  // The coefficients: the constant and one slope per dimension.
  constexpr int kMostCoefficients = kMostCubeDimensions + 1;
  const int n = dimensions + 1;
  using Row = std::array<double, kMostCoefficients>;
  const auto value = [logarithmic](const ScanPoint& p) { return logarithmic ? std::log(p.f) : p.f; };
  const auto across = [&c, dimensions](const ScanPoint& p) {
    Row v{};
    v[0] = 1.0;
    for (int d = 0; d < dimensions; ++d) v[d + 1] = (p.u[d] - c.low[d]) / c.width[d] - 0.5;
    return v;
  };
  // The normal equations with the right-hand side in column n.
  std::array<std::array<double, kMostCoefficients + 1>, kMostCoefficients> system{};
  for (const ScanPoint& p : c.points) {
    const Row v = across(p);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) system[i][j] += v[i] * v[j];
      system[i][n] += v[i] * value(p);
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int i = 0; i < n; ++i) {
    int pivot = i;
    for (int r = i + 1; r < n; ++r)
      if (std::abs(system[r][i]) > std::abs(system[pivot][i])) pivot = r;
    if (!(std::abs(system[pivot][i]) > kSingularPivot * static_cast<double>(c.points.size()))) return std::nullopt;
    std::swap(system[i], system[pivot]);
    for (int r = i + 1; r < n; ++r) {
      const double factor = system[r][i] / system[i][i];
      for (int j = i; j <= n; ++j) system[r][j] -= factor * system[i][j];
    }
  }
  Row solution{};
  for (int i = n - 1; i >= 0; --i) {
    double rest = system[i][n];
    for (int j = i + 1; j < n; ++j) rest -= system[i][j] * solution[j];
    solution[i] = rest / system[i][i];
  }
  Plane plane{solution[0], 0.0};
  for (int d = 1; d < n; ++d) plane.top += 0.5 * std::abs(solution[d]);
  for (const ScanPoint& p : c.points) {
    const Row v = across(p);
    double predicted = 0.0;
    for (int i = 0; i < n; ++i) predicted += solution[i] * v[i];
    plane.residual += (value(p) - predicted) * (value(p) - predicted);
  }
  plane.residual = std::sqrt(plane.residual / static_cast<double>(c.points.size()));
  return plane;
}

// The largest value of f over the cell that its points support, beyond the
// largest scanned one: where f rises across a cell, the highest scanned
// point lies inside, short of the highest corner, and a plane through the
// points reaches that corner. Where every point is positive the plane is
// fitted to log f, exact for the exponential rise of a peak's flank, but
// taken only where the points lie on it, within a factor
// exp(kLogPlaneResidual) in root mean square: where log f bends across the
// cell (a ridge, the top of a peak), a plane fitted to points spread over
// many e-folds can put a corner e-folds above every point and above f
// anywhere in the cell (majorant integrals 10^2 to 10^18 times the
// function's on the ridge of the tests). And even on the plane, the rise
// beyond the highest point is held within the spread of the points,
// largest / smallest: for f exponential along an edge, the part of the
// rise that n uniform points leave beyond their highest is about 1/(n + 1)
// of the whole, their spread (n - 1)/(n + 1) of it, so only a fit the
// points do not pin down reaches the cap. Elsewhere the plane of f itself gives the
// corner, within the range of the values it was fitted to. 0 when the fit
// is singular.
double planeMaximum(const WorkCell& c, bool positive, int dimensions) {
  if (positive) {
    const std::optional<Plane> logPlane = fitPlane(c, true, dimensions);
    if (logPlane && logPlane->residual <= kLogPlaneResidual) {
      double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
      for (const ScanPoint& p : c.points) {
        largest = std::max(largest, p.f);
        smallest = std::min(smallest, p.f);
      }
      const double top = std::min(std::exp(logPlane->top), largest * (largest / smallest));
      return std::isfinite(top) ? top : 0.0;
    }
  }
  const std::optional<Plane> plane = fitPlane(c, false, dimensions);
  return plane && std::isfinite(plane->top) ? plane->top : 0.0;
}

double topOf(const WorkCell& c, int dimensions) {
  if (!(c.largest > 0.0)) return c.inherited;
  const bool positive = std::all_of(c.points.begin(), c.points.end(), [](const ScanPoint& p) { return p.f > 0.0; });
  return std::max(c.largest, planeMaximum(c, positive, dimensions));
}

}  // namespace

Majorant::Majorant(const FunctionMaker& makeFunction, const MajorantPlan& plan, std::uint64_t seed,
                   unsigned threads, const CubeShape& shape)
    : fDimensions(shape.dimensions) {
  if (plan.cells < 1 || plan.pointsPerCell < 2 || !(plan.margin >= 1.0))
    throw std::invalid_argument("a majorant needs at least 1 cell, 2 points per cell and a margin of at least 1");
  const std::vector<double>& b = shape.bands;
  if ((shape.dimensions != kCubeDimensions && shape.dimensions != kMostCubeDimensions) || b.size() < 2 ||
      b.front() != 0.0 || b.back() != 1.0 || !std::is_sorted(b.begin(), b.end(), std::less_equal<>()))
    throw std::invalid_argument("a majorant's cube has 4 or 5 dimensions and bands rising from 0 to 1");
  Partition partition(plan, seed, shape);
  const std::vector<WorkCell> cells = partition.make(makeFunction, threads);
  fScanPoints = partition.evaluations();
  fCells.reserve(cells.size());
  for (const WorkCell& c : cells) {
    fCells.push_back(Cell{c.low, c.width, plan.margin * c.top});
    fScanEstimate += c.volume() * c.sum / static_cast<double>(c.points.size());
  }
  sumUp();
}

Majorant::Majorant(const Function& f, const MajorantPlan& plan, std::uint64_t seed, const CubeShape& shape)
    : Majorant([&f] { return f; }, plan, seed, 1, shape) {}

Majorant::Majorant(std::vector<Cell> cells, double scanEstimate, std::int64_t scanPoints)
    : fCells(std::move(cells)), fScanEstimate(scanEstimate), fScanPoints(scanPoints) {
  if (fCells.empty()) throw std::invalid_argument("a majorant needs at least 1 cell");
  sumUp();
}

void Majorant::sumUp() {
  fCumulative.clear();
  double total = 0.0;
  for (const Cell& c : fCells) {
    double volume = 1.0;
    for (double w : c.width) volume *= w;
    total += c.bound * volume;
    fCumulative.push_back(total);
  }
}

template <class Random>
std::size_t Majorant::drawCell(Random& random) const {
  const double r = random.Uniform(0.0, fCumulative.back());
  const auto at = std::upper_bound(fCumulative.begin(), fCumulative.end(), r);
  return std::min(static_cast<std::size_t>(at - fCumulative.begin()), fCells.size() - 1);
}

template <class Random>
double Majorant::draw(Random& random, CubePoint& u) const {
  const Cell& c = fCells[drawCell(random)];
  for (int d = 0; d < fDimensions; ++d) u[d] = random.Uniform(c.low[d], c.low[d] + c.width[d]);
  for (int d = fDimensions; d < kMostCubeDimensions; ++d) u[d] = 0.0;
  return c.bound;
}

std::string majorantTableText(const Majorant& majorant) {
  std::string text;
  // The shortest round-trip form of a double has at most 24 characters.
  constexpr std::size_t kNumberText = 32;
  char number[kNumberText];
  const auto add = [&](double v, char after) {
    text.append(number, std::to_chars(number, number + kNumberText, v).ptr);
    text += after;
  };
  const auto dimensions = static_cast<std::size_t>(majorant.dimensions());
  for (const Majorant::Cell& c : majorant.cells()) {
    for (std::size_t d = 0; d < dimensions; ++d) add(c.low[d], ' ');
    for (std::size_t d = 0; d < dimensions; ++d) add(c.width[d], ' ');
    add(c.bound, '\n');
  }
  return text;
}

template double Majorant::draw(TRandom&, CubePoint&) const;
template double Majorant::draw(PhiloxRandom&, CubePoint&) const;

}  // namespace dvcsgen
