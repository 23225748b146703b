#include "inpaint/mesh_parts.h"

#include <algorithm>
#include <numeric>

namespace inpaint {

EdgeNeighbours::EdgeNeighbours(std::size_t pointCount, std::span<const Triangle> triangles) {
  auto valid = [pointCount](const Triangle& t) {
    return t[0] < pointCount && t[1] < pointCount && t[2] < pointCount;
  };
  // Both directions of each triangle edge, counted, placed, then each point's list sorted and made unique.
  std::vector<std::uint32_t> counts(pointCount + 1, 0);
  for (const Triangle& t : triangles)
    if (valid(t))
      for (int k = 0; k < 3; ++k)
        if (t[k] != t[(k + 1) % 3]) ++counts[t[k]], ++counts[t[(k + 1) % 3]];
  starts_.assign(pointCount + 1, 0);
  for (std::size_t p = 0; p < pointCount; ++p) starts_[p + 1] = starts_[p] + counts[p];
  std::vector<std::uint32_t> at(starts_.begin(), starts_.end() - 1);
  std::vector<std::uint32_t> all(starts_.back());
  for (const Triangle& t : triangles)
    if (valid(t))
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t a = t[k], b = t[(k + 1) % 3];
        if (a == b) continue;
        all[at[a]++] = b;
        all[at[b]++] = a;
      }
  neighbours_.reserve(all.size());
  std::vector<std::uint32_t> compact(pointCount + 1, 0);
  for (std::size_t p = 0; p < pointCount; ++p) {
    const auto first = all.begin() + starts_[p], last = all.begin() + starts_[p + 1];
    std::sort(first, last);
    const auto end = std::unique(first, last);
    neighbours_.insert(neighbours_.end(), first, end);
    compact[p + 1] = std::uint32_t(neighbours_.size());
  }
  starts_ = std::move(compact);
  neighbours_.shrink_to_fit();
}

std::vector<std::uint32_t> partsOf(const EdgeNeighbours& neighbours, std::uint32_t& partCount) {
  constexpr std::uint32_t none = ~std::uint32_t(0);
  std::vector<std::uint32_t> part(neighbours.pointCount(), none);
  std::vector<std::uint32_t> stack;
  partCount = 0;
  for (std::uint32_t first = 0; first < part.size(); ++first) {
    if (part[first] != none) continue;
    part[first] = partCount;
    stack.push_back(first);
    while (!stack.empty()) {
      const std::uint32_t p = stack.back();
      stack.pop_back();
      for (std::uint32_t q : neighbours.of(p))
        if (part[q] == none) {
          part[q] = partCount;
          stack.push_back(q);
        }
    }
    ++partCount;
  }
  return part;
}

void smoothAlongEdges(const EdgeNeighbours& neighbours, std::span<const std::uint8_t> moving, int steps, double factor,
                      std::span<double> values) {
  std::vector<std::uint32_t> moved;
  for (std::uint32_t p = 0; p < moving.size() && p < values.size(); ++p)
    if (moving[p] && !neighbours.of(p).empty()) moved.push_back(p);
  std::vector<double> next(moved.size());
  for (int step = 0; step < steps; ++step) {
    for (std::size_t k = 0; k < moved.size(); ++k) {
      const std::span<const std::uint32_t> around = neighbours.of(moved[k]);
      double sum = 0;
      for (std::uint32_t q : around) sum += values[q];
      next[k] = (1 - factor) * values[moved[k]] + factor * (sum / double(around.size()));
    }
    for (std::size_t k = 0; k < moved.size(); ++k) values[moved[k]] = next[k];
  }
}

}  // namespace inpaint
