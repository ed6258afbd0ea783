#pragma once
// An adaptive, cell-wise majorant of a non-negative function on the unit cube
// [0, 1)^4 (or [0, 1)^5), for accept-reject sampling: a pre-scan splits the cube into cells
// where the function varies little, each with a bound; trials pick a cell in
// proportion to bound x volume and a point uniformly inside it, and keep it
// with probability f / bound.
//
// Written here rather than taken from a library: no Debian package offers a
// cell-wise majorant. GSL's VEGAS (gsl_monte_vegas) integrates with a
// separable grid and gives neither bounds nor a sampling interface (its grid
// is reachable only through undocumented members of its state), and a
// separable grid cannot follow the collinear Bethe-Heitler ridge, whose t
// moves with Q2 and xB; the FOAM-type cell sampler of the ROOT suite is not
// packaged in Debian.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dvcsgen {

// Dimensions of the cube of the Born run's map (PhaseSpaceMap.h).
inline constexpr int kCubeDimensions = 4;
// The most dimensions of a cube: a radiative run adds the ISR draw u1.
inline constexpr int kMostCubeDimensions = 5;
// A point of the unit cube; the coordinates beyond the cube's dimensions are 0.
using CubePoint = std::array<double, kMostCubeDimensions>;

// The cube of a majorant: its dimensions, and the edges along its last
// dimension, rising from 0 to 1, of the cells the partition starts from (the
// bands of a radiative run's u1: the partition refines within them, never
// across); one band, the whole cube, by default.
struct CubeShape {
  int dimensions = kCubeDimensions;  // kCubeDimensions or kMostCubeDimensions
  std::vector<double> bands = {0.0, 1.0};
};

// How fine the majorant is made.
struct MajorantPlan {
  int cells;          // cells at the end of the partition (at least 1)
  int pointsPerCell;  // scan points each cell holds (at least 2)
  double margin;      // bound = margin x the largest scanned value of the cell (at least 1)
};

class Majorant {
public:
  using Function = std::function<double(const CubePoint&)>;
  // Makes the function for one thread of the pre-scan, called on that thread
  // (each may hold a model of its own).
  using FunctionMaker = std::function<Function()>;

  // Builds the partition from scan points. Starting from the whole cube, it
  // splits, again and again, the cell that wastes the most trials, (largest
  // - mean scanned value) x volume, at a quarter, half or three quarters of
  // the edge where the means of the two parts differ the most; each part is
  // filled up with new scan points. The bound of a cell is margin x the
  // larger of its largest scanned value and the top of a plane fitted to its
  // points (to log f where all are positive and lie close to a plane, else
  // to f). A cell none of whose points has f > 0 takes the largest value of
  // its parent, so that no part of the cube gets bound 0. f must be finite
  // and >= 0. Throws std::invalid_argument when every scan point gives 0.
  //
  // The points of a cell come from a stream of its own, keyed by `seed` and
  // the cell, so that a split is the same whenever it is made: the splits of
  // several cells at the top of the queue are made ahead on up to `threads`
  // threads, and the partition, its points and the evaluations of f (the
  // same set, kSplitsAhead at a time) do not depend on the number of threads.
  //
  // With several bands in `shape` the partition starts from one cell per
  // band; a band none of whose points has f > 0 (after the same second
  // chance as an empty cube) keeps bound 0 and is never drawn, and the throw
  // comes when every band is so. Throws std::invalid_argument for a shape
  // of other dimensions or bands that do not rise from 0 to 1.
  Majorant(const FunctionMaker& makeFunction, const MajorantPlan& plan, std::uint64_t seed, unsigned threads,
           const CubeShape& shape = {});
  // The same on one thread with one function.
  Majorant(const Function& f, const MajorantPlan& plan, std::uint64_t seed, const CubeShape& shape = {});

  // A cell of the partition: its corner nearest the origin, its edges and its bound.
  struct Cell {
    CubePoint low;
    CubePoint width;
    double bound;
  };
  // A majorant of the given cells (as cells() gives them, in that order) and
  // the figures of the pre-scan that made them: one read back from a file.
  // The cells must partition the cube with positive, finite bounds.
  Majorant(std::vector<Cell> cells, double scanEstimate, std::int64_t scanPoints);
  const std::vector<Cell>& cells() const { return fCells; }

  // Draws a cell in proportion to bound x volume (one draw) and a point
  // uniformly inside it (one draw per dimension, in their order); returns
  // the cell's bound.
  template <class Random>
  double draw(Random& random, CubePoint& u) const;
  int dimensions() const { return fDimensions; }

  // Sum of bound x volume over the cells: the integral of the majorant.
  double integral() const { return fCumulative.back(); }
  // Sum of volume x mean scanned value over the cells: the pre-scan's
  // estimate of the integral of f.
  double scanEstimate() const { return fScanEstimate; }
  std::size_t cellCount() const { return fCells.size(); }
  // Evaluations of f made by the pre-scan.
  std::int64_t scanPoints() const { return fScanPoints; }

private:
  int fDimensions = kCubeDimensions;
  std::vector<Cell> fCells;
  std::vector<double> fCumulative;  // running sum of bound x volume, cell by cell
  double fScanEstimate = 0.0;
  std::int64_t fScanPoints = 0;

  void sumUp();
  template <class Random>
  std::size_t drawCell(Random& random) const;
};

// The cells of a majorant as text, one line per cell: its lower corner, its
// edges and its bound, each in the shortest form that reads back to the
// same double. Its checksum tells one majorant from another.
std::string majorantTableText(const Majorant& majorant);

}  // namespace dvcsgen
