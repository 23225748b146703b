// The benchmark's objects: the target must be the source's surface in another
// order, or the transfer would measure points without partners; the source's
// seam values must sit on polygons around their points, as the Modeler keeps them.
#include "bench/realistic_objects.h"

#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using mesh::typeCode;
using Corners = std::vector<std::tuple<double, double, double>>;

Corners cornerPositions(const mesh::Object& object, const mesh::Polygon& polygon) {
  Corners corners;
  for (std::uint32_t corner : polygon.corners) {
    const mesh::Vec3& at = object.points[corner].position;
    corners.emplace_back(at.x, at.y, at.z);
  }
  return corners;
}

TEST(ShuffledTarget, HoldsEveryPointAndPolygonOfTheSourceOnceInAnotherOrder) {
  const mesh::Object source = bench::realisticSource(1000);
  const mesh::Object target = bench::shuffledTarget(source);
  ASSERT_EQ(target.points.size(), source.points.size());
  ASSERT_EQ(target.polygons.size(), source.polygons.size());

  std::map<std::tuple<double, double, double>, int> positions;
  for (const mesh::Point& point : source.points)
    ++positions[{point.position.x, point.position.y, point.position.z}];
  for (const mesh::Point& point : target.points)
    --positions[{point.position.x, point.position.y, point.position.z}];
  EXPECT_TRUE(std::all_of(positions.begin(), positions.end(), [](const auto& entry) { return entry.second == 0; }));

  // A polygon is its corner positions in its own order.
  std::map<Corners, int> polygons;
  for (std::size_t q = 0; q < source.polygons.size(); ++q) ++polygons[cornerPositions(source, source.polygons.copy(q))];
  for (std::size_t q = 0; q < target.polygons.size(); ++q) --polygons[cornerPositions(target, target.polygons.copy(q))];
  EXPECT_TRUE(std::all_of(polygons.begin(), polygons.end(), [](const auto& entry) { return entry.second == 0; }));

  std::size_t pointsInPlace = 0, polygonsInPlace = 0;
  for (std::size_t p = 0; p < source.points.size(); ++p)
    pointsInPlace += source.points[p].position == target.points[p].position;
  for (std::size_t q = 0; q < source.polygons.size(); ++q)
    polygonsInPlace +=
        cornerPositions(source, source.polygons.copy(q)) == cornerPositions(target, target.polygons.copy(q));
  EXPECT_LT(pointsInPlace, source.points.size() / 10);
  EXPECT_LT(polygonsInPlace, source.polygons.size() / 10);

  const mesh::Object again = bench::shuffledTarget(source);
  for (std::size_t p = 0; p < target.points.size(); ++p) ASSERT_EQ(again.points[p].position, target.points[p].position);

  const mesh::VertexMap* uv = target.findMap(typeCode("TXUV"), bench::uvMapName);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->pointValueCount(), target.points.size());
  EXPECT_EQ(uv->polygonValueCount(), 0u);
}

TEST(RealisticSource, SeamValuesSplitTheUvOfThreeColumnsOnPolygonsAroundTheirPoints) {
  const mesh::Object source = bench::realisticSource(400);
  const bench::GridShape grid = bench::gridFor(400);
  ASSERT_EQ(source.points.size(), grid.pointCount());
  const mesh::VertexMap* uv = source.findMap(typeCode("TXUV"), bench::uvMapName);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->pointValueCount(), source.points.size());

  std::map<std::uint32_t, std::size_t> valuesPerColumn;
  uv->forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float* value) {
    const std::span<const std::uint32_t> corners = source.polygons.corners(polygon);
    EXPECT_NE(std::find(corners.begin(), corners.end(), point), corners.end()) << "point " << point;
    float pointValue[2];
    ASSERT_TRUE(uv->get(point, pointValue));
    EXPECT_NE(value[0], pointValue[0]) << "point " << point;
    ++valuesPerColumn[point % grid.columns];
  });
  // Every point of a seam column has a value on each polygon to its right: one at the ends, two between.
  ASSERT_EQ(valuesPerColumn.size(), 3u);
  for (const auto& [column, count] : valuesPerColumn) EXPECT_EQ(count, 2 * (grid.rows - 1)) << "column " << column;
}

}  // namespace
