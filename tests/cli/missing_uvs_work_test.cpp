// transfer --add-missing-uvs on polygons of up to 1,023 corners: every corner
// asks whether its polygon pairs with the one around its partner, which once
// compared every corner with every corner again for each of them (work in
// the cube of the corners); now the work grows with the corners.
#include <gtest/gtest.h>

#include "bench/hostile_objects.h"
#include "cli/run/scene.h"
#include "cli/transfer/missing_uvs.h"
#include "cli/transfer/pairing.h"

namespace {

struct Placed {
  cli::UvPlaceholders placeholders;
  cli::PlacementWork work;
};

Placed placeOn(mesh::Object& object) {
  modeler::HostSettings settings;
  cli::SceneChoice scene;
  scene.foreground = {2};
  scene.background = {1};
  cli::applyScene(object, settings, scene);
  Placed placed;
  placed.placeholders = cli::addUvPlaceholders(object, cli::pairSelectedPoints(object, std::nullopt), &placed.work);
  return placed;
}

TEST(MissingUvsWork, GrowsWithTheCornersOfLargePolygons) {
  struct Case {
    std::size_t polygons, corners;
  };
  std::size_t previousWork = 0, previousCorners = 0;
  for (const Case& c : {Case{4, 255}, Case{4, 511}, Case{4, 1023}, Case{8, 1023}}) {
    SCOPED_TRACE(testing::Message() << c.polygons << " polygons of " << c.corners << " corners");
    mesh::Object object = bench::largePolygons(c.polygons, c.corners);
    const Placed placed = placeOn(object);
    ASSERT_EQ(placed.placeholders.size(), 1u);
    const cli::MapPlaceholders& uv = placed.placeholders[0];
    // The seams' points gain per-polygon values, on their one polygon; every other target point its point value.
    const std::size_t seamed = c.polygons / 2 * (c.corners / 2);
    EXPECT_EQ(uv.corners.size(), seamed);
    EXPECT_EQ(uv.points.size(), c.polygons * c.corners - seamed);
    EXPECT_EQ(uv.perPolygonOnly, seamed);
    EXPECT_EQ(uv.unpaired, 0u);
    const std::size_t corners = 2 * c.polygons * c.corners;  // of both layers
    EXPECT_LE(placed.work.cornerTests, 2 * corners) << "each pair of polygons settled once, a look at each corner";
    if (previousWork > 0) {
      EXPECT_LE(double(placed.work.cornerTests) / double(corners), 1.1 * double(previousWork) / double(previousCorners));
    }
    previousWork = placed.work.cornerTests;
    previousCorners = corners;
  }
}

// A pair of polygons that does not pair stays apart however large: a corner of the target's disc moved off
// its partner's place leaves the disc's point values to no polygon, as the module would leave them.
TEST(MissingUvsWork, ALargePolygonWithOneCornerAwayPairsWithNothing) {
  mesh::Object object = bench::largePolygons(2, 1023);
  const std::uint32_t moved = 2 * 1023 + 1023 + 500;  // on the second disc of the target
  object.points[moved].position.z += 0.5;
  const Placed placed = placeOn(object);
  const cli::MapPlaceholders& uv = placed.placeholders[0];
  EXPECT_EQ(uv.points.size(), 1023u) << "the first disc's, and none of the second's";
  EXPECT_EQ(uv.unpaired, 1022u) << "the second disc's points with a partner: no polygon around them pairs";
}

}  // namespace
