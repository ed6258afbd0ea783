#include "Majorant.h"

#include "PhiloxRandom.h"
#include "TRandom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <queue>
#include <stdexcept>
#include <utility>

namespace dvcsgen {
namespace {

// Places of a split, as fractions of the cell's edge.
constexpr std::array<double, 3> kSplitFractions = {0.25, 0.5, 0.75};
// Smallest pivot of the plane fit's normal equations, per point: below it
// the points do not span the cell (the variance of a uniform coordinate is 1/12).
constexpr double kSingularPivot = 1e-3;

struct ScanPoint {
  CubePoint u;
  double f;
};

// A cell while the partition is made.
struct WorkCell {
  CubePoint low{};
  CubePoint width{};
  std::vector<int> points;  // indices of its scan points
  double largest = 0.0;     // largest f among them
  double sum = 0.0;         // sum of f over them
  double inherited = 0.0;   // the parent's effective largest value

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
};

template <class Random>
class Partition {
public:
  Partition(const Majorant::Function& f, const MajorantPlan& plan, Random& random)
      : fF(f), fPlan(plan), fRandom(random) {}

  std::vector<WorkCell> make() {
    WorkCell root;
    root.width.fill(1.0);
    fillUp(root);
    if (root.largest <= 0.0) {
      // Give the cube one more chance with many points before giving up.
      for (int i = 0; i < fPlan.pointsPerCell * fPlan.cells && root.largest <= 0.0; ++i) addPoint(root);
      if (root.largest <= 0.0)
        throw std::invalid_argument("the function is 0 at every one of " + std::to_string(fPoints.size()) +
                                    " scan points: the region is empty");
    }
    std::vector<WorkCell> cells{std::move(root)};
    std::priority_queue<std::pair<double, std::size_t>> queue;
    queue.push({cells[0].waste(), 0});
    while (static_cast<int>(cells.size()) < fPlan.cells) {
      const std::size_t i = queue.top().second;
      if (queue.top().first <= 0.0) break;  // f is constant on every cell
      queue.pop();
      auto [first, second] = split(cells[i]);
      cells[i] = std::move(first);
      cells.push_back(std::move(second));
      queue.push({cells[i].waste(), i});
      queue.push({cells.back().waste(), cells.size() - 1});
    }
    return cells;
  }

  std::int64_t evaluations() const { return static_cast<std::int64_t>(fPoints.size()); }
  const std::vector<ScanPoint>& points() const { return fPoints; }

private:
  void addPoint(WorkCell& c) {
    ScanPoint p;
    for (int d = 0; d < kCubeDimensions; ++d) p.u[d] = fRandom.Uniform(c.low[d], c.low[d] + c.width[d]);
    p.f = fF(p.u);
    fPoints.push_back(p);
    take(c, static_cast<int>(fPoints.size()) - 1);
  }

  void take(WorkCell& c, int index) {
    c.points.push_back(index);
    c.largest = std::max(c.largest, fPoints[index].f);
    c.sum += fPoints[index].f;
  }

  void fillUp(WorkCell& c) {
    while (static_cast<int>(c.points.size()) < fPlan.pointsPerCell) addPoint(c);
  }

