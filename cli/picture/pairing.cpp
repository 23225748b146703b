#include "cli/picture/pairing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace picture {
namespace {

// Cells far wider than the tolerance: a point's tolerance box mostly lies in one cell.
constexpr double cellWidth = 16 * coincidence;
// Coordinates too large for a cell index (or not finite) are compared directly.
constexpr double cellLimit = 1e15;

bool indexable(double a, double b, double c) {
  return std::fabs(a) < cellLimit && std::fabs(b) < cellLimit && std::fabs(c) < cellLimit;
}

// Cells share buckets by a hash; a shared bucket costs comparisons, never a wrong partner.
std::size_t bucketOf(double x, double y, double z, std::size_t mask) {
  std::uint64_t h = std::uint64_t(std::int64_t(x)) * 0x9E3779B97F4A7C15ull;
  h ^= std::uint64_t(std::int64_t(y)) * 0xC2B2AE3D27D4EB4Full;
  h ^= std::uint64_t(std::int64_t(z)) * 0x165667B19E3779F9ull;
  h ^= h >> 31;
  return std::size_t(h) & mask;
}

bool coincide(const Vec3f& a, const Vec3f& b) {
  return std::fabs(double(a.x) - b.x) <= coincidence && std::fabs(double(a.y) - b.y) <= coincidence &&
         std::fabs(double(a.z) - b.z) <= coincidence;
}

}  // namespace

std::vector<std::uint32_t> coincidentPoints(std::span<const Vec3f> from, std::span<const Vec3f> to) {
  std::vector<std::uint32_t> partner(to.size(), noPartner);
  std::vector<std::uint32_t> searched;
  for (std::uint32_t i = 0; i < to.size(); ++i) {
    if (i < from.size() && coincide(to[i], from[i])) partner[i] = i;
    else searched.push_back(i);
  }
  if (searched.empty()) return partner;

  // Each bucket chains its points through next in ascending order, built from the last point back.
  std::size_t buckets = 16;
  while (buckets < 2 * from.size()) buckets *= 2;
  const std::size_t mask = buckets - 1;
  std::vector<std::uint32_t> first(buckets, noPartner), next(from.size(), noPartner), outsideCells;
  for (std::size_t i = from.size(); i-- > 0;) {
    const double cx = std::floor(from[i].x / cellWidth), cy = std::floor(from[i].y / cellWidth),
                 cz = std::floor(from[i].z / cellWidth);
    if (!indexable(cx, cy, cz)) {
      outsideCells.push_back(std::uint32_t(i));
      continue;
    }
    std::uint32_t& head = first[bucketOf(cx, cy, cz, mask)];
    next[i] = std::exchange(head, std::uint32_t(i));
  }
  std::reverse(outsideCells.begin(), outsideCells.end());

  for (std::uint32_t i : searched) {
    const Vec3f& p = to[i];
    std::uint32_t best = noPartner;
    // Every cell the point's tolerance box reaches; a point past the limits may only match one outside the cells.
    const double low[3] = {std::floor((p.x - coincidence) / cellWidth), std::floor((p.y - coincidence) / cellWidth),
                           std::floor((p.z - coincidence) / cellWidth)};
    const double high[3] = {std::floor((p.x + coincidence) / cellWidth), std::floor((p.y + coincidence) / cellWidth),
                            std::floor((p.z + coincidence) / cellWidth)};
    if (indexable(low[0], low[1], low[2]) && indexable(high[0], high[1], high[2])) {
      for (double x = low[0]; x <= high[0]; ++x)
        for (double y = low[1]; y <= high[1]; ++y)
          for (double z = low[2]; z <= high[2]; ++z)
            for (std::uint32_t j = first[bucketOf(x, y, z, mask)]; j < best; j = next[j])
              if (coincide(p, from[j])) best = j;
    }
    for (std::uint32_t j : outsideCells)
      if (j < best && coincide(p, from[j])) best = j;
    partner[i] = best;
  }
  return partner;
}

}  // namespace picture
