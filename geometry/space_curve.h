// What the two searches over space share (nearest_points.h over points,
// triangle_index.h over triangles): boxes, the bound of a box from a query,
// and the order along a Morton curve that keeps near things near in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/position.h"

namespace geometry::curve {

inline constexpr int bitsPerAxis = 21;

// How far the query lies outside [low, high] on one axis.
inline double gapTo(double query, double low, double high) {
  if (query < low) return low - query;
  if (query > high) return query - high;
  return 0;
}

// Never more than the squared distance to any point in the box, as both go through squaredLength.
inline double boundOf(const Position& query, const Position& low, const Position& high) {
  return squaredLength(gapTo(query.x, low.x, high.x), gapTo(query.y, low.y, high.y), gapTo(query.z, low.z, high.z));
}

struct Box {
  Position low, high;
};

inline Box grown(const Box& box, const Position& p) {
  return {{std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)},
          {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)}};
}

// A coordinate's place on a grid of 2^21 steps over twice halfExtent from
// low, the same steps on every axis. Halved, so that the extent of any two
// finite doubles is finite too.
inline std::uint64_t quantized(double value, double low, double halfExtent) {
  if (!(halfExtent > 0)) return 0;
  const double place = (value / 2 - low / 2) / halfExtent * double(1u << bitsPerAxis);
  return std::uint64_t(std::clamp(place, 0.0, double((1u << bitsPerAxis) - 1)));
}

// The bits of v spread to every third place.
inline std::uint64_t spread(std::uint64_t v) {
  v &= 0x1fffff;
  v = (v | v << 32) & 0x1f00000000ffffu;
  v = (v | v << 16) & 0x1f0000ff0000ffu;
  v = (v | v << 8) & 0x100f00f00f00f00fu;
  v = (v | v << 4) & 0x10c30c30c30c30c3u;
  v = (v | v << 2) & 0x1249249249249249u;
  return v;
}

// A point's place along a Morton curve on cubic cells over box.
inline std::uint64_t curveCode(const Position& p, const Box& box) {
  const double halfExtent = std::max({box.high.x / 2 - box.low.x / 2, box.high.y / 2 - box.low.y / 2,
                                      box.high.z / 2 - box.low.z / 2});
  return spread(quantized(p.x, box.low.x, halfExtent)) << 2 | spread(quantized(p.y, box.low.y, halfExtent)) << 1 |
         spread(quantized(p.z, box.low.z, halfExtent));
}

struct Coded {
  std::uint64_t code;
  std::uint32_t slot;
};

// By code, stable; many items 11 bits at a time, on up to `threads` threads
// (the same order whatever their number: each digit's items keep their order).
void sortByCode(std::vector<Coded>& items, unsigned threads = 1);

// Where codes[begin .. end), sorted along the curve, split into two cells:
// where the highest bit in which the first and last differ turns; the
// middle when they are all one cell.
std::uint32_t splitOf(const std::vector<std::uint64_t>& codes, std::uint32_t begin, std::uint32_t end);

// The positions whose coordinates are all finite, as indexes, along a Morton
// curve over their own box: neighbours in the list are near in space.
std::vector<std::uint32_t> alongCurve(std::span<const Position> positions, unsigned threads = 1);

}  // namespace geometry::curve
