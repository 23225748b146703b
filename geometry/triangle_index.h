// The nearest point of a set of triangles to any position: the triangles
// kept along a Morton curve under a tree of boxes split where the curve's
// cells split, in flat arrays, built once. Of triangles at the same distance
// the first in the list wins, as a search through every triangle would answer.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geometry/closest_point.h"
#include "geometry/position.h"

namespace geometry {

// Three corners, each an index into a list of positions.
struct Triangle {
  std::uint32_t corners[3];
};

struct TriangleHit {
  std::uint32_t triangle = noPoint;  // into the triangles; noPoint: none within reach
  TrianglePoint at{};
  double squared = std::numeric_limits<double>::infinity();
  bool found() const { return triangle != noPoint; }
};

// What searches did, for the tests and benchmarks that count it.
struct SearchWork {
  std::size_t nodes = 0;      // the tree's nodes opened: their box could hold a nearer triangle
  std::size_t triangles = 0;  // the triangles measured
};

class TriangleIndex {
 public:
  // Triangles with a corner not finite are never nearest. Built on up to
  // `threads` threads, the same index whatever their number.
  TriangleIndex(std::vector<Position> points, std::span<const Triangle> triangles, unsigned threads = 1);

  std::span<const Position> points() const { return points_; }
  bool empty() const { return entries_.empty(); }

  // The nearest point within sqrt(withinSquared) (bounds included), or none.
  // A box is opened only while it could hold a nearer triangle than the best
  // found, the bound first: what lies past the bound costs nothing. work,
  // when given, adds what the search did.
  TriangleHit nearest(const Position& query, double withinSquared = std::numeric_limits<double>::infinity(),
                      SearchWork* work = nullptr) const;
  // The same, the search starting from triangles likely to be nearest, the
  // list's triangles firstLikely, firstLikely + 1 ...: true candidates, so
  // the answer is the same; only the search is shorter.
  TriangleHit nearestFrom(const Position& query, std::span<const Triangle> likely, std::uint32_t firstLikely) const;
  // Lets the triangles and the tree go, the points kept; nothing is nearest after.
  void releaseSearch() {
    entries_ = {};
    nodes_ = {};
  }
  // nearest() of each query, the same answers: taken along the curve, each
  // starting from the answer before, on up to `threads` threads.
  std::vector<TriangleHit> nearestOfEach(std::span<const Position> queries, double withinSquared,
                                         unsigned threads) const;

 private:
  struct Entry {
    Triangle triangle;
    std::uint32_t index;  // in the list the index was built from
  };
  struct Node {
    Position low, high;
    std::uint32_t lowest;      // the first of its triangles in the list
    std::uint32_t begin, end;  // its triangles: entries_[begin .. end)
    std::uint32_t firstChild;  // children at firstChild and firstChild + 1; 0 for a leaf
  };
  struct Best {
    double squared;
    std::uint32_t index;  // noPoint: none yet
    Triangle triangle;
  };
  bool finite(const Triangle& t) const;
  void consider(const Triangle& t, std::uint32_t index, const Position& query, Best& best) const;
  void search(const Position& query, Best& best, SearchWork* work = nullptr) const;
  TriangleHit hitOf(const Position& query, const Best& best) const;
  void buildTree(const std::vector<std::uint64_t>& codes, std::size_t workers);
  void joinChildren(Node& node) const;
  // The nodes of the subtree over entries begin .. end.
  static std::uint32_t countNodes(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint64_t>& codes);
  // Node `node` over entries begin .. end, the nodes below it laid from `free` on.
  void build(std::uint32_t node, std::uint32_t begin, std::uint32_t end, const std::vector<std::uint64_t>& codes,
             std::uint32_t& free);

  std::vector<Position> points_;
  std::vector<Entry> entries_;  // along the curve
  std::vector<Node> nodes_;     // the root first
};

}  // namespace geometry
