#include "bench/realistic_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace bench {
namespace {

using mesh::typeCode;

constexpr double spacing = 0.01;  // a centimetre between neighbours
constexpr std::uint32_t minimumColumns = 8;  // four UV islands at least two columns wide

// Where a point lies on the grid, from 0 to 1 along each side.
struct GridPlace {
  double u, v;
};

double relief(GridPlace at) { return 0.05 * std::sin(3 * at.u) * std::cos(2 * at.v); }

// A weight that fades from 1 at centre and is absent where it has faded below cutoff.
struct Bump {
  GridPlace centre;
  double radius;
};
constexpr std::array<Bump, weightMapNames.size()> weightBumps = {{
    {{0.5, 0.5}, 0.35},
    {{0.2, 0.8}, 0.25},
    {{0.8, 0.8}, 0.25},
    {{0.5, 0.15}, 0.3},
}};
constexpr double weightCutoff = 0.05;

double distance(GridPlace a, GridPlace b) { return std::hypot(a.u - b.u, a.v - b.v); }

// The UV islands lie side by side in u, split at three seam columns.
class UvIslands {
 public:
  explicit UvIslands(std::uint32_t columns)
      : bounds_{0, columns / 4, columns / 2, 3 * columns / 4, columns - 1} {}

  static constexpr std::size_t seamCount = 3;
  std::uint32_t seam(std::size_t k) const { return bounds_[k + 1]; }

  // A seam column's point value is its left-hand island's.
  std::size_t islandOfPoint(std::uint32_t column) const {
    std::size_t island = 0;
    while (island + 1 < islandCount && column > bounds_[island + 1]) ++island;
    return island;
  }
  float u(std::size_t island, std::uint32_t column) const {
    const double along = double(column - bounds_[island]) / double(bounds_[island + 1] - bounds_[island]);
    return float(0.25 * double(island) + 0.01 + 0.23 * along);
  }

 private:
  static constexpr std::size_t islandCount = seamCount + 1;
  std::array<std::uint32_t, islandCount + 1> bounds_;
};

// Fisher-Yates over a generator whose output the standard fixes, so that a
// seed gives the same order with every standard library.
std::vector<std::uint32_t> shuffledOrder(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = std::uint32_t(i);
  for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
  return order;
}

}  // namespace

GridShape gridFor(std::size_t pointCount) {
  auto columns = std::uint32_t(std::ceil(std::sqrt(double(pointCount))));
  columns = std::max(columns, minimumColumns);
  auto rows = std::uint32_t((pointCount + columns - 1) / columns);
  return {columns, std::max(rows, 2u)};
}

