#pragma once
// A majorant over the unit cube and one more coordinate, the ISR draw u1 of
// a radiative trial, cut into bands: each band has a cell majorant of its
// own (Majorant), which bounds the function over its cells and the band's
// u1 range. A trial picks a band in proportion to (u1 width) x the integral
// of its majorant, a cell of that band in proportion to bound x volume, and
// u1 uniformly in the band (the radiative-corrections notes, section 3.5).
//
// The bands separate the vertex beam energies E^ = z1 E: almost all draws
// keep E^ near E, where the cross-section has one shape, and a few reach far
// below it, where it has another (its collinear ridges move with E^).

#include "Majorant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dvcsgen {

class IsrBandMajorant {
public:
  // The function to bound at cube point u and ISR draw u1 in [0, 1): finite
  // and >= 0.
  using Function = std::function<double(const CubePoint& u, double u1)>;

  // Builds one Majorant per band [edges[b], edges[b + 1]) (the edges rising
  // from 0 to 1) with a share of plan.cells in proportion to the band's
  // width, at least kFewestBandCells. A band scans f at the u1 that
  // bandDraw gives each of its scan points. A band none of whose scan
  // points has f > 0 gets bound 0 and is never drawn; throws
  // std::invalid_argument when every band is so.
  // Random: TRandom or PhiloxRandom, the two instantiated.
  template <class Random>
  IsrBandMajorant(const Function& f, std::span<const double> edges, const MajorantPlan& plan, Random& random);

  // Draws a band (one draw), a cell of it and a point inside (five draws, as
  // Majorant::draw), then u1 uniformly inside the band (one draw); returns
  // the cell's bound. `band` receives the band's index.
  template <class Random>
  double draw(Random& random, CubePoint& u, double& u1, int& band) const;

  // The integral of the majorant over the cube and u1: the sum over the bands
  // of bandIntegral.
  double integral() const { return fCumulative.back(); }
  int bandCount() const { return static_cast<int>(fBands.size()); }
  // (u1 width) x the band's cell sum of bound x volume; 0 for an empty band.
  double bandIntegral(int band) const;
  // The probability that a trial draws the band: bandIntegral / integral.
  double bandProbability(int band) const { return bandIntegral(band) / integral(); }
  double bandLow(int band) const { return fEdges[static_cast<std::size_t>(band)]; }
  double bandHigh(int band) const { return fEdges[static_cast<std::size_t>(band) + 1]; }
  // The band's majorant, none for an empty band.
  const std::optional<Majorant>& band(int band) const { return fBands[static_cast<std::size_t>(band)]; }
  // Sums over the bands: the pre-scan's estimate of the integral of f, the
  // evaluations of f, the cells.
  double scanEstimate() const { return fScanEstimate; }
  std::int64_t scanPoints() const { return fScanPoints; }
  std::size_t cellCount() const;
  // The table of every band's cells, band after band (majorantTableText),
  // each band's edges before its cells.
  std::string tableText() const;

  // The u1 at which band `band` scans f at cube point u: uniform in the band,
  // from the bits of u (a scan point is drawn uniformly in its cell, so a
  // function of its coordinates that mixes all their bits is uniform and
  // independent of them). A function of the point alone keeps the scan's
  // function of u what Majorant needs, a function.
  double bandDraw(int band, const CubePoint& u) const;

  // Cells given to a band at least, however narrow.
  static constexpr int kFewestBandCells = 64;

private:
  std::vector<double> fEdges;
  std::vector<std::optional<Majorant>> fBands;
  std::vector<double> fCumulative;  // running sum of the band integrals
  double fScanEstimate = 0.0;
  std::int64_t fScanPoints = 0;
};

}  // namespace dvcsgen
