// The nearest of a set of points to any position, by Euclidean distance in
// object units; of points at equal distance, the first in the set's order.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geometry/position.h"

namespace geometry {

struct Nearest {
  std::uint32_t index = noPoint;  // into the searched points
  double distance = std::numeric_limits<double>::infinity();
  friend bool operator==(const Nearest&, const Nearest&) = default;
};

// A tree of bounding boxes over the points whose coordinates are all finite
// (and, for a search that opens many of them, cones of the directions and
// distances of each node's points from the root box's centre, which rule out
// the far side of a sphere for a query inside it);
// the others are never nearest. A query that is not finite, or finds no such
// point, answers noPoint at infinity. Distances are computed as
// sqrt(dx*dx + dy*dy + dz*dz) in doubles, so past about 1e154 they read as
// infinite.
class NearestPoints {
 public:
  explicit NearestPoints(std::span<const Position> points);
  Nearest nearest(const Position& query) const;
  // nearest() of each query, the same answers: the queries taken along the
  // tree's curve, each search starting from the answer of the one before, so
  // that a query far from the last costs no more and one near it far less.
  // opened, when given, adds the tree's nodes the searches opened.
  std::vector<Nearest> nearestOfEach(std::span<const Position> queries, std::size_t* opened = nullptr) const;

 private:
  struct Entry {
    Position position;
    std::uint32_t index;
  };
  struct alignas(64) Node {  // one cache line
    Position low, high;          // bounds of the node's points
    std::uint32_t begin, end;    // its points: entries_[begin .. end)
    std::uint32_t firstChild;    // children at firstChild and firstChild + 1; 0 for a leaf
    std::uint32_t lowestIndex;   // the first of its points in the set's order
  };
  // Where a node's points lie seen from the root box's centre: their directions within an angle of an
  // axis, their distances within a range. A box bounds a curved patch loosely (a query at a sphere's
  // centre is about as far from every box as from the best point); these bound it from inside.
  struct Cone {
    Position axis;              // a unit vector; none (0, 0, 0): any direction
    double cosAngle, sinAngle;  // of the widest angle from the axis
    double nearest, farthest;   // distances from the centre
  };
  struct Best {
    double squared;
    std::uint32_t index;
  };

  void orderAlongCurve(std::uint32_t begin, std::uint32_t end, std::vector<std::uint64_t>& codes);
  void build(std::uint32_t node, std::uint32_t begin, std::uint32_t end, std::vector<std::uint64_t>& codes);
  // bestEntry follows best to the entry it names.
  void search(const Node& node, const Position& query, Best& best, const Entry*& bestEntry, std::size_t& opened) const;
  void buildCones();
  // No point of the node is nearer to query than the root of this, squared.
  double coneBoundOf(std::uint32_t node, const Position& query) const;

  std::vector<Entry> entries_;  // the points along a space-filling curve
  std::vector<Node> nodes_;
  std::vector<Cone> cones_;  // by node
  Position centre_{};
};

}  // namespace geometry