mesh::Object realisticSource(std::size_t pointCount) {
  const GridShape grid = gridFor(pointCount);
  const std::uint32_t columns = grid.columns, rows = grid.rows;
  auto placeOf = [&](std::uint32_t column, std::uint32_t row) {
    return GridPlace{double(column) / double(columns - 1), double(row) / double(rows - 1)};
  };

  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Model", std::nullopt});
  object.points.reserve(grid.pointCount());
  for (std::uint32_t row = 0; row < rows; ++row)
    for (std::uint32_t column = 0; column < columns; ++column)
      object.points.push_back({{column * spacing, row * spacing, relief(placeOf(column, row))}, 0});
  // Clockwise seen from the front (-z), as the Modeler builds them.
  object.polygons.reserve(grid.polygonCount());
  for (std::uint32_t row = 0; row + 1 < rows; ++row)
    for (std::uint32_t column = 0; column + 1 < columns; ++column) {
      const std::uint32_t a = row * columns + column;
      object.polygons.add({typeCode("FACE"), 0, 0, {a, a + columns, a + columns + 1, a + 1}});
    }

  std::vector<mesh::VertexMap*> weights;
  for (std::string_view name : weightMapNames) weights.push_back(&object.addMap(typeCode("WGHT"), std::string(name), 1));
  mesh::VertexMap& collar = object.addMap(typeCode("PICK"), std::string(selectionSetName), 0);
  mesh::VertexMap& crease = object.addMap(typeCode("MNVW"), std::string(subpatchWeightName), 1);
  mesh::VertexMap& smile = object.addMap(typeCode("MORF"), std::string(relativeMorphName), 3);
  mesh::VertexMap& rest = object.addMap(typeCode("SPOT"), std::string(absoluteMorphName), 3);
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), std::string(uvMapName), 2);

  const UvIslands islands(columns);
  const GridPlace smileCentre{0.5, 0.3};
  constexpr double smileRadius = 0.2;
  for (std::uint32_t row = 0; row < rows; ++row)
    for (std::uint32_t column = 0; column < columns; ++column) {
      const std::uint32_t p = row * columns + column;
      const GridPlace at = placeOf(column, row);
      for (std::size_t m = 0; m < weights.size(); ++m) {
        const double d = distance(at, weightBumps[m].centre) / weightBumps[m].radius;
        const auto weight = float(std::exp(-d * d / 2));
        if (weight >= weightCutoff) weights[m]->set(p, &weight);
      }
      if (at.v >= 0.9) collar.set(p, nullptr);
      const std::uint32_t ring = std::min({column, row, columns - 1 - column, rows - 1 - row});
      if (ring < 2) {
        const float sharpness = ring == 0 ? 1.0f : 0.5f;
        crease.set(p, &sharpness);
      }
      if (const double d = distance(at, smileCentre) / smileRadius; d < 1) {
        const double lift = 0.02 * (1 - d * d) * (1 - d * d);
        const float offset[3] = {0, float(lift / 2), float(-lift)};
        smile.set(p, offset);
      }
      const mesh::Vec3& position = object.points[p].position;
      const float flat[3] = {float(position.x), float(position.y), 0};
      rest.set(p, flat);
      const float coordinates[2] = {islands.u(islands.islandOfPoint(column), column), float(0.01 + 0.98 * at.v)};
      uv.set(p, coordinates);
    }
  for (std::size_t k = 0; k < UvIslands::seamCount; ++k) {
    const std::uint32_t column = islands.seam(k);
    for (std::uint32_t row = 0; row < rows; ++row) {
      const float coordinates[2] = {islands.u(k + 1, column), float(0.01 + 0.98 * placeOf(column, row).v)};
      const std::uint32_t p = row * columns + column;
      // The polygons to the seam's right: polygon column `column`, the rows above and below.
      if (row > 0) uv.setOnPolygon(p, (row - 1) * (columns - 1) + column, coordinates);
      if (row + 1 < rows) uv.setOnPolygon(p, row * (columns - 1) + column, coordinates);
    }
  }
  return object;
}

mesh::Object shuffledTarget(const mesh::Object& source, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::vector<std::uint32_t> pointOrder = shuffledOrder(source.points.size(), random);
  const std::vector<std::uint32_t> polygonOrder = shuffledOrder(source.polygons.size(), random);

  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Model", std::nullopt});
  std::vector<std::uint32_t> newIndex(source.points.size());
  object.points.reserve(source.points.size());
  for (std::uint32_t p = 0; p < pointOrder.size(); ++p) {
    newIndex[pointOrder[p]] = p;
    object.points.push_back({source.points[pointOrder[p]].position, 0});
  }
  object.polygons.reserve(source.polygons.size());
  for (std::uint32_t old : polygonOrder) {
    mesh::Polygon polygon = source.polygons.copy(old);
    polygon.layer = 0;
    for (std::uint32_t& corner : polygon.corners) corner = newIndex[corner];
    object.polygons.add(std::move(polygon));
  }

  mesh::Vec3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0}, high{-low.x, -low.y, 0};
  for (const mesh::Point& point : object.points) {
    low = {std::min(low.x, point.position.x), std::min(low.y, point.position.y), 0};
    high = {std::max(high.x, point.position.x), std::max(high.y, point.position.y), 0};
  }
  const double width = std::max(high.x - low.x, spacing), height = std::max(high.y - low.y, spacing);
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), std::string(uvMapName), 2);
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const mesh::Vec3& position = object.points[p].position;
    const float projected[2] = {float((position.x - low.x) / width), float((position.y - low.y) / height)};
    uv.set(p, projected);
  }
  return object;
}

}  // namespace bench
