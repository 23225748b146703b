// The pairing rules written as plainly as they read, every foreground point
// against every background point, for the fast versions to be held to; and a
// maker of awkward meshes to hold them on.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "geometry/nearest_points.h"
#include "cli/transfer/pairing.h"

namespace pairingtest {

using geometry::Position;

// 2^-23, written out here so that the rule is held to its own figure.
inline constexpr double literalTolerance = 1.1920928955078125e-7;

inline std::uint32_t literalFirstPartner(const Position& a, std::span<const Position> background) {
  for (std::uint32_t j = 0; j < background.size(); ++j) {
    const Position& b = background[j];
    if (std::fabs(a.x - b.x) <= literalTolerance && std::fabs(a.y - b.y) <= literalTolerance &&
        std::fabs(a.z - b.z) <= literalTolerance)
      return j;
  }
  return geometry::noPoint;
}

// The least squared distance, then the least index; points and queries that
// are not finite are passed over.
inline geometry::Nearest literalNearest(const Position& q, std::span<const Position> points) {
  auto finite = [](const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  if (!finite(q)) return {};
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t index = geometry::noPoint;
  for (std::uint32_t j = 0; j < points.size(); ++j) {
    if (!finite(points[j])) continue;
    const double squared = geometry::squaredLength(q.x - points[j].x, q.y - points[j].y, q.z - points[j].z);
    if (index == geometry::noPoint || squared < best) {
      best = squared;
      index = j;
    }
  }
  return index == geometry::noPoint ? geometry::Nearest{} : geometry::Nearest{index, std::sqrt(best)};
}

// Values where a grid of cells or a bit-pattern shortcut could go wrong:
// around zero and the subnormals, at and between multiples of small powers
// of two, past the range of a plain cell number (±30,000, 2^40, 1e15), near
// the largest double, the infinities and NaN.
inline const std::vector<double>& awkwardValues() {
  static const std::vector<double> values = [] {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0,      -0.0,    4.9e-324, -4.9e-324, DBL_MIN,  1e-300,  1.0 / 262144, 1.5 / 262144,
                             1.0,      -3.5,    0.25,     30001.0,   -30001.0, 2.4e8,   -2.4e8,       1099511627776.0,
                             -1099511627776.0,  1e15,     -1e15,     1e15 + 1, 1e300,   DBL_MAX,      -DBL_MAX,
                             inf,      -inf,    std::numeric_limits<double>::quiet_NaN()};
    const std::size_t plain = v.size();
    for (std::size_t k = 0; k < plain; ++k)
      if (std::isfinite(v[k])) {
        v.push_back(std::nextafter(v[k], inf));
        v.push_back(std::nextafter(v[k], -inf));
      }
    return v;
  }();
  return values;
}

struct Mesh {
  std::vector<Position> foreground, background;
};

// Foreground points at awkward values and in clusters; the background holds
// copies of them moved on one axis by the tolerance, one double either side
// of it, half of it, or not at all, duplicates, and points of its own.
inline Mesh awkwardMesh(std::mt19937_64& random, int count) {
  const double t = literalTolerance;
  const std::vector<double>& values = awkwardValues();
  auto pick = [&] { return values[random() % values.size()]; };
  std::uniform_real_distribution<double> unit(-1, 1);
  Mesh mesh;
  const Position centre{unit(random) * 100, unit(random) * 100, unit(random)};
  for (int i = 0; i < count; ++i) {
    Position p;
    switch (random() % 3) {
      case 0: p = {pick(), pick(), pick()}; break;
      case 1: p = {centre.x + t * double(random() % 9) / 4, centre.y + t * double(random() % 9) / 4, centre.z}; break;
      default: p = {unit(random), unit(random), pick()}; break;
    }
    mesh.foreground.push_back(p);
    Position q = p;
    double& axis = random() % 3 == 0 ? q.x : random() % 2 ? q.y : q.z;
    const double sign = random() % 2 ? 1 : -1;
    switch (random() % 6) {
      case 0: axis += sign * t; break;
      case 1: axis = std::nextafter(axis + sign * t, 0.0); break;
      case 2: axis = std::nextafter(axis + sign * t, sign * std::numeric_limits<double>::infinity()); break;
      case 3: axis += sign * t / 2; break;
      case 4: break;
      default: q = {pick(), pick(), pick()}; break;
    }
    mesh.background.push_back(q);
    if (random() % 5 == 0) mesh.background.push_back(mesh.background[random() % mesh.background.size()]);
  }
  std::shuffle(mesh.background.begin(), mesh.background.end(), random);
  return mesh;
}

}  // namespace pairingtest
