#include "geometry/interpolation_weights.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace geometry {

bool meanValueWeights(std::span<const Position> corners, const Position& at, std::span<double> weights) {
  const std::size_t n = corners.size();
  if (n == 0 || weights.size() < n) return false;
  std::fill(weights.begin(), weights.begin() + std::ptrdiff_t(n), 0.0);
  double extent = 0;
  for (std::size_t i = 0; i < n; ++i) extent = std::max(extent, squaredDistance(corners[i], corners[(i + 1) % n]));
  extent = std::sqrt(extent);
  if (!(extent > 0) || !std::isfinite(extent)) return false;

  // Where a formula below would divide by (nearly) nothing: at a corner, and on an edge.
  constexpr double atCorner = 1e-12, onEdge = 1e-12;
  // Most polygons have a few corners: their scratch lives on the stack.
  constexpr std::size_t onStack = 16;
  Position toCornerStack[onStack];
  double lengthStack[onStack], tangentStack[onStack];
  std::vector<Position> toCornerHeap;
  std::vector<double> lengthHeap, tangentHeap;
  if (n > onStack) {
    toCornerHeap.resize(n);
    lengthHeap.resize(n);
    tangentHeap.resize(n);
  }
  const std::span<Position> toCorner = n > onStack ? std::span<Position>(toCornerHeap) : std::span<Position>(toCornerStack, n);
  const std::span<double> lengths = n > onStack ? std::span<double>(lengthHeap) : std::span<double>(lengthStack, n);
  const std::span<double> halfTangents = n > onStack ? std::span<double>(tangentHeap) : std::span<double>(tangentStack, n);
  for (std::size_t i = 0; i < n; ++i) {
    toCorner[i] = corners[i] - at;
    lengths[i] = std::sqrt(dot(toCorner[i], toCorner[i]));
    if (lengths[i] <= atCorner * extent) {
      weights[i] = 1;
      return true;
    }
  }
  // tan(a/2) of the angle a at the point between corner i and the next,
  // as |s x t| / (|s||t| + s.t), which stays exact as a nears 0.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    const double lengthProduct = lengths[i] * lengths[next];
    const Position normal = cross(toCorner[i], toCorner[next]);
    const double sine = std::sqrt(dot(normal, normal));
    const double cosine = dot(toCorner[i], toCorner[next]);
    const double denominator = lengthProduct + cosine;
    if (denominator <= onEdge * lengthProduct) {
      // The angle is a straight one: the point lies on this edge, between its corners.
      const double total = lengths[i] + lengths[next];
      weights[i] = lengths[next] / total;
      weights[next] = lengths[i] / total;
      return true;
    }
    halfTangents[i] = sine / denominator;
  }
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t previous = (i + n - 1) % n;
    weights[i] = (halfTangents[previous] + halfTangents[i]) / lengths[i];
    sum += weights[i];
  }
  if (!(sum > 0) || !std::isfinite(sum)) return false;
  for (std::size_t i = 0; i < n; ++i) weights[i] /= sum;
  return true;
}

}  // namespace geometry
