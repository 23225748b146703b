// The nearest point of a surface to any position: polygons split into
// triangles (a fan from each polygon's first corner) for the triangle index
// (geometry/triangle_index.h). Of triangles at the same distance the first
// wins (by polygon, then by its place in the fan), as a search through every
// triangle would answer.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "cli/transfer/pairing.h"
#include "geometry/closest_point.h"
#include "geometry/triangle_index.h"

namespace cli {

using geometry::TrianglePoint;

// Polygons as lists of corners, each an index into a list of positions.
struct SurfacePolygons {
  std::vector<std::uint32_t> starts = {0};  // polygon i: corners[starts[i] .. starts[i + 1])
  std::vector<std::uint32_t> corners;

  std::size_t size() const { return starts.size() - 1; }
  std::span<const std::uint32_t> of(std::size_t polygon) const {
    return {corners.data() + starts[polygon], corners.data() + starts[polygon + 1]};
  }
  void add(std::span<const std::uint32_t> polygonCorners) {
    corners.insert(corners.end(), polygonCorners.begin(), polygonCorners.end());
    starts.push_back(std::uint32_t(corners.size()));
  }
};

struct SurfaceHit {
  std::uint32_t polygon = noPoint;  // into the SurfacePolygons; noPoint: none within reach
  std::uint32_t fan = 0;            // the triangle of corners 0, fan + 1, fan + 2
  TrianglePoint at{};
  double squared = std::numeric_limits<double>::infinity();
  bool found() const { return polygon != noPoint; }
};

class SurfaceIndex {
 public:
  // Polygons of fewer than three corners, and triangles with a corner not
  // finite, are never nearest. Built on up to `threads` threads, the same
  // index whatever their number.
  SurfaceIndex(std::vector<Position> points, SurfacePolygons polygons, unsigned threads = 1);

  std::span<const Position> points() const { return triangles_.points(); }
  const SurfacePolygons& polygons() const { return polygons_; }
  bool empty() const { return triangles_.empty(); }

  // The nearest point within sqrt(withinSquared) (bounds included), or none.
  SurfaceHit nearest(const Position& query, double withinSquared = std::numeric_limits<double>::infinity()) const;
  // The same, the search starting from a polygon that is likely nearest (a
  // true candidate, so the answer is the same; only the search is shorter).
  SurfaceHit nearestFrom(const Position& query, std::uint32_t likelyPolygon) const;
  // The nearest point of one polygon.
  SurfaceHit nearestOn(std::uint32_t polygon, const Position& query) const;
  // Lets the search go, the points and polygons kept: for the work after the last search.
  void releaseSearch();
  // nearest() of each query, the same answers: taken along the curve, each
  // starting from the answer before, on up to `threads` threads.
  std::vector<SurfaceHit> nearestOfEach(std::span<const Position> queries, double withinSquared, unsigned threads) const;

 private:
  // The fan of polygon q: the index's triangles fanStarts_[q] .. fanStarts_[q + 1], in the fan's order.
  std::vector<geometry::Triangle> fanOf(std::uint32_t polygon) const;
  SurfaceHit hitOf(const geometry::TriangleHit& hit) const;

  SurfacePolygons polygons_;
  std::vector<std::uint32_t> fanStarts_;
  geometry::TriangleIndex triangles_;
};

}  // namespace cli
