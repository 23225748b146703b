#include "lwo/new_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/object_builder.h"

namespace {

using mesh::typeCode;

// Two layers, the second a child of the first; a partial weight map, a
// selection set and a UV map with per-polygon values on one polygon.
mesh::Object twoLayers() {
  mesh::Object object;
  object.layers.push_back({0, 0, {0, 1, 0}, "Body", std::nullopt});
  object.layers.push_back({4, 1, {0, 0, 0}, "Arm = left", 0});
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (int i = 0; i < 4; ++i) object.points.push_back({{double(i & 1), double(i >> 1), double(layer)}, layer});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 3, 2}});
  object.polygons.add({typeCode("FACE"), 0, 1, {4, 5, 7}});
  object.polygons.add({typeCode("SUBD"), 2, 1, {5, 7, 6}});
  const float half = 0.5f, uv[2] = {0.25f, 0.75f};
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "Weight", 1);
  weight.set(1, &half);
  weight.set(6, &half);
  mesh::VertexMap& chosen = object.addMap(typeCode("PICK"), "Chosen", 0);
  chosen.set(2, nullptr);
  chosen.set(5, nullptr);
  mesh::VertexMap& map = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 8; ++p) map.set(p, uv);
  map.setOnPolygon(7, 2, uv);
  return object;
}

void expectSameObject(const mesh::Object& a, const mesh::Object& b) {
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
    std::vector<float> value(std::size_t(x.dimension()) + 1);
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

TEST(NewObject, ReadsBackAsTheObjectItWasWrittenFrom) {
  const mesh::Object object = twoLayers();
  const lwotest::Bytes bytes = lwo::writeNewObject(object, {{"Skin", "Cloth"}, {0, 1, 1}});
  lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "new.lwo");
  expectSameObject(object, loaded.object);
  EXPECT_EQ(loaded.file.tags, (std::vector<std::string>{"Skin", "Cloth"}));
  EXPECT_EQ(lwo::writeObject(loaded), bytes);

  std::vector<std::string> ids;
  for (const auto& chunk : lwotest::splitChunks(bytes)) ids.push_back(chunk.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "VMAP", "VMAP", "VMAP", "POLS",
                                           "PTAG", "LAYR", "PNTS", "BBOX", "VMAP", "VMAP", "VMAP", "POLS",
                                           "PTAG", "POLS", "PTAG", "VMAD", "SURF", "SURF"}));
}

TEST(NewObject, RefusesWhatWouldNotReadBackTheSame) {
  mesh::Object interleaved = twoLayers();
  std::swap(interleaved.points[0].layer, interleaved.points[7].layer);
  EXPECT_THROW(lwo::writeNewObject(interleaved), lwo::Error);

  mesh::Object across = twoLayers();
  across.polygons.corners(0)[0] = 4;
  EXPECT_THROW(lwo::writeNewObject(across), lwo::Error);

  mesh::Object unnamed = twoLayers();
  EXPECT_THROW(lwo::writeNewObject(unnamed, {{"Skin"}, {0, 0, 1}}), lwo::Error) << "a surface that is not named";
}

}  // namespace
