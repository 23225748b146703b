#include "geometry/nearest_points.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/space_curve.h"

namespace geometry {
namespace {

constexpr std::uint32_t leafSize = 8;

using curve::boundOf;
using curve::Box;
using curve::Coded;
using curve::curveCode;
using curve::grown;
using curve::sortByCode;

}  // namespace

NearestPoints::NearestPoints(std::span<const Position> points) {
  for (std::uint32_t j = 0; j < points.size(); ++j)
    if (isFinite(points[j])) entries_.push_back({points[j], j});
  if (entries_.empty()) return;
  std::vector<std::uint64_t> codes(entries_.size());
  orderAlongCurve(0, std::uint32_t(entries_.size()), codes);
  nodes_.reserve(entries_.size() / 2 + 1);
  nodes_.push_back({});
  build(0, 0, std::uint32_t(entries_.size()), codes);
}

// Along a Morton curve the points of each cell are a run, so that the tree's
// nodes can be cells, their boxes disjoint. Scan order stays within a cell.
void NearestPoints::orderAlongCurve(std::uint32_t begin, std::uint32_t end, std::vector<std::uint64_t>& codes) {
  Box box{entries_[begin].position, entries_[begin].position};
  for (std::uint32_t k = begin + 1; k < end; ++k) box = grown(box, entries_[k].position);
  std::vector<Coded> coded(end - begin);
  for (std::uint32_t k = begin; k < end; ++k) coded[k - begin] = {curveCode(entries_[k].position, box), k};
  sortByCode(coded);
  std::vector<Entry> ordered(coded.size());
  for (std::size_t k = 0; k < coded.size(); ++k) {
    ordered[k] = entries_[coded[k].slot];
    codes[begin + k] = coded[k].code;
  }
  std::copy(ordered.begin(), ordered.end(), entries_.begin() + begin);
}

void NearestPoints::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                          std::vector<std::uint64_t>& codes) {
  if (end - begin <= leafSize) {
    Box box{entries_[begin].position, entries_[begin].position};
    std::uint32_t lowest = entries_[begin].index;
    for (std::uint32_t k = begin + 1; k < end; ++k) {
      box = grown(box, entries_[k].position);
      lowest = std::min(lowest, entries_[k].index);
    }
    nodes_[node] = {box.low, box.high, begin, end, 0, lowest};
    return;
  }
  if (codes[begin] == codes[end - 1]) {
    // One cell of the curve: points crowded together beside a far one, or at one place.
    const Position first = entries_[begin].position;
    const bool onePlace = std::all_of(entries_.begin() + begin, entries_.begin() + end,
                                      [&first](const Entry& e) { return e.position == first; });
    if (onePlace) {
      // Only the first of them in scan order can ever be nearest; the stable sort put it first.
      nodes_[node] = {first, first, begin, begin + 1, 0, entries_[begin].index};
      return;
    }
    orderAlongCurve(begin, end, codes);  // a finer curve over the cell's own box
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
  const Box box = grown(grown(Box{a.low, a.high}, b.low), b.high);
  nodes_[node] = {box.low, box.high, begin, end, firstChild, std::min(a.lowestIndex, b.lowestIndex)};
}

void NearestPoints::search(const Node& node, const Position& query, Best& best, const Entry*& bestEntry) const {
  if (node.firstChild == 0) {
    for (std::uint32_t k = node.begin; k < node.end; ++k) {
      const Entry& e = entries_[k];
      const double squared = squaredLength(query.x - e.position.x, query.y - e.position.y, query.z - e.position.z);
      if (squared < best.squared || (squared == best.squared && e.index < best.index)) {
        best = {squared, e.index};
        bestEntry = &e;
      }
    }
    return;
  }
  const Node* first = &nodes_[node.firstChild];
  const Node* second = first + 1;
  double firstBound = boundOf(query, first->low, first->high);
  double secondBound = boundOf(query, second->low, second->high);
  if (secondBound < firstBound || (secondBound == firstBound && second->lowestIndex < first->lowestIndex)) {
    std::swap(first, second);
    std::swap(firstBound, secondBound);
  }
  // A subtree is passed over only when none of its points can be nearer, or as near and earlier.
  auto worthVisiting = [&best](const Node& child, double bound) {
    return bound < best.squared || (bound == best.squared && child.lowestIndex < best.index);
  };
  if (worthVisiting(*first, firstBound)) search(*first, query, best, bestEntry);
  if (worthVisiting(*second, secondBound)) search(*second, query, best, bestEntry);
}

Nearest NearestPoints::nearest(const Position& query) const {
  if (nodes_.empty() || !isFinite(query)) return {};
  Best best = {std::numeric_limits<double>::infinity(), noPoint};
  const Entry* entry = nullptr;
  search(nodes_[0], query, best, entry);
  return {best.index, std::sqrt(best.squared)};
}

std::vector<Nearest> NearestPoints::nearestOfEach(std::span<const Position> queries) const {
  std::vector<Nearest> answers(queries.size());
  if (nodes_.empty()) return answers;
  const Box box{nodes_[0].low, nodes_[0].high};
  std::vector<Coded> order;
  order.reserve(queries.size());
  for (std::uint32_t q = 0; q < queries.size(); ++q)
    if (isFinite(queries[q])) order.push_back({curveCode(queries[q], box), q});
  sortByCode(order);
  const Entry* last = nullptr;
  for (const Coded& item : order) {
    const Position& query = queries[item.slot];
    Best best = {std::numeric_limits<double>::infinity(), noPoint};
    // A true candidate: the search still finds any point nearer, or as near and earlier.
    if (last != nullptr)
      best = {squaredLength(query.x - last->position.x, query.y - last->position.y, query.z - last->position.z),
              last->index};
    search(nodes_[0], query, best, last);
    answers[item.slot] = {best.index, std::sqrt(best.squared)};
  }
  return answers;
}

}  // namespace geometry
