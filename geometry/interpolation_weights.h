// The weights of a polygon's corners at a point on it, by which values at
// the corners are interpolated there (a triangle's own barycentric weights
// come with its closest point: closest_point.h).
#pragma once

#include <span>

#include "geometry/position.h"

namespace geometry {

// The weights of a polygon's corners at a point at on it, into weights
// (one per corner), adding up to 1: mean value coordinates, which depend on
// the corners alone and not on how the polygon is split into triangles. A
// point at a corner takes that corner whole, a point on an edge the two
// corners of the edge by its place along it. False where they are not
// defined (a polygon of no extent, a point far off its plane); weights then
// hold nothing of use.
bool meanValueWeights(std::span<const Position> corners, const Position& at, std::span<double> weights);

}  // namespace geometry
