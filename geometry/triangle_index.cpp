#include "geometry/triangle_index.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "geometry/space_curve.h"

namespace geometry {
namespace {

constexpr std::uint32_t leafSize = 4;

Position centreOf(const Position& a, const Position& b, const Position& c) {
  return {a.x / 3 + b.x / 3 + c.x / 3, a.y / 3 + b.y / 3 + c.y / 3, a.z / 3 + b.z / 3 + c.z / 3};
}

}  // namespace

bool TriangleIndex::finite(const Triangle& t) const {
  return isFinite(points_[t.corners[0]]) && isFinite(points_[t.corners[1]]) && isFinite(points_[t.corners[2]]);
}

TriangleIndex::TriangleIndex(std::vector<Position> points, std::span<const Triangle> triangles)
    : points_(std::move(points)) {
  std::vector<Entry> kept;
  kept.reserve(triangles.size());
  for (std::uint32_t k = 0; k < triangles.size(); ++k)
    if (finite(triangles[k])) kept.push_back({triangles[k], k});
  if (kept.empty()) return;

  std::vector<Position> centres(kept.size());
  const Triangle& first = kept[0].triangle;
  curve::Box box{points_[first.corners[0]], points_[first.corners[0]]};
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::uint32_t* c = kept[k].triangle.corners;
    centres[k] = centreOf(points_[c[0]], points_[c[1]], points_[c[2]]);
    box = curve::grown(box, centres[k]);
  }
  std::vector<curve::Coded> coded(kept.size());
  for (std::uint32_t k = 0; k < kept.size(); ++k) coded[k] = {curve::curveCode(centres[k], box), k};
  centres = {};
  curve::sortByCode(coded);
  entries_.resize(kept.size());
  std::vector<std::uint64_t> codes(kept.size());
  for (std::size_t k = 0; k < coded.size(); ++k) {
    entries_[k] = kept[coded[k].slot];
    codes[k] = coded[k].code;
  }
  kept = {};
  coded = {};
  nodes_.reserve(2 * (entries_.size() / leafSize + 1));
  nodes_.push_back({});
  build(0, 0, std::uint32_t(entries_.size()), codes);
}

void TriangleIndex::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                          const std::vector<std::uint64_t>& codes) {
  if (end - begin <= leafSize) {
    const Position& corner = points_[entries_[begin].triangle.corners[0]];
    curve::Box box{corner, corner};
    std::uint32_t lowest = noPoint;
    for (std::uint32_t k = begin; k < end; ++k) {
      for (std::uint32_t c : entries_[k].triangle.corners) box = curve::grown(box, points_[c]);
      lowest = std::min(lowest, entries_[k].index);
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

void TriangleIndex::consider(const Triangle& t, std::uint32_t index, const Position& query, Best& best) const {
  const TrianglePoint at =
      closestOnTriangle(query, points_[t.corners[0]], points_[t.corners[1]], points_[t.corners[2]]);
  const double squared = squaredDistance(query, at.point);
  if (squared < best.squared || (squared == best.squared && index < best.index)) best = {squared, index, t};
}

void TriangleIndex::search(const Position& query, Best& best, SearchWork* work) const {
  // A subtree is passed over only when none of its triangles can be nearer, or as near and earlier.
  auto worth = [&best](const Node& node, double bound) {
    return bound < best.squared || (bound == best.squared && node.lowest < best.index);
  };
  std::uint32_t stack[160];  // the tree is at most 63 splits of the curve deep, and halvings of one cell
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const std::uint32_t i = stack[--depth];
    const Node& node = nodes_[i];
    // Judged again as it is taken: the best may have come nearer since it was pushed.
    if (!worth(node, curve::boundOf(query, node.low, node.high))) continue;
    if (work != nullptr) ++work->nodes;
    if (node.firstChild == 0) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) consider(entries_[k].triangle, entries_[k].index, query, best);
      if (work != nullptr) work->triangles += node.end - node.begin;
      continue;
    }
    const std::uint32_t left = node.firstChild, right = left + 1;
    const double leftBound = curve::boundOf(query, nodes_[left].low, nodes_[left].high);
    const double rightBound = curve::boundOf(query, nodes_[right].low, nodes_[right].high);
    // The nearer child is taken first: pushed last; a child that cannot beat the best is not pushed.
    const bool leftFirst = leftBound <= rightBound;
    const std::uint32_t later = leftFirst ? right : left, sooner = leftFirst ? left : right;
    if (worth(nodes_[later], leftFirst ? rightBound : leftBound)) stack[depth++] = later;
    if (worth(nodes_[sooner], leftFirst ? leftBound : rightBound)) stack[depth++] = sooner;
  }
}

TriangleHit TriangleIndex::hitOf(const Position& query, const Best& best) const {
  if (best.index == noPoint) return {};
  const std::uint32_t* c = best.triangle.corners;
  return {best.index, closestOnTriangle(query, points_[c[0]], points_[c[1]], points_[c[2]]), best.squared};
}

TriangleHit TriangleIndex::nearest(const Position& query, double withinSquared, SearchWork* work) const {
  if (entries_.empty() || !isFinite(query)) return {};
  Best best{withinSquared, noPoint, {}};
  search(query, best, work);
  return hitOf(query, best);
}

TriangleHit TriangleIndex::nearestFrom(const Position& query, std::span<const Triangle> likely,
                                       std::uint32_t firstLikely) const {
  if (entries_.empty() || !isFinite(query)) return {};
  Best best{std::numeric_limits<double>::infinity(), noPoint, {}};
  for (std::uint32_t k = 0; k < likely.size(); ++k)
    if (finite(likely[k])) consider(likely[k], firstLikely + k, query, best);
  search(query, best);
  return hitOf(query, best);
}

std::vector<TriangleHit> TriangleIndex::nearestOfEach(std::span<const Position> queries, double withinSquared,
                                                      unsigned threads) const {
  std::vector<TriangleHit> hits(queries.size());
  if (entries_.empty()) return hits;
  const curve::Box box{nodes_[0].low, nodes_[0].high};
  std::vector<curve::Coded> order;
  order.reserve(queries.size());
  for (std::uint32_t q = 0; q < queries.size(); ++q)
    if (isFinite(queries[q])) order.push_back({curve::curveCode(queries[q], box), q});
  curve::sortByCode(order);

  auto run = [&](std::size_t begin, std::size_t end) {
    Best last{0, noPoint, {}};
    for (std::size_t k = begin; k < end; ++k) {
      const Position& query = queries[order[k].slot];
      Best best{withinSquared, noPoint, {}};
      // The last answer is a true candidate: the search still finds any nearer, or as near and earlier.
      if (last.index != noPoint) consider(last.triangle, last.index, query, best);
      search(query, best);
      hits[order[k].slot] = hitOf(query, best);
      if (best.index != noPoint) last = best;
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

}  // namespace geometry
