#include "geometry/triangle_index.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include "geometry/space_curve.h"

namespace geometry {
namespace {

constexpr std::uint32_t leafSize = 4;
// Fewer triangles than this a thread are built on one.
constexpr std::size_t perThreadAtLeast = 16384;
// The tree's top levels, split before its subtrees are built apart: up to 64 subtrees, none tiny.
constexpr int topDepth = 6;
constexpr std::uint32_t subtreeAtLeast = 4096;

Position centreOf(const Position& a, const Position& b, const Position& c) {
  return {a.x / 3 + b.x / 3 + c.x / 3, a.y / 3 + b.y / 3 + c.y / 3, a.z / 3 + b.z / 3 + c.z / 3};
}

}  // namespace

bool TriangleIndex::finite(const Triangle& t) const {
  return isFinite(points_[t.corners[0]]) && isFinite(points_[t.corners[1]]) && isFinite(points_[t.corners[2]]);
}

TriangleIndex::TriangleIndex(std::vector<Position> points, std::span<const Triangle> triangles, unsigned threads)
    : points_(std::move(points)) {
  const std::size_t workers = std::max<std::size_t>(
      1, std::min<std::size_t>(threads, triangles.size() / perThreadAtLeast));
  // Each step splits its items into one range a worker; what a range finds merges in the ranges' order.
  auto inParallel = [workers](std::size_t count, auto&& work) {
    const std::size_t share = (count + workers - 1) / workers;
    std::vector<std::jthread> running;  // joined on every way out
    for (std::size_t w = 1; w < workers; ++w)
      running.emplace_back([&work, w, share, count] { work(w, std::min(count, w * share), std::min(count, (w + 1) * share)); });
    work(std::size_t(0), std::size_t(0), std::min(count, share));
  };

  std::vector<std::uint32_t> keptBefore(workers + 1, 0);  // per range: the finite triangles of the ranges before
  inParallel(triangles.size(), [&](std::size_t w, std::size_t begin, std::size_t end) {
    std::uint32_t count = 0;
    for (std::size_t k = begin; k < end; ++k) count += finite(triangles[k]) ? 1 : 0;
    keptBefore[w + 1] = count;
  });
  for (std::size_t w = 0; w < workers; ++w) keptBefore[w + 1] += keptBefore[w];
  const std::uint32_t keptCount = keptBefore[workers];
  if (keptCount == 0) return;

  std::vector<Entry> kept(keptCount);
  std::vector<Position> centres(keptCount);
  std::vector<curve::Box> boxes(workers);
  std::vector<std::uint8_t> anyIn(workers, 0);
  inParallel(triangles.size(), [&](std::size_t w, std::size_t begin, std::size_t end) {
    const std::uint32_t first = keptBefore[w];
    std::uint32_t at = first;
    for (std::size_t k = begin; k < end; ++k) {
      if (!finite(triangles[k])) continue;
      const std::uint32_t* c = triangles[k].corners;
      kept[at] = {triangles[k], std::uint32_t(k)};
      centres[at++] = centreOf(points_[c[0]], points_[c[1]], points_[c[2]]);
    }
    if (at == first) return;
    // Grown apart from the other ranges' boxes, which share its cache lines.
    curve::Box own{centres[first], centres[first]};
    for (std::uint32_t k = first + 1; k < at; ++k) own = curve::grown(own, centres[k]);
    boxes[w] = own;
    anyIn[w] = 1;
  });
  std::optional<curve::Box> box;
  for (std::size_t w = 0; w < workers; ++w)
    if (anyIn[w]) box = box ? curve::grown(curve::grown(*box, boxes[w].low), boxes[w].high) : boxes[w];

  std::vector<curve::Coded> coded(keptCount);
  inParallel(keptCount, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) coded[k] = {curve::curveCode(centres[k], *box), std::uint32_t(k)};
  });
  centres = {};
  curve::sortByCode(coded);
  entries_.resize(keptCount);
  std::vector<std::uint64_t> codes(keptCount);
  inParallel(keptCount, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      entries_[k] = kept[coded[k].slot];
      codes[k] = coded[k].code;
    }
  });
  kept = {};
  coded = {};
  buildTree(codes, workers);
}

