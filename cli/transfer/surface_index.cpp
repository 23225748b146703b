#include "cli/transfer/surface_index.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <thread>
#include <utility>

#include "cli/transfer/space_curve.h"

namespace cli {
namespace {

constexpr std::uint32_t leafSize = 4;
constexpr std::uint64_t noRank = std::numeric_limits<std::uint64_t>::max();

Position centreOf(const Position& a, const Position& b, const Position& c) {
  return {a.x / 3 + b.x / 3 + c.x / 3, a.y / 3 + b.y / 3 + c.y / 3, a.z / 3 + b.z / 3 + c.z / 3};
}

}  // namespace

SurfaceIndex::SurfaceIndex(std::vector<Position> points, SurfacePolygons polygons)
    : points_(std::move(points)), polygons_(std::move(polygons)) {
  triangles_.reserve(polygons_.corners.size() >= 2 * polygons_.size() ? polygons_.corners.size() - 2 * polygons_.size() : 0);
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
  std::vector<std::uint64_t> codes(triangles_.size());
  for (std::size_t k = 0; k < coded.size(); ++k) {
    ordered[k] = triangles_[coded[k].slot];
    codes[k] = coded[k].code;
  }
  triangles_ = std::move(ordered);
  coded = {};
  nodes_.reserve(2 * (triangles_.size() / leafSize + 1));
  nodes_.push_back({});
  build(0, 0, std::uint32_t(triangles_.size()), codes);
}

void SurfaceIndex::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                         const std::vector<std::uint64_t>& codes) {
  if (end - begin <= leafSize) {
    curve::Box box{points_[triangles_[begin].corners[0]], points_[triangles_[begin].corners[0]]};
    std::uint64_t lowest = noRank;
    for (std::uint32_t k = begin; k < end; ++k) {
      for (std::uint32_t corner : triangles_[k].corners) box = curve::grown(box, points_[corner]);
      lowest = std::min(lowest, rankOf(triangles_[k]));
    }
    nodes_[node] = {box.low, box.high, lowest, begin, end, 0};
    return;
  }
  // The halves lie in disjoint cells of the curve.
  const std::uint32_t middle = curve::splitOf(codes, begin, end);
  const auto firstChild = std::uint32_t(nodes_.size());
  nodes_.push_back({});
  nodes_.push_back({});
  build(firstChild, begin, middle, codes);
  build(firstChild + 1, middle, end, codes);
  const Node& a = nodes_[firstChild];
  const Node& b = nodes_[firstChild + 1];
  const curve::Box box = curve::grown(curve::grown(curve::Box{a.low, a.high}, b.low), b.high);
  nodes_[node] = {box.low, box.high, std::min(a.lowest, b.lowest), begin, end, firstChild};
}

void SurfaceIndex::consider(const std::uint32_t (&corners)[3], std::uint64_t rank, const Position& query,
                            Best& best) const {
  const TrianglePoint at = closestOnTriangle(query, points_[corners[0]], points_[corners[1]], points_[corners[2]]);
  const double squared = squaredDistance(query, at.point);
  if (squared < best.squared || (squared == best.squared && rank < best.rank)) best = {squared, rank};
}

void SurfaceIndex::considerPolygon(std::uint32_t polygon, const Position& query, Best& best) const {
  const std::span<const std::uint32_t> corners = polygons_.of(polygon);
  for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan) {
    const std::uint32_t triangle[3] = {corners[0], corners[fan + 1], corners[fan + 2]};
    if (isFinite(points_[triangle[0]]) && isFinite(points_[triangle[1]]) && isFinite(points_[triangle[2]]))
      consider(triangle, (std::uint64_t(polygon) << 32) | fan, query, best);
  }
}

void SurfaceIndex::search(const Position& query, Best& best) const {
  // A subtree is passed over only when none of its triangles can be nearer, or as near and earlier.
  auto worth = [&best](const Node& node, double bound) {
    return bound < best.squared || (bound == best.squared && node.lowest < best.rank);
  };
  std::uint32_t stack[160];  // the tree is at most 63 splits of the curve deep, and halvings of one cell
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const std::uint32_t i = stack[--depth];
    const Node& node = nodes_[i];
    if (!worth(node, curve::boundOf(query, node.low, node.high))) continue;
    if (node.firstChild == 0) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) consider(triangles_[k].corners, rankOf(triangles_[k]), query, best);
      continue;
    }
    const std::uint32_t left = node.firstChild, right = left + 1;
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
  const auto polygon = std::uint32_t(best.rank >> 32), fan = std::uint32_t(best.rank);
  const std::span<const std::uint32_t> corners = polygons_.of(polygon);
  return {polygon, fan,
          closestOnTriangle(query, points_[corners[0]], points_[corners[fan + 1]], points_[corners[fan + 2]]),
          best.squared};
}

SurfaceHit SurfaceIndex::nearest(const Position& query, double withinSquared) const {
  if (triangles_.empty() || !isFinite(query)) return {};
  Best best{withinSquared, noRank};
  search(query, best);
  return hitOf(query, best);
}

SurfaceHit SurfaceIndex::nearestFrom(const Position& query, std::uint32_t likelyPolygon) const {
  if (triangles_.empty() || !isFinite(query)) return {};
  Best best{std::numeric_limits<double>::infinity(), noRank};
  considerPolygon(likelyPolygon, query, best);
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
    Best last{0, noRank};
    for (std::size_t k = begin; k < end; ++k) {
      const Position& query = queries[order[k].slot];
      Best best{withinSquared, noRank};
      // The last answer's polygon is a true candidate: the search still finds any nearer, or as near and earlier.
      if (last.rank != noRank) considerPolygon(std::uint32_t(last.rank >> 32), query, best);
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
  const std::size_t share = (order.size() + workers - 1) / workers;
  std::vector<std::jthread> running;  // joined on every way out
  for (std::size_t w = 1; w < workers; ++w)
    running.emplace_back(run, std::min(order.size(), w * share), std::min(order.size(), (w + 1) * share));
  run(0, std::min(order.size(), share));
  return hits;
}

}  // namespace cli
