#include "geometry/space_curve.h"

#include <array>
#include <bit>

namespace geometry::curve {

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

std::uint32_t splitOf(const std::vector<std::uint64_t>& codes, std::uint32_t begin, std::uint32_t end) {
  const std::uint64_t differing = codes[begin] ^ codes[end - 1];
  if (differing == 0) return begin + (end - begin) / 2;
  const std::uint64_t bit = std::uint64_t(1) << (63 - std::countl_zero(differing));
  return std::uint32_t(std::partition_point(codes.begin() + begin, codes.begin() + end,
                                            [bit](std::uint64_t code) { return (code & bit) == 0; }) -
                       codes.begin());
}

std::vector<std::uint32_t> alongCurve(std::span<const Position> positions) {
  std::vector<Coded> coded;
  coded.reserve(positions.size());
  Box box{};
  bool any = false;
  for (const Position& p : positions) {
    if (!isFinite(p)) continue;
    box = any ? grown(box, p) : Box{p, p};
    any = true;
  }
  for (std::uint32_t k = 0; k < positions.size(); ++k)
    if (isFinite(positions[k])) coded.push_back({curveCode(positions[k], box), k});
  sortByCode(coded);
  std::vector<std::uint32_t> order(coded.size());
  for (std::size_t k = 0; k < coded.size(); ++k) order[k] = coded[k].slot;
  return order;
}

}  // namespace geometry::curve
