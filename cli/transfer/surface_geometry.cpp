#include "cli/transfer/surface_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cli {
namespace {

// The nearest point of segment ab to p, as the weight of b.
double alongSegment(const Position& p, const Position& a, const Position& b) {
  const Position ab = b - a;
  const double length = dot(ab, ab);
  if (!(length > 0)) return 0;
  return std::clamp(dot(p - a, ab) / length, 0.0, 1.0);
}

TrianglePoint onEdges(const Position& p, const Position& a, const Position& b, const Position& c) {
  const Position corners[3] = {a, b, c};
  TrianglePoint best{a, {1, 0, 0}};
  double bestSquared = squaredDistance(p, a);
  for (int edge = 0; edge < 3; ++edge) {
    const int from = edge, to = (edge + 1) % 3;
    const double t = alongSegment(p, corners[from], corners[to]);
    const Position at = corners[from] + t * (corners[to] - corners[from]);
    const double squared = squaredDistance(p, at);
    if (squared < bestSquared) {
      bestSquared = squared;
      best.point = at;
      best.weights[0] = best.weights[1] = best.weights[2] = 0;
      best.weights[from] = 1 - t;
      best.weights[to] += t;
    }
  }
  return best;
}

}  // namespace

TrianglePoint closestOnTriangle(const Position& p, const Position& a, const Position& b, const Position& c) {
  const Position ab = b - a, ac = c - a, ap = p - a;
  // Without area (or nearly, where the region tests lose their sense) the triangle is its edges.
  const Position normal = cross(ab, ac);
  if (!(dot(normal, normal) > 1e-24 * dot(ab, ab) * dot(ac, ac))) return onEdges(p, a, b, c);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return {a, {1, 0, 0}};

  const Position bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return {b, {0, 1, 0}};

  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    const double span = d1 - d3;
    const double v = span > 0 ? d1 / span : 0;
    return {a + v * ab, {1 - v, v, 0}};
  }

  const Position cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return {c, {0, 0, 1}};

  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const double span = d2 - d6;
    const double w = span > 0 ? d2 / span : 0;
    return {a + w * ac, {1 - w, 0, w}};
  }

  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double span = (d4 - d3) + (d5 - d6);
    const double w = span > 0 ? (d4 - d3) / span : 0;
    return {b + w * (c - b), {0, 1 - w, w}};
  }

  // Inside the face; a triangle without area has none, and its edges answer.
  const double area = va + vb + vc;
  if (!(area > 0) || !std::isfinite(area)) return onEdges(p, a, b, c);
  const double v = vb / area, w = vc / area;
  if (!std::isfinite(v) || !std::isfinite(w)) return onEdges(p, a, b, c);
  return {a + v * ab + w * ac, {1 - v - w, v, w}};
}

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

}  // namespace cli
