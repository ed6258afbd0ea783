/*
 * Bounds a function of a cube point and u1 by building a separate Majorant for each u1 band, then
 * draws trials from the result. The constructor fills the band majorants and their running,
 * width-weighted integrals together, so one index serves both and the edges. Drawing searches
 * those sums for a band, lets its majorant choose the cell and point, and adds a u1 from the band.
 * The tables are not changed after construction.
 */
#include "IsrBandMajorant.h"

#include "PhiloxRandom.h"
#include "TRandom.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace dvcsgen {
namespace {

// The SplitMix64 finaliser (Steele, Lea, Flood 2014): mixes every bit of its
// argument into every bit of its value.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// 2^-53: a 53-bit integer to a double in [0, 1).
constexpr double kUnitOf53Bits = 1.0 / 9007199254740992.0;

}  // namespace

template <class Random>
IsrBandMajorant::IsrBandMajorant(const Function& f, std::span<const double> edges, const MajorantPlan& plan,
                                 Random& random)
    : fEdges(edges.begin(), edges.end()) {
  // With less_equal, equal neighbours also count as unsorted, so every accepted band has a width
  // above 0.
  if (fEdges.size() < 2 || fEdges.front() != 0.0 || fEdges.back() != 1.0 ||
      !std::is_sorted(fEdges.begin(), fEdges.end(), std::less_equal<>()))
    throw std::invalid_argument("the ISR bands need edges rising from 0 to 1");
  double total = 0.0;
  for (int b = 0; b + 1 < static_cast<int>(fEdges.size()); ++b) {
    const double width = bandHigh(b) - bandLow(b);
    MajorantPlan share = plan;
    // With 4096 planned cells, a band of width 0.5 gets 2048, but one of width 0.01 gets 64
    // instead of 41, so the bands together may exceed the plan.
    share.cells = std::max(kFewestBandCells, static_cast<int>(std::lround(plan.cells * width)));
    const auto inBand = [&, b](const CubePoint& u) { return f(u, bandDraw(b, u)); };
    try {
      fBands.emplace_back(std::in_place, inBand, share, random);
      const Majorant& m = *fBands.back();
      fScanPoints += m.scanPoints();
      // The band's majorant covers the cube alone; the width adds the integral over u1.
      fScanEstimate += width * m.scanEstimate();
      total += width * m.integral();
    } catch (const std::invalid_argument&) {
      // Every scan point gave 0: no vertex of the band feeds the region.
      fBands.emplace_back();
    }
    // Pushed for an empty band too, repeating the previous sum, so that indices stay aligned with
    // fBands.
    fCumulative.push_back(total);
  }
  // Written as a negation so that a NaN total is refused as well.
  if (!(total > 0.0))
    throw std::invalid_argument("the function is 0 at every scan point of every ISR band: the region is empty");
}

double IsrBandMajorant::bandIntegral(int band) const {
  const auto b = static_cast<std::size_t>(band);
  return fCumulative[b] - (b == 0 ? 0.0 : fCumulative[b - 1]);
}

std::size_t IsrBandMajorant::cellCount() const {
  std::size_t n = 0;
  for (const auto& m : fBands)
    if (m) n += m->cellCount();
  return n;
}

double IsrBandMajorant::bandDraw(int band, const CubePoint& u) const {
  std::uint64_t h = static_cast<std::uint64_t>(band);
  // Starting from the band index gives the same point a different draw in each band; the result
  // also depends on the order of the coordinates.
  for (double v : u) h = mix(h ^ std::bit_cast<std::uint64_t>(v));
  // The top 53 bits fit a double exactly, so r stays below 1.
  const double r = static_cast<double>(h >> 11) * kUnitOf53Bits;
  const double low = bandLow(band), high = bandHigh(band);
  // Below the band's top also after rounding.
  return std::min(low + (high - low) * r, std::nextafter(high, low));
}

template <class Random>
double IsrBandMajorant::draw(Random& random, CubePoint& u, double& u1, int& band) const {
  const double r = random.Uniform(0.0, fCumulative.back());
  // Finds the first sum above r. With sums 2, 2, 5, r = 1.5 gives band 0 and r = 2 gives band 2,
  // passing over the empty band 1.
  const auto at = std::upper_bound(fCumulative.begin(), fCumulative.end(), r);
  // When r equals the total the search returns the end, hence the clamp. The walk down that
  // follows must stop, since a positive total means some band has a majorant.
  band = std::min(static_cast<int>(at - fCumulative.begin()), bandCount() - 1);
  // An empty band has no width in the cumulative sums: r never lands in it,
  // except for the last band at r = total through rounding.
  while (!fBands[static_cast<std::size_t>(band)]) --band;
  const double bound = fBands[static_cast<std::size_t>(band)]->draw(random, u);
  const double low = bandLow(band), high = bandHigh(band);
  // A fresh draw, not bandDraw, so u1 is independent of the point. Changing the order of the draws
  // changes the events a given seed produces.
  u1 = std::min(random.Uniform(low, high), std::nextafter(high, low));
  return bound;
}

std::string IsrBandMajorant::tableText() const {
  std::string text;
  constexpr std::size_t kNumberText = 32;
  char number[kNumberText];
  for (int b = 0; b < bandCount(); ++b) {
    text += "band ";
    // to_chars writes no terminating null, so the text is appended up to the returned end pointer.
    text.append(number, std::to_chars(number, number + kNumberText, bandLow(b)).ptr);
    text += ' ';
    text.append(number, std::to_chars(number, number + kNumberText, bandHigh(b)).ptr);
    text += '\n';
    if (fBands[static_cast<std::size_t>(b)]) text += majorantTableText(*fBands[static_cast<std::size_t>(b)]);
  }
  return text;
}

// The template bodies are in this source file, so another generator type needs its own
// instantiations here to link.
template IsrBandMajorant::IsrBandMajorant(const Function&, std::span<const double>, const MajorantPlan&, TRandom&);
template IsrBandMajorant::IsrBandMajorant(const Function&, std::span<const double>, const MajorantPlan&,
                                          PhiloxRandom&);
template double IsrBandMajorant::draw(TRandom&, CubePoint&, double&, int&) const;
template double IsrBandMajorant::draw(PhiloxRandom&, CubePoint&, double&, int&) const;

}  // namespace dvcsgen
