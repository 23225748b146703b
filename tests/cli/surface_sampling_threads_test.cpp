// The sampled run's temporary layer built on one thread or several: the same
// points, polygons, map values and partners whatever their number, and
// values that a map linear over the source takes at each place exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cli/transfer/surface_sampling.h"

namespace {

constexpr int side = 160;  // points a row: enough that every stage splits its work
constexpr double spacing = 0.01;

// A source grid with a weight, a morph, a UV map and a selection set, and a
// target grid moved across its quads and a little up, every point selected.
mesh::Object gridsOverEachOther() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, mesh::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, mesh::LayerRole::foreground});
  const double extent = spacing * (side - 1);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const auto base = std::uint32_t(object.points.size());
    for (int row = 0; row < side; ++row)
      for (int column = 0; column < side; ++column) {
        const double shift = layer == 1 ? 0.3 * spacing : 0.0;
        object.points.push_back({{column * spacing + shift, row * spacing + 0.4 * shift, layer == 1 ? 0.002 : 0.0}, layer,
                                 layer == 1});
      }
    for (int row = 0; row + 1 < side; ++row)
      for (int column = 0; column + 1 < side; ++column) {
        const auto at = [&](int r, int c) { return base + std::uint32_t(r * side + c); };
        object.polygons.add(row % 7 == 0 ? mesh::typeCode("SUBD") : mesh::typeCode("FACE"), 0, layer,
                            std::vector<std::uint32_t>{at(row, column), at(row, column + 1), at(row + 1, column + 1),
                                                       at(row + 1, column)});
      }
  }
  mesh::VertexMap& ramp = object.addMap(mesh::typeCode("WGHT"), "Ramp", 1);
  mesh::VertexMap& lift = object.addMap(mesh::typeCode("MORF"), "Lift", 3);
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  mesh::VertexMap& half = object.addMap(mesh::typeCode("PICK"), "Half", 0);
  for (std::uint32_t p = 0; p < std::uint32_t(side * side); ++p) {
    const mesh::Vec3& at = object.points[p].position;
    const float weight = float(at.x / extent), offset[3] = {0, 0, float(at.y)}, place[2] = {float(at.x), float(at.y)};
    if (p % 3 != 0) ramp.set(p, &weight);  // a corner without a value counts as 0
    lift.set(p, offset);
    uv.set(p, place);
    if (at.x < extent / 2) half.set(p, nullptr);
  }
  return object;
}

struct Built {
  std::vector<mesh::Point> points;
  std::vector<mesh::Polygon> polygons;
  std::vector<std::vector<float>> values;  // per map, per point: its values, or none
  std::vector<cli::PointPartner> partners;
};

Built builtOn(unsigned threads) {
  mesh::Object object = gridsOverEachOther();
  cli::SampledLayer layer;
  const cli::Pairing pairing = cli::pairWithSurface(object, std::nullopt, layer, std::nullopt, threads);
  Built built{object.points, {}, {}, pairing.partners};
  for (std::size_t q = 0; q < object.polygons.size(); ++q) built.polygons.push_back(object.polygons.copy(q));
  for (const mesh::VertexMap& map : object.maps) {
    std::vector<float>& told = built.values.emplace_back();
    for (std::uint32_t p = 0; p < object.points.size(); ++p) {
      float value[3] = {-1, -1, -1};
      told.push_back(map.get(p, value) ? 1.0f : 0.0f);
      told.insert(told.end(), value, value + map.dimension());
    }
  }
  return built;
}

TEST(SampledLayer, IsTheSameOnAnyNumberOfThreadsAndLinearValuesAreExact) {
  const Built one = builtOn(1);
  const auto sampledFirst = std::size_t(2 * side * side);
  ASSERT_EQ(one.points.size(), sampledFirst + side * side) << "every target point sampled";
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const Built many = builtOn(threads);
    ASSERT_EQ(many.points.size(), one.points.size());
    for (std::size_t p = 0; p < one.points.size(); ++p) {
      ASSERT_EQ(many.points[p].position, one.points[p].position) << "point " << p;
      ASSERT_EQ(many.points[p].layer, one.points[p].layer) << "point " << p;
    }
    ASSERT_EQ(many.polygons.size(), one.polygons.size());
    for (std::size_t q = 0; q < one.polygons.size(); ++q) {
      ASSERT_EQ(many.polygons[q].corners, one.polygons[q].corners) << "polygon " << q;
      ASSERT_EQ(many.polygons[q].type, one.polygons[q].type) << "polygon " << q;
      ASSERT_EQ(many.polygons[q].layer, one.polygons[q].layer) << "polygon " << q;
    }
    EXPECT_EQ(many.values, one.values);
    ASSERT_EQ(many.partners.size(), one.partners.size());
    for (std::size_t i = 0; i < one.partners.size(); ++i) {
      ASSERT_EQ(many.partners[i].kind, one.partners[i].kind) << "selected point " << i;
      ASSERT_EQ(many.partners[i].background, one.partners[i].background) << "selected point " << i;
      ASSERT_EQ(many.partners[i].distance, one.partners[i].distance) << "selected point " << i;
    }
  }
  // The morph and the UVs are linear over the source: each sampled point
  // takes them at its closest place, right under it or on the source's edge.
  const std::vector<float>& lift = one.values[1];
  const std::vector<float>& uv = one.values[2];
  const double extent = spacing * (side - 1);
  for (std::size_t p = sampledFirst; p < one.points.size(); ++p) {
    const double x = std::min(one.points[p].position.x, extent), y = std::min(one.points[p].position.y, extent);
    ASSERT_EQ(lift[p * 4], 1.0f) << "point " << p;
    EXPECT_NEAR(lift[p * 4 + 3], y, 1e-5) << "point " << p;
    ASSERT_EQ(uv[p * 3], 1.0f) << "point " << p;
    EXPECT_NEAR(uv[p * 3 + 1], x, 1e-5) << "point " << p;
    EXPECT_NEAR(uv[p * 3 + 2], y, 1e-5) << "point " << p;
  }
}

// A selection set's membership is all a sampled point takes from it: a set
// whose file gave it values (six here, more than any sampled map holds)
// puts zeros on the sampled members, never what lay beside the membership.
TEST(SampledLayer, ASelectionSetsMembersTakeZerosWhateverItsDimension) {
  mesh::Object object = gridsOverEachOther();
  mesh::VertexMap& wide = object.addMap(mesh::typeCode("PICK"), "Wide", 6);
  const float nines[6] = {9, 9, 9, 9, 9, 9};
  for (std::uint32_t p = 0; p < std::uint32_t(side * side); ++p) wide.set(p, nines);
  cli::SampledLayer layer;
  cli::pairWithSurface(object, std::nullopt, layer, std::nullopt, 2);
  const auto sampledFirst = std::uint32_t(2 * side * side);
  ASSERT_EQ(object.points.size(), std::size_t(sampledFirst) + side * side);
  std::size_t members = 0;
  for (std::uint32_t p = sampledFirst; p < object.points.size(); ++p) {
    float value[6] = {-1, -1, -1, -1, -1, -1};
    if (!object.maps.back().get(p, value)) continue;
    ++members;
    for (float v : value) ASSERT_EQ(v, 0.0f) << "point " << p;
  }
  EXPECT_EQ(members, std::size_t(side * side)) << "every sampled point lies over the set";
}

}  // namespace
