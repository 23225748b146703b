#include "cli/nearest_points.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace cli {
namespace {

constexpr std::uint32_t leafSize = 8;
constexpr int bitsPerAxis = 21;

bool isFinite(const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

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

// A coordinate's place on a grid of 2^21 steps over halfExtent * 2 from low,
// the same steps on every axis. Halved, so that the extent of any two finite
// doubles is finite too.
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

struct Coded {
  std::uint64_t code;
  std::uint32_t point;
};

// Sorted by code, 11 bits at a time; the order only shapes the tree.
void sortByCode(std::vector<Coded>& items) {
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
  Position low{}, high{};
  bool any = false;
  for (const Position& p : points) {
    if (!isFinite(p)) continue;
    low = any ? Position{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)} : p;
    high = any ? Position{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)} : p;
    any = true;
  }
  if (!any) return;

  // Along a Morton curve on cubic cells, the points of a cell are a run: the
  // tree's nodes are the cells that hold points, their boxes disjoint.
  const double halfExtent = std::max({high.x / 2 - low.x / 2, high.y / 2 - low.y / 2, high.z / 2 - low.z / 2});
  std::vector<Coded> coded;
  coded.reserve(points.size());
  for (std::uint32_t j = 0; j < points.size(); ++j) {
    const Position& p = points[j];
    if (!isFinite(p)) continue;
    coded.push_back({spread(quantized(p.x, low.x, halfExtent)) << 2 | spread(quantized(p.y, low.y, halfExtent)) << 1 |
                         spread(quantized(p.z, low.z, halfExtent)),
                     j});
  }
  sortByCode(coded);
  entries_.resize(coded.size());
  std::vector<std::uint64_t> codes(coded.size());
  for (std::size_t k = 0; k < coded.size(); ++k) {
    entries_[k] = {points[coded[k].point], coded[k].point};
    codes[k] = coded[k].code;
  }

  nodes_.reserve(entries_.size() / 2 + 1);
  nodes_.push_back({});
  build(0, 0, std::uint32_t(entries_.size()), codes);
}

void NearestPoints::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                          const std::vector<std::uint64_t>& codes) {
  if (end - begin <= leafSize) {
    Position low = entries_[begin].position, high = low;
    std::uint32_t lowest = entries_[begin].index;
    for (std::uint32_t k = begin; k < end; ++k) {
      const Position& p = entries_[k].position;
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      lowest = std::min(lowest, entries_[k].index);
    }
    nodes_[node] = {low, high, begin, end, 0, lowest};
  } else {
    const auto firstChild = std::uint32_t(nodes_.size());
    nodes_.push_back({});
    nodes_.push_back({});
    // Split where the highest differing bit of the codes turns, so that the
    // halves lie in disjoint cells; points of one code split in the middle.
    std::uint32_t middle = begin + (end - begin) / 2;
    const std::uint64_t differing = codes[begin] ^ codes[end - 1];
    if (differing != 0) {
      const std::uint64_t bit = std::uint64_t(1) << (63 - std::countl_zero(differing));
      middle = std::uint32_t(std::partition_point(codes.begin() + begin, codes.begin() + end,
                                                  [bit](std::uint64_t code) { return (code & bit) == 0; }) -
                             codes.begin());
    }
    build(firstChild, begin, middle, codes);
    build(firstChild + 1, middle, end, codes);
    const Node& a = nodes_[firstChild];
    const Node& b = nodes_[firstChild + 1];
    nodes_[node] = {{std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y), std::min(a.low.z, b.low.z)},
                    {std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y), std::max(a.high.z, b.high.z)},
                    begin,
                    end,
                    firstChild,
                    std::min(a.lowestIndex, b.lowestIndex)};
  }
  Node& made = nodes_[node];
  if (made.low == made.high && made.end - made.begin > 1) {
    // Points all at one place: only the first of them can ever be nearest.
    std::uint32_t lowest = made.begin;
    while (entries_[lowest].index != made.lowestIndex) ++lowest;
    std::swap(entries_[made.begin], entries_[lowest]);
    made.end = made.begin + 1;
    made.firstChild = 0;
  }
}

void NearestPoints::search(const Node& node, const Position& query, Best& best) const {
  if (node.firstChild == 0) {
    for (std::uint32_t k = node.begin; k < node.end; ++k) {
      const Entry& e = entries_[k];
      const double squared = squaredLength(query.x - e.position.x, query.y - e.position.y, query.z - e.position.z);
      if (squared < best.squared || (squared == best.squared && e.index < best.index)) best = {squared, e.index};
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
  if (worthVisiting(*first, firstBound)) search(*first, query, best);
  if (worthVisiting(*second, secondBound)) search(*second, query, best);
}

Nearest NearestPoints::nearest(const Position& query) const {
  if (nodes_.empty() || !isFinite(query)) return {};
  Best best = {std::numeric_limits<double>::infinity(), noPoint};
  search(nodes_[0], query, best);
  return {best.index, std::sqrt(best.squared)};
}

}  // namespace cli
