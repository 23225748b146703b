#include "cli/transfer/surface_index.h"

#include <algorithm>
#include <bit>
#include <thread>

#include "cli/transfer/space_curve.h"

namespace cli {
namespace {

constexpr std::uint32_t leafSize = 8;
constexpr std::uint64_t noRank = std::numeric_limits<std::uint64_t>::max();

Position centreOf(const Position& a, const Position& b, const Position& c) {
  return {a.x / 3 + b.x / 3 + c.x / 3, a.y / 3 + b.y / 3 + c.y / 3, a.z / 3 + b.z / 3 + c.z / 3};
}

}  // namespace

SurfaceIndex::SurfaceIndex(std::span<const Position> points, SurfacePolygons polygons)
    : points_(points.begin(), points.end()), polygons_(std::move(polygons)) {
  for (std::uint32_t q = 0; q < polygons_.size(); ++q) {
    const std::span<const std::uint32_t> corners = polygons_.of(q);
    for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan) {
      const Triangle t{{corners[0], corners[fan + 1], corners[fan + 2]}, q, fan};
      if (isFinite(points_[t.corners[0]]) && isFinite(points_[t.corners[1]]) && isFinite(points_[t.corners[2]]))
        triangles_.push_back(t);
    }
  }
  if (triangles_.empty()) return;

  std::vector<Position> centres(triangles_.size());
  curve::Box box{points_[triangles_[0].corners[0]], points_[triangles_[0].corners[0]]};
  for (std::size_t k = 0; k < triangles_.size(); ++k) {
    const Triangle& t = triangles_[k];
    centres[k] = centreOf(points_[t.corners[0]], points_[t.corners[1]], points_[t.corners[2]]);
    box = curve::grown(box, centres[k]);
  }
  std::vector<curve::Coded> coded(triangles_.size());
  for (std::uint32_t k = 0; k < triangles_.size(); ++k) coded[k] = {curve::curveCode(centres[k], box), k};
  centres = {};
  curve::sortByCode(coded);
  std::vector<Triangle> ordered(triangles_.size());
  for (std::size_t k = 0; k < coded.size(); ++k) ordered[k] = triangles_[coded[k].slot];
  triangles_ = std::move(ordered);

  const std::size_t leaves = (triangles_.size() + leafSize - 1) / leafSize;
  const std::size_t leafLevel = std::bit_ceil(leaves);
  firstLeaf_ = std::uint32_t(leafLevel - 1);
  const Position nowhere{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
  nodes_.assign(2 * leafLevel - 1, Node{nowhere, -1.0 * nowhere, noRank});
  for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
    Node& node = nodes_[firstLeaf_ + leaf];
    const std::size_t end = std::min(triangles_.size(), (leaf + 1) * leafSize);
    for (std::size_t k = leaf * leafSize; k < end; ++k) {
      const Triangle& t = triangles_[k];
      curve::Box grown{node.low, node.high};
      for (std::uint32_t corner : t.corners) grown = curve::grown(grown, points_[corner]);
      node.low = grown.low;
      node.high = grown.high;
      node.lowest = std::min(node.lowest, rankOf(t));
    }
  }
  for (std::size_t i = firstLeaf_; i-- > 0;) {
    const Node& a = nodes_[2 * i + 1];
    const Node& b = nodes_[2 * i + 2];
    const curve::Box box2 = curve::grown(curve::grown(curve::Box{a.low, a.high}, b.low), b.high);
    nodes_[i] = {box2.low, box2.high, std::min(a.lowest, b.lowest)};
  }
}

void SurfaceIndex::consider(std::uint32_t triangle, const Position& query, Best& best) const {
  const Triangle& t = triangles_[triangle];
  const TrianglePoint at =
      closestOnTriangle(query, points_[t.corners[0]], points_[t.corners[1]], points_[t.corners[2]]);
  const double squared = squaredDistance(query, at.point);
  const std::uint64_t rank = rankOf(t);
  if (squared < best.squared || (squared == best.squared && rank < best.rank)) best = {squared, rank, triangle};
}

