#include "cli/transfer/nearest_points.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace cli {
namespace {

constexpr std::uint32_t leafSize = 8;
constexpr int bitsPerAxis = 21;

// How far the query lies outside [low, high] on one axis.
inline double gapTo(double query, double low, double high) {
  if (query < low) return low - query;
  if (query > high) return query - high;
  return 0;
}

// Never more than the squared distance to any point in the box, as both go through squaredLength.
inline double boundOf(const Position& query, const Position& low, const Position& high) {
  return squaredLength(gapTo(query.x, low.x, high.x), gapTo(query.y, low.y, high.y), gapTo(query.z, low.z, high.z));
}

struct Box {
  Position low, high;
};

Box grown(const Box& box, const Position& p) {
  return {{std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)},
          {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)}};
}

// A coordinate's place on a grid of 2^21 steps over twice halfExtent from
// low, the same steps on every axis. Halved, so that the extent of any two
// finite doubles is finite too.
std::uint64_t quantized(double value, double low, double halfExtent) {
  if (!(halfExtent > 0)) return 0;
  const double place = (value / 2 - low / 2) / halfExtent * double(1u << bitsPerAxis);
  return std::uint64_t(std::clamp(place, 0.0, double((1u << bitsPerAxis) - 1)));
}

// The bits of v spread to every third place.
std::uint64_t spread(std::uint64_t v) {
  v &= 0x1fffff;
  v = (v | v << 32) & 0x1f00000000ffffu;
  v = (v | v << 16) & 0x1f0000ff0000ffu;
  v = (v | v << 8) & 0x100f00f00f00f00fu;
  v = (v | v << 4) & 0x10c30c30c30c30c3u;
  v = (v | v << 2) & 0x1249249249249249u;
  return v;
}

// A point's place along a Morton curve on cubic cells over box.
std::uint64_t curveCode(const Position& p, const Box& box) {
  const double halfExtent = std::max({box.high.x / 2 - box.low.x / 2, box.high.y / 2 - box.low.y / 2,
                                      box.high.z / 2 - box.low.z / 2});
  return spread(quantized(p.x, box.low.x, halfExtent)) << 2 | spread(quantized(p.y, box.low.y, halfExtent)) << 1 |
         spread(quantized(p.z, box.low.z, halfExtent));
}

struct Coded {
  std::uint64_t code;
  std::uint32_t slot;
};

// Stable; many items 11 bits at a time.
void sortByCode(std::vector<Coded>& items) {
  if (items.size() < 4096) {
    std::stable_sort(items.begin(), items.end(), [](const Coded& a, const Coded& b) { return a.code < b.code; });
    return;
  }
  constexpr int digitBits = 11, digits = (3 * bitsPerAxis + digitBits - 1) / digitBits;
  constexpr std::uint64_t digitMask = (1u << digitBits) - 1;
  std::vector<Coded> space(items.size());
  for (int digit = 0; digit < digits; ++digit) {
    const int shift = digit * digitBits;
    std::array<std::size_t, digitMask + 2> starts{};
    for (const Coded& item : items) ++starts[((item.code >> shift) & digitMask) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (const Coded& item : items) space[starts[(item.code >> shift) & digitMask]++] = item;
    items.swap(space);
  }
}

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
  std::uint32_t middle = begin + (end - begin) / 2;
  if (const std::uint64_t differing = codes[begin] ^ codes[end - 1]; differing != 0) {
    // Split where the highest differing bit of the codes turns: the halves lie in disjoint cells.
    const std::uint64_t bit = std::uint64_t(1) << (63 - std::countl_zero(differing));
    middle = std::uint32_t(std::partition_point(codes.begin() + begin, codes.begin() + end,
                                                [bit](std::uint64_t code) { return (code & bit) == 0; }) -
                           codes.begin());
  }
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

}  // namespace cli
