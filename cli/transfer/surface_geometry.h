// A point on a polygon: the closest point of a triangle to a position, with
// its barycentric weights, and the weights of a polygon's corners at a point
// on it (mean value coordinates), by which values are interpolated.
#pragma once

#include <span>

#include "cli/transfer/pairing.h"

namespace cli {

struct TrianglePoint {
  Position point;
  double weights[3];  // of a, b and c; each 0 to 1, adding up to 1
};

// The point of triangle abc nearest to p, by region tests (corner, edge,
// face), so that a point beyond an edge or a corner lands on it. A
// triangle with no area (a repeated corner, three corners in a line) is its
// edges: the nearest point of the three segments.
TrianglePoint closestOnTriangle(const Position& p, const Position& a, const Position& b, const Position& c);

inline Position operator-(const Position& a, const Position& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Position operator+(const Position& a, const Position& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Position operator*(double s, const Position& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Position& a, const Position& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Position cross(const Position& a, const Position& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double squaredDistance(const Position& a, const Position& b) {
  return squaredLength(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The weights of a polygon's corners at a point at on it, into weights
// (one per corner), adding up to 1: mean value coordinates, which depend on
// the corners alone and not on how the polygon is split into triangles. A
// point at a corner takes that corner whole, a point on an edge the two
// corners of the edge by its place along it. False where they are not
// defined (a polygon of no extent, a point far off its plane); weights then
// hold nothing of use.
bool meanValueWeights(std::span<const Position> corners, const Position& at, std::span<double> weights);

}  // namespace cli
