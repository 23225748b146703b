#include "geometry/nearest_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "geometry/space_curve.h"

namespace geometry {
namespace {

constexpr std::uint32_t leafSize = 8;
constexpr std::size_t conesAfter = 64;  // nodes opened by one search before its cones are asked

using curve::boundOf;
using curve::Box;
using curve::Coded;
using curve::curveCode;
using curve::grown;
using curve::sortByCode;

// |u x axis|: the sine of the angle between a unit axis and u, times u's length; accurate where the
// angle is small, where one from the cosine is not.
double sineBetween(const Position& u, const Position& axis) {
  return std::sqrt(squaredLength(u.y * axis.z - u.z * axis.y, u.z * axis.x - u.x * axis.z, u.x * axis.y - u.y * axis.x));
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
  buildCones();
}

// Children come after their parent: built from the last node back, each from its children or its points.
void NearestPoints::buildCones() {
  const Node& root = nodes_[0];
  centre_ = {root.low.x / 2 + root.high.x / 2, root.low.y / 2 + root.high.y / 2, root.low.z / 2 + root.high.z / 2};
  cones_.assign(nodes_.size(), {});
  auto widened = [](Cone cone) {
    // Rounding must not narrow it: a bound past a true distance would lose the nearest point.
    cone.cosAngle -= 1e-9;
    cone.sinAngle = std::sqrt(std::max(0.0, 1 - cone.cosAngle * cone.cosAngle));
    if (cone.cosAngle <= -1) cone.axis = {0, 0, 0};
    return cone;
  };
  for (std::size_t n = nodes_.size(); n-- > 0;) {
    const Node& node = nodes_[n];
    Cone cone{{0, 0, 0}, -1, 0, std::numeric_limits<double>::infinity(), 0};
    Position sum{0, 0, 0};
    auto direction = [&](const Position& p, double& length) {
      const Position d{p.x - centre_.x, p.y - centre_.y, p.z - centre_.z};
      length = std::sqrt(squaredLength(d.x, d.y, d.z));
      return length > 0 ? Position{d.x / length, d.y / length, d.z / length} : Position{0, 0, 0};
    };
    bool anyDirection = false;
    if (node.firstChild == 0) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) {
        double length = 0;
        const Position u = direction(entries_[k].position, length);
        anyDirection = anyDirection || length == 0;
        sum = {sum.x + u.x, sum.y + u.y, sum.z + u.z};
        cone.nearest = std::min(cone.nearest, length);
        cone.farthest = std::max(cone.farthest, length);
      }
    } else {
      for (std::uint32_t c : {node.firstChild, node.firstChild + 1}) {
        const Cone& child = cones_[c];
        anyDirection = anyDirection || (child.axis.x == 0 && child.axis.y == 0 && child.axis.z == 0);
        sum = {sum.x + child.axis.x, sum.y + child.axis.y, sum.z + child.axis.z};
        cone.nearest = std::min(cone.nearest, child.nearest);
        cone.farthest = std::max(cone.farthest, child.farthest);
      }
    }
    const double length = std::sqrt(squaredLength(sum.x, sum.y, sum.z));
    if (!anyDirection && length > 1e-6) {
      cone.axis = {sum.x / length, sum.y / length, sum.z / length};
      cone.cosAngle = 1;
      auto within = [&](const Position& u, double cosWidth, double sinWidth) {
        // The angle from the axis to u, and past it by a width: cos(angle + width).
        const double cosTo = std::clamp(u.x * cone.axis.x + u.y * cone.axis.y + u.z * cone.axis.z, -1.0, 1.0);
        const double sinTo = std::min(1.0, sineBetween(u, cone.axis));
        cone.cosAngle = std::min(cone.cosAngle, cosTo * cosWidth - sinTo * sinWidth);
      };
      if (node.firstChild == 0) {
        for (std::uint32_t k = node.begin; k < node.end; ++k) {
          double ignored = 0;
          within(direction(entries_[k].position, ignored), 1, 0);
        }
      } else {
        for (std::uint32_t c : {node.firstChild, node.firstChild + 1}) {
          const Cone& child = cones_[c];
          // A child wider than a half turn from the axis makes this one any direction.
          if (child.cosAngle <= 0) cone.cosAngle = -1;
          else within(child.axis, child.cosAngle, child.sinAngle);
        }
      }
      if (cone.cosAngle <= 0) cone.cosAngle = -1;  // the bound below holds for angles under a half turn
    }
    cones_[n] = widened(cone);
  }
}

double NearestPoints::coneBoundOf(std::uint32_t node, const Position& query) const {
  const Cone& cone = cones_[node];
  const Position d{query.x - centre_.x, query.y - centre_.y, query.z - centre_.z};
  const double distance = std::sqrt(squaredLength(d.x, d.y, d.z));
  // The smallest angle between the query's direction and a point's: cos of it.
  double cosNearest = 1;
  if (cone.cosAngle > -1 && distance > 0) {
    const double cosTo =
        std::clamp((d.x * cone.axis.x + d.y * cone.axis.y + d.z * cone.axis.z) / distance, -1.0, 1.0);
    if (cosTo < cone.cosAngle) {
      const double sinTo = std::min(1.0, sineBetween(d, cone.axis) / distance);
      cosNearest = cosTo * cone.cosAngle + sinTo * cone.sinAngle;  // cos(to - angle)
    }
  }
  // |q - p|^2 = d^2 + r^2 - 2 d r cos(angle), least over the angles at the nearest and over r in range.
  const double r = std::clamp(distance * cosNearest, cone.nearest, cone.farthest);
  const double squared = distance * distance + r * r - 2 * distance * r * cosNearest;
  // Less what rounding may have put in: a bound past a true distance would lose the nearest point.
  const double scale = distance + cone.farthest;
  return std::max(0.0, squared * (1 - 1e-9) - 1e-10 * scale * scale);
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

void NearestPoints::search(const Node& node, const Position& query, Best& best, const Entry*& bestEntry,
                           std::size_t& opened) const {
  ++opened;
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
  // A subtree is passed over only when none of its points can be nearer, or as near and earlier. A search
  // that has opened many boxes is among points about as far as each other (inside a sphere): there the
  // cones judge too.
  auto worthVisiting = [&](const Node& child, double bound) {
    auto worth = [&](double b) { return b < best.squared || (b == best.squared && child.lowestIndex < best.index); };
    return worth(bound) && (opened < conesAfter || worth(coneBoundOf(std::uint32_t(&child - nodes_.data()), query)));
  };
  if (worthVisiting(*first, firstBound)) search(*first, query, best, bestEntry, opened);
  if (worthVisiting(*second, secondBound)) search(*second, query, best, bestEntry, opened);
}

Nearest NearestPoints::nearest(const Position& query) const {
  if (nodes_.empty() || !isFinite(query)) return {};
  Best best = {std::numeric_limits<double>::infinity(), noPoint};
  const Entry* entry = nullptr;
  std::size_t opened = 0;
  search(nodes_[0], query, best, entry, opened);
  return {best.index, std::sqrt(best.squared)};
}

std::vector<Nearest> NearestPoints::nearestOfEach(std::span<const Position> queries, std::size_t* openedInAll) const {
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
    std::size_t opened = 0;
    search(nodes_[0], query, best, last, opened);
    answers[item.slot] = {best.index, std::sqrt(best.squared)};
    if (openedInAll != nullptr) *openedInAll += opened;
  }
  return answers;
}

}  // namespace geometry
