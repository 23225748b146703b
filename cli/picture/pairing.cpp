#include "cli/picture/pairing.h"

#include <cmath>
#include <unordered_map>
#include <utility>

namespace picture {
namespace {

// Cells twice as wide as the tolerance: a partner lies in the point's cell or a neighbour on each axis.
constexpr double cellWidth = 2 * coincidence;
// Coordinates too large for a cell index (or not finite) are compared directly; the
// points searched from take a lower limit, so a partner of any point past the limit is among them.
constexpr double toLimit = 1e15, fromLimit = 1e15 - 4;

struct Cell {
  std::int64_t x, y, z;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CellHash {
  std::size_t operator()(const Cell& c) const {
    return std::size_t(c.x * 73856093) ^ std::size_t(c.y * 19349663) ^ std::size_t(c.z * 83492791);
  }
};

bool cellOf(const Vec3f& p, double limit, Cell& cell) {
  const double cx = std::floor(p.x / cellWidth), cy = std::floor(p.y / cellWidth), cz = std::floor(p.z / cellWidth);
  if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit)) return false;
  cell = {std::int64_t(cx), std::int64_t(cy), std::int64_t(cz)};
  return true;
}

bool coincide(const Vec3f& a, const Vec3f& b) {
  return std::fabs(double(a.x) - b.x) <= coincidence && std::fabs(double(a.y) - b.y) <= coincidence &&
         std::fabs(double(a.z) - b.z) <= coincidence;
}

}  // namespace

std::vector<std::uint32_t> coincidentPoints(std::span<const Vec3f> from, std::span<const Vec3f> to) {
  // Each cell holds a chain of points through next, in ascending order.
  std::unordered_map<Cell, std::uint32_t, CellHash> firstInCell;
  std::unordered_map<Cell, std::uint32_t, CellHash> lastInCell;
  std::vector<std::uint32_t> next(from.size(), noPartner), outsideCells;
  firstInCell.reserve(from.size());
  lastInCell.reserve(from.size());
  for (std::uint32_t i = 0; i < from.size(); ++i) {
    Cell cell;
    if (!cellOf(from[i], fromLimit, cell)) {
      outsideCells.push_back(i);
      continue;
    }
    auto [last, fresh] = lastInCell.try_emplace(cell, i);
    if (fresh) firstInCell.emplace(cell, i);
    else next[std::exchange(last->second, i)] = i;
  }

  std::vector<std::uint32_t> partner(to.size(), noPartner);
  for (std::size_t i = 0; i < to.size(); ++i) {
    std::uint32_t best = noPartner;
    Cell cell;
    if (cellOf(to[i], toLimit, cell)) {
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dz = -1; dz <= 1; ++dz) {
            auto found = firstInCell.find({cell.x + dx, cell.y + dy, cell.z + dz});
            if (found == firstInCell.end()) continue;
            for (std::uint32_t j = found->second; j != noPartner && j < best; j = next[j])
              if (coincide(to[i], from[j])) best = j;
          }
    }
    for (std::uint32_t j : outsideCells)
      if (j < best && coincide(to[i], from[j])) best = j;
    partner[i] = best;
  }
  return partner;
}

}  // namespace picture
