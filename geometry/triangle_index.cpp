#include "geometry/triangle_index.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include "geometry/on_threads.h"
#include "geometry/space_curve.h"

namespace geometry {
namespace {

constexpr std::uint32_t leafSize = 4;
// Fewer triangles than this a thread are built on one.
constexpr std::size_t perThreadAtLeast = 16384;
// Fewer queries than this a thread are searched on one: a query costs microseconds, a thread tens of them.
constexpr std::size_t queriesPerThreadAtLeast = 256;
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
    onThreads(workers, [&](std::size_t w) { work(w, std::min(count, w * share), std::min(count, (w + 1) * share)); });
  };
  auto centre = [this](const Triangle& t) {
    return centreOf(points_[t.corners[0]], points_[t.corners[1]], points_[t.corners[2]]);
  };

  // The finite triangles per range and the box around their centres; the
  // centres are worked out again for the codes rather than held.
  std::vector<std::uint32_t> keptBefore(workers + 1, 0);  // per range: the finite triangles of the ranges before
  std::vector<curve::Box> boxes(workers);
  inParallel(triangles.size(), [&](std::size_t w, std::size_t begin, std::size_t end) {
    std::uint32_t count = 0;
    curve::Box own{};  // grown apart from the other ranges' boxes, which share its cache lines
    for (std::size_t k = begin; k < end; ++k) {
      if (!finite(triangles[k])) continue;
      const Position at = centre(triangles[k]);
      own = count == 0 ? curve::Box{at, at} : curve::grown(own, at);
      ++count;
    }
    keptBefore[w + 1] = count;
    boxes[w] = own;
  });
  std::optional<curve::Box> box;
  for (std::size_t w = 0; w < workers; ++w)
    if (keptBefore[w + 1] > 0) box = box ? curve::grown(curve::grown(*box, boxes[w].low), boxes[w].high) : boxes[w];
  for (std::size_t w = 0; w < workers; ++w) keptBefore[w + 1] += keptBefore[w];
  const std::uint32_t keptCount = keptBefore[workers];
  if (keptCount == 0) return;

  std::vector<curve::Coded> coded(keptCount);  // each finite triangle by its index in the list
  inParallel(triangles.size(), [&](std::size_t w, std::size_t begin, std::size_t end) {
    std::uint32_t at = keptBefore[w];
    for (std::size_t k = begin; k < end; ++k)
      if (finite(triangles[k])) coded[at++] = {curve::curveCode(centre(triangles[k]), *box), std::uint32_t(k)};
  });
  curve::sortByCode(coded, unsigned(workers));
  entries_.resize(keptCount);
  std::vector<std::uint64_t> codes(keptCount);
  inParallel(keptCount, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      entries_[k] = {triangles[coded[k].slot], coded[k].slot};
      codes[k] = coded[k].code;
    }
  });
  coded = {};
  buildTree(codes, workers);
}

void TriangleIndex::buildTree(const std::vector<std::uint64_t>& codes, std::size_t workers) {
  // The top levels are split here, the same whatever the threads; the
  // subtrees below are counted, then built apart, each into its own range
  // laid after the top in their order, so the tree is the same however many
  // build it and its array is sized once.
  struct Subtree {
    std::uint32_t node, begin, end;
    std::uint32_t nodes = 0;  // its own, its root included
    std::uint32_t firstBelow = 0;  // where the nodes below its root start
  };
  std::vector<Subtree> subtrees;
  struct Join {
    std::uint32_t node, begin, end, firstChild;
  };
  std::vector<Join> joins;  // the top's splits, parents before their children
  std::uint32_t topNodes = 1;
  auto split = [&](auto&& self, std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth) -> void {
    if (depth == topDepth || end - begin <= subtreeAtLeast) {
      subtrees.push_back({node, begin, end});
      return;
    }
    const std::uint32_t middle = curve::splitOf(codes, begin, end);
    const std::uint32_t firstChild = topNodes;
    topNodes += 2;
    joins.push_back({node, begin, end, firstChild});
    self(self, firstChild, begin, middle, depth + 1);
    self(self, firstChild + 1, middle, end, depth + 1);
  };
  split(split, 0, 0, std::uint32_t(entries_.size()), 0);

  auto eachSubtree = [&](auto&& work) {
    std::atomic<std::size_t> next{0};
    auto some = [&] {
      for (std::size_t s = next++; s < subtrees.size(); s = next++) work(subtrees[s]);
    };
    onThreads(std::max<std::size_t>(1, std::min(workers, subtrees.size())), [&](std::size_t) { some(); });
  };
  eachSubtree([&](Subtree& subtree) { subtree.nodes = countNodes(subtree.begin, subtree.end, codes); });
  std::uint32_t below = topNodes;
  for (Subtree& subtree : subtrees) {
    subtree.firstBelow = below;
    below += subtree.nodes - 1;
  }
  nodes_.resize(below);
  for (const Join& join : joins) nodes_[join.node] = {{}, {}, 0, join.begin, join.end, join.firstChild};
  eachSubtree([&](const Subtree& subtree) {
    std::uint32_t free = subtree.firstBelow;
    build(subtree.node, subtree.begin, subtree.end, codes, free);
  });
  for (auto join = joins.rbegin(); join != joins.rend(); ++join) joinChildren(nodes_[join->node]);
}

std::uint32_t TriangleIndex::countNodes(std::uint32_t begin, std::uint32_t end,
                                        const std::vector<std::uint64_t>& codes) {
  if (end - begin <= leafSize) return 1;
  const std::uint32_t middle = curve::splitOf(codes, begin, end);
  return 1 + countNodes(begin, middle, codes) + countNodes(middle, end, codes);
}

void TriangleIndex::joinChildren(Node& node) const {
  const Node& a = nodes_[node.firstChild];
  const Node& b = nodes_[node.firstChild + 1];
  const curve::Box box = curve::grown(curve::grown(curve::Box{a.low, a.high}, b.low), b.high);
  node.low = box.low;
  node.high = box.high;
  node.lowest = std::min(a.lowest, b.lowest);
}

void TriangleIndex::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                          const std::vector<std::uint64_t>& codes, std::uint32_t& free) {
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
  const std::uint32_t firstChild = free;
  free += 2;
  build(firstChild, begin, middle, codes, free);
  build(firstChild + 1, middle, end, codes, free);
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
  curve::sortByCode(order, threads);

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
  onRanges(order.size(), threads, queriesPerThreadAtLeast,
           [&](std::size_t, std::size_t begin, std::size_t end) { run(begin, end); });
  return hits;
}

}  // namespace geometry
