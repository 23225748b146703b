#include "cli/partners.h"

#include <cmath>
#include <unordered_map>

namespace cli {
namespace {

using modeler::LayerRole;

// Cells twice as wide as the tolerance: a partner lies in the point's cell or a neighbour on each axis.
constexpr double cellWidth = 2 * partnerTolerance;

struct CellKey {
  std::int64_t x, y, z;
  friend bool operator==(const CellKey&, const CellKey&) = default;
};

struct CellHash {
  std::size_t operator()(const CellKey& k) const {
    // Unsigned, so that cell indexes far from the origin wrap instead of overflowing.
    return std::size_t(std::uint64_t(k.x) * 73856093u) ^ std::size_t(std::uint64_t(k.y) * 19349663u) ^
           std::size_t(std::uint64_t(k.z) * 83492791u);
  }
};

// Coordinates too large for a cell index (or not finite) go to one shared bucket, compared
// directly. Background points take a lower limit, so that a partner of any point that fails
// the limit is in that bucket.
constexpr double foregroundLimit = 1e15, backgroundLimit = 1e15 - 4;

bool cellOf(const modeler::Vec3& p, double limit, CellKey& key) {
  double cx = std::floor(p.x / cellWidth), cy = std::floor(p.y / cellWidth), cz = std::floor(p.z / cellWidth);
  if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && std::fabs(cz) < limit)) return false;
  key = {std::int64_t(cx), std::int64_t(cy), std::int64_t(cz)};
  return true;
}

bool matches(const modeler::Vec3& a, const modeler::Vec3& b) {
  return std::fabs(a.x - b.x) <= partnerTolerance && std::fabs(a.y - b.y) <= partnerTolerance &&
         std::fabs(a.z - b.z) <= partnerTolerance;
}

bool isSelectedForeground(const modeler::Object& object, const modeler::Point& point) {
  return point.selected && object.layers[point.layer].role == LayerRole::foreground;
}

}  // namespace

std::size_t selectedForegroundCount(const modeler::Object& object) {
  std::size_t n = 0;
  for (const auto& point : object.points) n += isSelectedForeground(object, point);
  return n;
}

std::vector<std::uint32_t> pointsWithoutPartner(const modeler::Object& object) {
  std::unordered_map<CellKey, std::vector<std::uint32_t>, CellHash> cells;
  std::vector<std::uint32_t> outsideCells;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    if (object.layers[object.points[p].layer].role != LayerRole::background) continue;
    CellKey key;
    if (cellOf(object.points[p].position, backgroundLimit, key)) cells[key].push_back(p);
    else outsideCells.push_back(p);
  }
  std::vector<std::uint32_t> alone;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const auto& point = object.points[p];
    if (!isSelectedForeground(object, point)) continue;
    bool found = false;
    CellKey key;
    if (cellOf(point.position, foregroundLimit, key)) {
      for (std::int64_t dx = -1; dx <= 1 && !found; ++dx)
        for (std::int64_t dy = -1; dy <= 1 && !found; ++dy)
          for (std::int64_t dz = -1; dz <= 1 && !found; ++dz) {
            auto cell = cells.find({key.x + dx, key.y + dy, key.z + dz});
            if (cell == cells.end()) continue;
            for (std::uint32_t q : cell->second)
              if (matches(point.position, object.points[q].position)) {
                found = true;
                break;
              }
          }
    }
    for (std::size_t i = 0; i < outsideCells.size() && !found; ++i)
      found = matches(point.position, object.points[outsideCells[i]].position);
    if (!found) alone.push_back(p);
  }
  return alone;
}

}  // namespace cli
