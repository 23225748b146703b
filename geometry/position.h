// A place in space as every search of this room reads it: plain doubles, in
// object units. Lists of places are arrays of Position and a count; a point is
// named by its index in such a list.
#pragma once

#include <math.h>
#include <stdint.h>

namespace geometry {

struct Position {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// An index into a list of positions that names no point.
inline constexpr uint32_t noPoint = UINT32_MAX;

// A position with a coordinate that is not finite pairs with nothing and is nearest to nothing.
inline bool isFinite(const Position& p) { return isfinite(p.x) && isfinite(p.y) && isfinite(p.z); }

// Every comparison of distances goes through this one expression: each term
// and each sum grows with its operands, so smaller gaps on every axis never
// give a larger result (which the searches' bounds rely on).
inline double squaredLength(double dx, double dy, double dz) { return (dx * dx + dy * dy) + dz * dz; }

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
inline double distanceBetween(const Position& a, const Position& b) { return sqrt(squaredDistance(a, b)); }

}  // namespace geometry
