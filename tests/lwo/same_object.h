// Whether two objects hold the same layers, points, polygons and map values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mesh/object.h"

namespace lwotest {

// Points, polygons and maps are paired by index, so the same maps in another order count as a
// difference. Each list's size is asserted before its loop, which is what keeps the indexing into
// b in range. A failed ASSERT returns from this function only, so the calling test runs on after
// it.
inline void expectSameObject(const mesh::Object& a, const mesh::Object& b) {
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    EXPECT_EQ(a.layers[i].number, b.layers[i].number);
    EXPECT_EQ(a.layers[i].flags, b.layers[i].flags);
    EXPECT_EQ(a.layers[i].pivot, b.layers[i].pivot);
    EXPECT_EQ(a.layers[i].name, b.layers[i].name);
    EXPECT_EQ(a.layers[i].parent, b.layers[i].parent);
  }
  ASSERT_EQ(a.points.size(), b.points.size());
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].position, b.points[i].position) << i;
    EXPECT_EQ(a.points[i].layer, b.points[i].layer) << i;
  }
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (std::size_t i = 0; i < a.polygons.size(); ++i) {
    EXPECT_EQ(a.polygons[i].type, b.polygons[i].type) << i;
    EXPECT_EQ(a.polygons[i].flags, b.polygons[i].flags) << i;
    EXPECT_EQ(a.polygons[i].layer, b.polygons[i].layer) << i;
    EXPECT_TRUE(std::ranges::equal(a.polygons[i].corners, b.polygons[i].corners)) << i;
  }
  ASSERT_EQ(a.maps.size(), b.maps.size());
  for (std::size_t m = 0; m < a.maps.size(); ++m) {
    const mesh::VertexMap &x = a.maps[m], &y = b.maps[m];
    EXPECT_EQ(x.type(), y.type());
    EXPECT_EQ(x.name(), y.name());
    ASSERT_EQ(x.dimension(), y.dimension());
    EXPECT_EQ(x.pointValueCount(), y.pointValueCount()) << x.name();
    EXPECT_EQ(x.polygonValueCount(), y.polygonValueCount()) << x.name();
    // One float more than the dimension, so that a map of dimension 0 still hands get a real
    // buffer instead of the pointer of an empty vector.
    std::vector<float> value(std::size_t(x.dimension()) + 1);
    // Only x is walked: with the counts equal, finding each of its values in y leaves no room for
    // an extra one there. ASSERT_TRUE leaves just the lambda, so the walk goes on to the next
    // value.
    x.forEachPointValue([&](std::uint32_t p, const float* v) {
      ASSERT_TRUE(y.get(p, value.data())) << x.name() << " point " << p;
      EXPECT_TRUE(std::equal(v, v + x.dimension(), value.begin())) << x.name() << " point " << p;
    });
    x.forEachPolygonValue([&](std::uint32_t p, std::uint32_t polygon, const float* v) {
      ASSERT_TRUE(y.getOnPolygon(p, polygon, value.data())) << x.name();
      EXPECT_TRUE(std::equal(v, v + x.dimension(), value.begin())) << x.name();
    });
  }
}

}  // namespace lwotest
