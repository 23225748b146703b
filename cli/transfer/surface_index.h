// The nearest point of a surface to any position: polygons split into
// triangles (a fan from each polygon's first corner), kept along a Morton
// curve under a tree of boxes split where the curve's cells split, in flat
// arrays, built once.
// Of triangles at the same distance the first wins (by polygon, then by its
// place in the fan), as a search through every triangle would answer.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "cli/transfer/pairing.h"
#include "cli/transfer/surface_geometry.h"

namespace cli {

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
  // finite, are never nearest.
  SurfaceIndex(std::vector<Position> points, SurfacePolygons polygons);

  std::span<const Position> points() const { return points_; }
  const SurfacePolygons& polygons() const { return polygons_; }
  bool empty() const { return triangles_.empty(); }

  // The nearest point within sqrt(withinSquared) (bounds included), or none.
  SurfaceHit nearest(const Position& query, double withinSquared = std::numeric_limits<double>::infinity()) const;
  // The same, the search starting from a polygon that is likely nearest (a
  // true candidate, so the answer is the same; only the search is shorter).
  SurfaceHit nearestFrom(const Position& query, std::uint32_t likelyPolygon) const;
  // The nearest point of one polygon.
  SurfaceHit nearestOn(std::uint32_t polygon, const Position& query) const;
  // nearest() of each query, the same answers: taken along the curve, each
  // starting from the answer before, on up to `threads` threads.
  std::vector<SurfaceHit> nearestOfEach(std::span<const Position> queries, double withinSquared, unsigned threads) const;

 private:
  struct Triangle {
    std::uint32_t corners[3];  // into points_
    std::uint32_t polygon, fan;
  };
  struct Node {
    Position low, high;
    std::uint64_t lowest;      // the first of its triangles, as rankOf orders them
    std::uint32_t begin, end;  // its triangles: triangles_[begin .. end)
    std::uint32_t firstChild;  // children at firstChild and firstChild + 1; 0 for a leaf
  };
  static std::uint64_t rankOf(const Triangle& t) { return (std::uint64_t(t.polygon) << 32) | t.fan; }
  struct Best {
    double squared;
    std::uint64_t rank;  // rankOf the triangle: its polygon and its place in the fan
  };
  void consider(const std::uint32_t (&corners)[3], std::uint64_t rank, const Position& query, Best& best) const;
  // Each triangle of a polygon as a candidate.
  void considerPolygon(std::uint32_t polygon, const Position& query, Best& best) const;
  void search(const Position& query, Best& best) const;
  SurfaceHit hitOf(const Position& query, const Best& best) const;
  void build(std::uint32_t node, std::uint32_t begin, std::uint32_t end, const std::vector<std::uint64_t>& codes);

  std::vector<Position> points_;
  SurfacePolygons polygons_;
  std::vector<Triangle> triangles_;  // along the curve
  std::vector<Node> nodes_;          // the root first
};

}  // namespace cli
