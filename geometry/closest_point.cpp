/*
 * Computes the nearest point of a triangle by testing the corner and edge regions in turn, each
 * test reusing dot products from the earlier ones. Whatever passes them all lies over the face and
 * is weighted by sub-areas. Triangles too thin for those tests go to a plain search of the three
 * segments instead.
 */
#include "geometry/closest_point.h"

#include <algorithm>
#include <cmath>

namespace geometry {
namespace {

// The nearest point of segment ab to p, as the weight of b.
double alongSegment(const Position& p, const Position& a, const Position& b) {
  const Position ab = b - a;
  const double length = dot(ab, ab);
  // Written as a negation so that a length that is not a number also yields weight 0, as a
  // repeated corner does.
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
    // Strictly less, so a tie keeps the earlier edge and a distance that is not a number never
    // replaces corner a.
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
  // Relative to the edge lengths, so scale does not matter: the sine of the angle at a must exceed
  // about 1e-12.
  if (!(dot(normal, normal) > 1e-24 * dot(ab, ab) * dot(ac, ac))) return onEdges(p, a, b, c);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return {a, {1, 0, 0}};

  const Position bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return {b, {0, 1, 0}};

  // Has the sign of c's weight; not positive means p is level with ab or beyond it. With a
  // (0,0,0), b (1,0,0), c (0,1,0) and p (0.5,-1,0), vc is -1 and v is 0.5, giving (0.5,0,0).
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
    // The two terms measure p along bc from b and back from c, so they add up to bc's squared
    // length.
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

}  // namespace geometry