  // The two halves of the split of `c` whose means, judged by the points it
  // already holds, differ the most, weighted by the smaller half's share of
  // the edge; each half is filled up with new points. (Judged by the
  // halves' largest values instead, the few points of a half make the
  // choice a matter of chance, and cells end thin along one edge and whole
  // along the others, where their scanned maximum misses the true one.)
  std::pair<WorkCell, WorkCell> split(const WorkCell& c) {
    const double parent = c.effective();
    int bestDimension = 0;
    double bestFraction = 0.5;
    double bestScore = -1.0;
    for (int d = 0; d < kCubeDimensions; ++d) {
      for (double fraction : kSplitFractions) {
        const double cut = c.low[d] + fraction * c.width[d];
        double sumBelow = 0.0, sumAbove = 0.0;
        int below = 0, above = 0;
        for (int index : c.points) {
          const ScanPoint& p = fPoints[index];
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
    WorkCell first, second;
    first.low = second.low = c.low;
    first.width = second.width = c.width;
    first.width[bestDimension] = bestFraction * c.width[bestDimension];
    second.low[bestDimension] = c.low[bestDimension] + first.width[bestDimension];
    second.width[bestDimension] = c.width[bestDimension] - first.width[bestDimension];
    first.inherited = second.inherited = parent;
    for (int index : c.points)
      take(fPoints[index].u[bestDimension] < second.low[bestDimension] ? first : second, index);
    fillUp(first);
    fillUp(second);
    return {std::move(first), std::move(second)};
  }

  const Majorant::Function& fF;
  MajorantPlan fPlan;
  Random& fRandom;
  std::vector<ScanPoint> fPoints;
};

// The largest value over the cell of the plane fitted by least squares to its
// points, f ~ a + sum_d g_d v_d with v_d in [-1/2, 1/2] across the cell:
// a + sum_d |g_d| / 2. Where f rises across a cell, its largest scanned value
// lies inside, below the cell's highest corner; the plane reaches that corner.
// 0 when the fit is singular (too few distinct points).
double planeMaximum(const WorkCell& c, const std::vector<ScanPoint>& points, bool logarithmic) {
  constexpr int n = kCubeDimensions + 1;
  std::array<std::array<double, n + 1>, n> system{};  // normal equations with the right-hand side
  for (int index : c.points) {
    const ScanPoint& p = points[index];
    std::array<double, n> v;
    v[0] = 1.0;
    for (int d = 0; d < kCubeDimensions; ++d) v[d + 1] = (p.u[d] - c.low[d]) / c.width[d] - 0.5;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) system[i][j] += v[i] * v[j];
      system[i][n] += v[i] * (logarithmic ? std::log(p.f) : p.f);
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int i = 0; i < n; ++i) {
    int pivot = i;
    for (int r = i + 1; r < n; ++r)
      if (std::abs(system[r][i]) > std::abs(system[pivot][i])) pivot = r;
    if (!(std::abs(system[pivot][i]) > kSingularPivot * static_cast<double>(c.points.size()))) return 0.0;
    std::swap(system[i], system[pivot]);
    for (int r = i + 1; r < n; ++r) {
      const double factor = system[r][i] / system[i][i];
      for (int j = i; j <= n; ++j) system[r][j] -= factor * system[i][j];
    }
  }
  std::array<double, n> solution{};
  for (int i = n - 1; i >= 0; --i) {
    double rest = system[i][n];
    for (int j = i + 1; j < n; ++j) rest -= system[i][j] * solution[j];
    solution[i] = rest / system[i][i];
  }
  double top = solution[0];
  for (int d = 1; d < n; ++d) top += 0.5 * std::abs(solution[d]);
  if (logarithmic) top = std::exp(top);
  return std::isfinite(top) ? top : 0.0;
}

}  // namespace

template <class Random>
Majorant::Majorant(const Function& f, const MajorantPlan& plan, Random& random) {
  if (plan.cells < 1 || plan.pointsPerCell < 2 || !(plan.margin >= 1.0))
    throw std::invalid_argument("a majorant needs at least 1 cell, 2 points per cell and a margin of at least 1");
  Partition<Random> partition(f, plan, random);
  const std::vector<WorkCell> cells = partition.make();
  fScanPoints = partition.evaluations();
  fCells.reserve(cells.size());
  for (const WorkCell& c : cells) {
    double largest = c.inherited;
    if (c.largest > 0.0) {
      const auto& points = partition.points();
      const bool positive = std::all_of(c.points.begin(), c.points.end(), [&](int i) { return points[i].f > 0.0; });
      largest = std::max(c.largest, planeMaximum(c, points, positive));
    }
    fCells.push_back(Cell{c.low, c.width, plan.margin * largest});
    fScanEstimate += c.volume() * c.sum / static_cast<double>(c.points.size());
  }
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
  for (int d = 0; d < kCubeDimensions; ++d) u[d] = random.Uniform(c.low[d], c.low[d] + c.width[d]);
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
  for (const Majorant::Cell& c : majorant.cells()) {
    for (double v : c.low) add(v, ' ');
    for (double v : c.width) add(v, ' ');
    add(c.bound, '\n');
  }
  return text;
}

template Majorant::Majorant(const Function&, const MajorantPlan&, TRandom&);
template Majorant::Majorant(const Function&, const MajorantPlan&, PhiloxRandom&);
template double Majorant::draw(TRandom&, CubePoint&) const;
template double Majorant::draw(PhiloxRandom&, CubePoint&) const;

}  // namespace dvcsgen
