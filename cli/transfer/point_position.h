// A point's position as the pairing reads it: plain doubles, in object units.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cli {

struct Position {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A position with a coordinate that is not finite pairs with nothing and is nearest to nothing.
inline bool isFinite(const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// An index into a span of positions that names no point.
inline constexpr std::uint32_t noPoint = std::numeric_limits<std::uint32_t>::max();

// Every comparison of distances goes through this one expression: each term
// and each sum grows with its operands, so smaller gaps on every axis never
// give a larger result (which the nearest-point search's bounds rely on).
inline double squaredLength(double dx, double dy, double dz) { return (dx * dx + dy * dy) + dz * dz; }

inline double distanceBetween(const Position& a, const Position& b) {
  return std::sqrt(squaredLength(a.x - b.x, a.y - b.y, a.z - b.z));
}

}  // namespace cli