void TriangleIndex::buildTree(const std::vector<std::uint64_t>& codes, std::size_t workers) {
  // The top levels are split here, the same whatever the threads; the subtrees below are built apart, then
  // laid after them in their order, so the tree is the same however many build it.
  struct Subtree {
    std::uint32_t node, begin, end;
    std::vector<Node> nodes;  // its root first; children numbered within
  };
  std::vector<Subtree> subtrees;
  std::vector<std::uint32_t> joins;  // the top's splits, parents before their children
  nodes_.reserve(2 * (entries_.size() / leafSize + 1));
  nodes_.push_back({});
  auto split = [&](auto&& self, std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth) -> void {
    if (depth == topDepth || end - begin <= subtreeAtLeast) {
      subtrees.push_back({node, begin, end, {}});
      return;
    }
    const std::uint32_t middle = curve::splitOf(codes, begin, end);
    const auto firstChild = std::uint32_t(nodes_.size());
    nodes_.push_back({});
    nodes_.push_back({});
    nodes_[node] = {{}, {}, 0, begin, end, firstChild};
    joins.push_back(node);
    self(self, firstChild, begin, middle, depth + 1);
    self(self, firstChild + 1, middle, end, depth + 1);
  };
  split(split, 0, 0, std::uint32_t(entries_.size()), 0);

  std::atomic<std::size_t> next{0};
  auto buildSome = [&] {
    for (std::size_t s = next++; s < subtrees.size(); s = next++) {
      Subtree& subtree = subtrees[s];
      subtree.nodes.reserve(2 * ((subtree.end - subtree.begin) / leafSize + 1));
      subtree.nodes.push_back({});
      build(subtree.nodes, 0, subtree.begin, subtree.end, codes);
    }
  };
  {
    std::vector<std::jthread> running;  // joined on every way out
    for (std::size_t w = 1; w < std::min(workers, subtrees.size()); ++w) running.emplace_back(buildSome);
    buildSome();
  }
  for (Subtree& subtree : subtrees) {
    // Within a subtree node i > 0 lands at offset + i - 1, its root at its place in the top.
    const auto offset = std::uint32_t(nodes_.size());
    auto placed = [offset](Node node) {
      if (node.firstChild != 0) node.firstChild = offset + node.firstChild - 1;
      return node;
    };
    nodes_[subtree.node] = placed(subtree.nodes[0]);
    for (std::size_t i = 1; i < subtree.nodes.size(); ++i) nodes_.push_back(placed(subtree.nodes[i]));
    subtree.nodes = {};
  }
  for (auto join = joins.rbegin(); join != joins.rend(); ++join) joinChildren(nodes_[*join]);
}

void TriangleIndex::joinChildren(Node& node) const {
  const Node& a = nodes_[node.firstChild];
  const Node& b = nodes_[node.firstChild + 1];
  const curve::Box box = curve::grown(curve::grown(curve::Box{a.low, a.high}, b.low), b.high);
  node.low = box.low;
  node.high = box.high;
  node.lowest = std::min(a.lowest, b.lowest);
}

void TriangleIndex::build(std::vector<Node>& nodes, std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                          const std::vector<std::uint64_t>& codes) const {
  if (end - begin <= leafSize) {
    const Position& corner = points_[entries_[begin].triangle.corners[0]];
    curve::Box box{corner, corner};
    std::uint32_t lowest = noPoint;
    for (std::uint32_t k = begin; k < end; ++k) {
      for (std::uint32_t c : entries_[k].triangle.corners) box = curve::grown(box, points_[c]);
      lowest = std::min(lowest, entries_[k].index);
    }
    nodes[node] = {box.low, box.high, lowest, begin, end, 0};
    return;
  }
  // The halves lie in disjoint cells of the curve.
  const std::uint32_t middle = curve::splitOf(codes, begin, end);
  const auto firstChild = std::uint32_t(nodes.size());
  nodes.push_back({});
  nodes.push_back({});
  build(nodes, firstChild, begin, middle, codes);
  build(nodes, firstChild + 1, middle, end, codes);
  const Node& a = nodes[firstChild];
  const Node& b = nodes[firstChild + 1];
  const curve::Box box = curve::grown(curve::grown(curve::Box{a.low, a.high}, b.low), b.high);
  nodes[node] = {box.low, box.high, std::min(a.lowest, b.lowest), begin, end, firstChild};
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
