#include "lwo/new_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/object_builder.h"
#include "tests/lwo/same_object.h"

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

TEST(NewObject, ReadsBackAsTheObjectItWasWrittenFrom) {
  const mesh::Object object = twoLayers();
  const lwotest::Bytes bytes = lwo::writeNewObject(object, {{"Skin", "Cloth"}, {0, 1, 1}});
  lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "new.lwo");
  lwotest::expectSameObject(object, loaded.object);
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