void SurfaceIndex::search(const Position& query, Best& best) const {
  // A subtree is passed over only when none of its triangles can be nearer, or as near and earlier.
  auto worth = [&best](const Node& node, double bound) {
    return bound < best.squared || (bound == best.squared && node.lowest < best.rank);
  };
  std::uint32_t stack[64];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const std::uint32_t i = stack[--depth];
    const Node& node = nodes_[i];
    if (!worth(node, curve::boundOf(query, node.low, node.high))) continue;
    if (i >= firstLeaf_) {
      const std::size_t begin = std::size_t(i - firstLeaf_) * leafSize;
      const std::size_t end = std::min(triangles_.size(), begin + leafSize);
      for (std::size_t k = begin; k < end; ++k) consider(std::uint32_t(k), query, best);
      continue;
    }
    const std::uint32_t left = 2 * i + 1, right = left + 1;
    const double leftBound = curve::boundOf(query, nodes_[left].low, nodes_[left].high);
    const double rightBound = curve::boundOf(query, nodes_[right].low, nodes_[right].high);
    // The nearer child is taken first: pushed last.
    if (leftBound <= rightBound) {
      stack[depth++] = right;
      stack[depth++] = left;
    } else {
      stack[depth++] = left;
      stack[depth++] = right;
    }
  }
}

SurfaceHit SurfaceIndex::hitOf(const Position& query, const Best& best) const {
  if (best.rank == noRank) return {};
  const Triangle& t = triangles_[best.triangle];
  return {t.polygon, t.fan,
          closestOnTriangle(query, points_[t.corners[0]], points_[t.corners[1]], points_[t.corners[2]]),
          best.squared};
}

SurfaceHit SurfaceIndex::nearest(const Position& query, double withinSquared) const {
  if (triangles_.empty() || !isFinite(query)) return {};
  Best best{withinSquared, noRank, 0};
  search(query, best);
  return hitOf(query, best);
}

SurfaceHit SurfaceIndex::nearestOn(std::uint32_t polygon, const Position& query) const {
  const std::span<const std::uint32_t> corners = polygons_.of(polygon);
  SurfaceHit hit;
  for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan) {
    const TrianglePoint at =
        closestOnTriangle(query, points_[corners[0]], points_[corners[fan + 1]], points_[corners[fan + 2]]);
    const double squared = squaredDistance(query, at.point);
    if (squared < hit.squared) hit = {polygon, fan, at, squared};
  }
  return hit;
}

std::vector<SurfaceHit> SurfaceIndex::nearestOfEach(std::span<const Position> queries, double withinSquared,
                                                    unsigned threads) const {
  std::vector<SurfaceHit> hits(queries.size());
  if (triangles_.empty()) return hits;
  const curve::Box box{nodes_[0].low, nodes_[0].high};
  std::vector<curve::Coded> order;
  order.reserve(queries.size());
  for (std::uint32_t q = 0; q < queries.size(); ++q)
    if (isFinite(queries[q])) order.push_back({curve::curveCode(queries[q], box), q});
  curve::sortByCode(order);

  auto run = [&](std::size_t begin, std::size_t end) {
    Best last{0, noRank, 0};
    for (std::size_t k = begin; k < end; ++k) {
      const Position& query = queries[order[k].slot];
      Best best{withinSquared, noRank, 0};
      if (last.rank != noRank) {
        // The last answer is a true candidate: the search still finds any nearer, or as near and earlier.
        consider(last.triangle, query, best);
        if (!(best.squared <= withinSquared)) best = {withinSquared, noRank, 0};
      }
      search(query, best);
      hits[order[k].slot] = hitOf(query, best);
      if (best.rank != noRank) last = best;
    }
  };
  constexpr std::size_t perThreadAtLeast = 16384;
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(threads, order.size() / perThreadAtLeast));
  if (workers == 1) {
    run(0, order.size());
    return hits;
  }
  std::vector<std::thread> running;
  const std::size_t share = (order.size() + workers - 1) / workers;
  for (std::size_t w = 1; w < workers; ++w)
    running.emplace_back(run, std::min(order.size(), w * share), std::min(order.size(), (w + 1) * share));
  run(0, std::min(order.size(), share));
  for (std::thread& thread : running) thread.join();
  return hits;
}

}  // namespace cli
