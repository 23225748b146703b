// The closest point of a triangle to a position, with its barycentric
// weights, by which values at the corners are interpolated there.
#pragma once

#include "geometry/position.h"

namespace geometry {

struct TrianglePoint {
  Position point;
  double weights[3];  // of a, b and c; each 0 to 1, adding up to 1
};

// The point of triangle abc nearest to p, by region tests (corner, edge,
// face), so that a point beyond an edge or a corner lands on it. A
// triangle with no area (a repeated corner, three corners in a line) is its
// edges: the nearest point of the three segments.
TrianglePoint closestOnTriangle(const Position& p, const Position& a, const Position& b, const Position& c);

}  // namespace geometry
