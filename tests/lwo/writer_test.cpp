#include "lwo/writer.h"

#include <gtest/gtest.h>

#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "tests/lwo/both_formats.h"
#include "tests/lwo/fixtures.h"

namespace {

using namespace lwotest;
using mesh::typeCode;

// "VMAP Weight One" for map chunks, the ID for others.
std::vector<std::string> describe(const Bytes& file) {
  std::vector<std::string> out;
  for (const RawChunk& chunk : splitChunks(file))
    out.push_back(mapNameOf(chunk).empty() ? chunk.id : chunk.id + " " + mapNameOf(chunk));
  return out;
}

std::vector<std::string> withInserted(std::vector<std::string> list,
                                      std::vector<std::pair<std::size_t, std::string>> insertions) {
  // Positions are chunk numbers of the original; insert from the back so they stay valid.
  std::stable_sort(insertions.begin(), insertions.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [position, text] : insertions) list.insert(list.begin() + long(position), text);
  return list;
}

mesh::VertexMap& mapNamed(lwo::LoadedObject& loaded, const char* type, const char* name) {
  mesh::VertexMap* map = nullptr;
  for (auto& m : loaded.object.maps)
    if (mesh::typeText(m.type()) == type && m.name() == name) map = &m;
  if (!map) throw std::runtime_error(std::string("no map ") + name);
  return *map;
}

float weightOf(const mesh::VertexMap& map, std::uint32_t point) {
  float value = -1;
  return map.get(point, &value) ? value : -1;
}

// Every chunk of before except those numbered in changed appears in after with its bytes.
void expectOthersUnchanged(const Bytes& before, const Bytes& after, std::vector<std::size_t> changed) {
  std::vector<RawChunk> original = splitChunks(before), written = splitChunks(after);
  std::size_t next = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (std::find(changed.begin(), changed.end(), i) != changed.end()) continue;
    while (next < written.size() && !(written[next] == original[i])) ++next;
    EXPECT_LT(next, written.size()) << "chunk " << i << " (" << original[i].id << ") lost its bytes or its order";
  }
}

// Every placement rule holds alike in both formats, among LWO3's nested forms too.
class ObjectWriter : public ::testing::TestWithParam<lwo::Format> {};
INSTANTIATE_TEST_SUITE_P(, ObjectWriter, bothFormats, FormatName());

std::string formTypeOf(const Bytes& file) { return std::string(file.begin() + 8, file.begin() + 12); }

TEST_P(ObjectWriter, RewritesAChangedMapOnlyWhereItsValuesChanged) {
  const Bytes original = variedObject(GetParam()).bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "varied.lwo");
  mesh::VertexMap& weight = mapNamed(loaded, "WGHT", "Weight One");
  const float value = 0.3f;
  weight.set(4, &value);
  weight.modified = true;

  Bytes written = lwo::writeObject(loaded);
  EXPECT_EQ(formTypeOf(written), lwo::formatName(GetParam())) << "the form type as read";
  EXPECT_EQ(describe(written), describe(original));
  std::vector<RawChunk> before = splitChunks(original), after = splitChunks(written);
  for (std::size_t i = 0; i < before.size(); ++i)
    if (i != vArmWeight) {
      EXPECT_EQ(after[i], before[i]) << "chunk " << i << " " << before[i].id;
    }
  EXPECT_EQ(after[vArmWeight].bytes,
            chunkBytes("VMAP", mapHeader("WGHT", 1, "Weight One").vx(0).f4(0.5f).vx(1).f4(0.3f).vx(2).f4(0.0f)));

  lwo::LoadedObject again = lwo::readObjectBytes(written, "written.lwo");
  const mesh::VertexMap& read = mapNamed(again, "WGHT", "Weight One");
  EXPECT_EQ(read.pointValueCount(), 5u);
  EXPECT_EQ(weightOf(read, 4), 0.3f);
  EXPECT_EQ(weightOf(read, 11), 1.0f);
}

TEST_P(ObjectWriter, KeepsTheBytesOfChunksWhoseValuesDidNotChange) {
  const Bytes original = longIndexObject(GetParam()).bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "long.lwo");
  for (auto& map : loaded.object.maps) map.modified = true;
  EXPECT_EQ(lwo::writeObject(loaded), original) << "a long index below 0xFF00 and the value order survive";

  mesh::VertexMap& far = mapNamed(loaded, "WGHT", "far");
  const float value = 0.75f;
  far.set(0xff01, &value);
  std::vector<RawChunk> after = splitChunks(lwo::writeObject(loaded));
  Data expected = mapHeader("WGHT", 1, "far")
                      .vx(5)
                      .f4(0.5f)
                      .vx(7)
                      .f4(0.125f)
                      .vx(0xff00)
                      .f4(0.25f)
                      .vx(0xff01)
                      .f4(0.75f)
                      .vx(0xff02)
                      .f4(1.0f);
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[2].bytes, chunkBytes("VMAP", expected))
      << "written anew: ascending, short indexes below 0xFF00, long ones from there";
  EXPECT_EQ(after[4], splitChunks(original)[4]) << "the unchanged VMAD";
}

TEST_P(ObjectWriter, KeepsAnEmptyChunkWhereAllValuesOfAListWereRemoved) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  mesh::VertexMap& weight = mapNamed(loaded, "WGHT", "Weight One");
  for (std::uint32_t p = 0; p < 12; ++p) weight.remove(p);
  weight.modified = true;

  Bytes written = lwo::writeObject(loaded);
  std::vector<RawChunk> after = splitChunks(written);
  const Bytes emptyChunk = chunkBytes("VMAP", mapHeader("WGHT", 1, "Weight One"));
  for (std::size_t chunk : {vArmWeight, vRootWeight1, vRootWeight2}) EXPECT_EQ(after[chunk].bytes, emptyChunk);
  expectOthersUnchanged(variedObject(GetParam()).bytes(), written, {vArmWeight, vRootWeight1, vRootWeight2});

  lwo::LoadedObject again = lwo::readObjectBytes(written, "written.lwo");
  ASSERT_EQ(again.object.maps.size(), 6u) << "the map, and what names it, stays";
  EXPECT_EQ(again.object.maps[0].name(), "Weight One");
  EXPECT_EQ(again.object.maps[0].pointValueCount(), 0u);
}

TEST_P(ObjectWriter, PlacesNewPointMapsAfterTheOtherMapsOfTheirPointList) {
  const Bytes original = variedObject(GetParam()).bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "varied.lwo");
  const float a = 0.9f, b = 0.2f, c = 0.6f;
  mesh::VertexMap& weight = mapNamed(loaded, "WGHT", "Weight One");
  weight.set(1, &a);  // default layer: no map chunk there yet
  weight.set(9, &b);  // root layer, second point list: has its chunk
  weight.modified = true;
  mesh::VertexMap& fresh = loaded.object.addMap(typeCode("WGHT"), "Fresh", 1);
  fresh.set(6, &c);
  fresh.set(7, &c);
  fresh.modified = true;
  loaded.object.addMap(typeCode("WGHT"), "No Values", 1).modified = true;

  Bytes written = lwo::writeObject(loaded);
  EXPECT_EQ(describe(written),
            withInserted(describe(original),
                         {{vDefaultPols, "VMAP Weight One"}, {vArmPols, "VMAP Fresh"}, {vRootPnts2, "VMAP Fresh"}}))
      << "a map without values has nothing to write";
  expectOthersUnchanged(original, written, {vRootWeight2});

  lwo::LoadedObject again = lwo::readObjectBytes(written, "written.lwo");
  EXPECT_EQ(weightOf(mapNamed(again, "WGHT", "Weight One"), 1), 0.9f);
  EXPECT_EQ(weightOf(mapNamed(again, "WGHT", "Weight One"), 9), 0.2f);
  EXPECT_EQ(weightOf(mapNamed(again, "WGHT", "Weight One"), 11), 1.0f);
  const mesh::VertexMap& freshRead = mapNamed(again, "WGHT", "Fresh");
  EXPECT_EQ(freshRead.pointValueCount(), 2u);
  EXPECT_EQ(weightOf(freshRead, 6), 0.6f);
  EXPECT_EQ(weightOf(freshRead, 7), 0.6f);
  EXPECT_EQ(lwo::writeObject(again), written);
}

TEST_P(ObjectWriter, PlacesNewPolygonMapsAfterThePolygonsTagsAndMapsOfTheirList) {
  const Bytes original = variedObject(GetParam()).bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "varied.lwo");
  const float uv[2] = {0.4f, 0.6f};
  mesh::VertexMap& uvMap = mapNamed(loaded, "TXUV", "UV Map");
  uvMap.setOnPolygon(4, 1, uv);  // arm polygon 1: its VMAD exists
  uvMap.setOnPolygon(9, 3, uv);  // the PTCH polygon: no tags, no VMAD after it
  uvMap.modified = true;
  mesh::VertexMap& fresh = loaded.object.addMap(typeCode("TXUV"), "Fresh UV", 2);
  fresh.setOnPolygon(0, 0, uv);  // default layer polygon
  fresh.setOnPolygon(5, 2, uv);  // arm polygon 2
  fresh.modified = true;

  Bytes written = lwo::writeObject(loaded);
  EXPECT_EQ(describe(written), withInserted(describe(original), {{vDefaultPols + 1, "VMAD Fresh UV"},
                                                                 {vArmSeamVmad + 1, "VMAD Fresh UV"},
                                                                 {vRootPtch + 1, "VMAD UV Map"}}));
  expectOthersUnchanged(original, written, {vArmUvVmad});

  lwo::LoadedObject again = lwo::readObjectBytes(written, "written.lwo");
  float got[2] = {};
  const mesh::VertexMap& uvRead = mapNamed(again, "TXUV", "UV Map");
  EXPECT_EQ(uvRead.polygonValueCount(), 4u);
  ASSERT_TRUE(uvRead.getOnPolygon(9, 3, got));
  EXPECT_EQ(got[1], 0.6f);
  ASSERT_TRUE(uvRead.getOnPolygon(5, 2, got));
  EXPECT_EQ(got[1], 0.35f);
  const mesh::VertexMap& freshRead = mapNamed(again, "TXUV", "Fresh UV");
  EXPECT_TRUE(freshRead.hasOnPolygon(0, 0));
  EXPECT_TRUE(freshRead.hasOnPolygon(5, 2));
  EXPECT_EQ(freshRead.pointValueCount(), 0u);
}

TEST_P(ObjectWriter, NeverPutsANewMapBetweenAMapOptionsChunkAndItsMap) {
  FileBuilder f(lwo::formatName(GetParam()));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "", std::nullopt));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  f.chunk("BBOX", Data().vec(0, 0, 0).vec(1, 1, 0));
  f.chunk("VMPA", Data().u4(0).u4(1));
  f.chunk("POLS", pols("FACE", {{{0, 1, 2}}}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "seam").vx(0).vx(0).floats({1, 1}));
  lwo::LoadedObject loaded = lwo::readObjectBytes(f.bytes(), "options.lwo");
  const float w = 1;
  loaded.object.addMap(typeCode("WGHT"), "new", 1).set(2, &w);
  EXPECT_EQ(describe(lwo::writeObject(loaded)),
            (std::vector<std::string>{"LAYR", "PNTS", "BBOX", "VMAP new", "VMPA", "POLS", "VMAD seam"}));
}

TEST_P(ObjectWriter, WritesFourByteIndexesFromFF00On) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(longIndexObject(GetParam()).bytes(), "long.lwo");
  const float value = 0.5f, uv[2] = {0.25f, 0.75f};
  mesh::VertexMap& near = loaded.object.addMap(typeCode("WGHT"), "near", 1);
  near.set(0xfeff, &value);
  near.set(0xff00, &value);
  loaded.object.addMap(typeCode("TXUV"), "cut", 2).setOnPolygon(0xff02, 0, uv);
  std::vector<RawChunk> after = splitChunks(lwo::writeObject(loaded));
  ASSERT_EQ(after.size(), 7u);
  EXPECT_EQ(after[3].bytes,
            chunkBytes("VMAP", mapHeader("WGHT", 1, "near").u2(0xfeff).f4(0.5f).u4(0xff00ff00).f4(0.5f)));
  EXPECT_EQ(after[6].bytes,
            chunkBytes("VMAD", mapHeader("TXUV", 2, "cut").u4(0xff00ff02).u2(0).floats({0.25f, 0.75f})));
}

TEST_P(ObjectWriter, KeepsTheBytesOfMapsNotMarkedModified) {
  const Bytes original = variedObject(GetParam()).bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "varied.lwo");
  const float value = 0.3f;
  mapNamed(loaded, "WGHT", "Weight One").set(4, &value);  // the Modeler marks the maps a kept edit wrote
  EXPECT_EQ(lwo::writeObject(loaded), original);
}

// Two layers of a strip, a UV map and a weight in each, the UV map named by a
// surface's texture; in LWO3 an OTAG of it too.
Bytes texturedStrips(lwo::Format format) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Front", std::nullopt});
  object.layers.push_back({1, 0, {}, "Back", 0});
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const std::uint32_t first = std::uint32_t(object.points.size());
    for (int i = 0; i < 4; ++i) object.points.push_back({{double(i & 1), double(i >> 1), double(layer)}, layer});
    object.polygons.add({typeCode("FACE"), 0, layer, {first, first + 1, first + 3, first + 2}});
    for (std::uint32_t p = first; p < first + 4; ++p) {
      const float value[2] = {float(p & 1), float((p >> 1) & 1)};
      uv.set(p, value);
    }
  }
  lwo::NewFileForm form{format};
  if (format == lwo::Format::lwo3) form.objectTags = {{typeCode("TXUV"), "UV"}};
  return lwo::writeNewObject(object, {{"Paint", "Plain"}, {0, 1}, {{0, "paint.png", "UV"}}}, form);
}

TEST_P(ObjectWriter, KeepsTheSurfacesThatNameAMapItRewrites) {
  const Bytes original = texturedStrips(GetParam());
  lwo::LoadedObject loaded = lwo::readObjectBytes(original, "strips.lwo");
  mesh::VertexMap& uv = mapNamed(loaded, "TXUV", "UV");
  const float moved[2] = {0.5f, 0.25f};
  uv.set(1, moved);
  uv.set(6, moved);
  uv.setOnPolygon(7, 1, moved);
  uv.modified = true;

  const Bytes written = lwo::writeObject(loaded);
  EXPECT_EQ(formTypeOf(written), lwo::formatName(GetParam()));
  std::vector<std::size_t> uvChunks;
  const std::vector<RawChunk> chunks = splitChunks(original);
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (mapNameOf(chunks[i]) == "UV") uvChunks.push_back(i);
  ASSERT_EQ(uvChunks.size(), 2u);
  expectOthersUnchanged(original, written, uvChunks);
  EXPECT_EQ(describe(written), withInserted(describe(original), {{uvChunks[1] + 3, "VMAD UV"}}))
      << "after the back layer's POLS and PTAG";

  lwo::LoadedObject again = lwo::readObjectBytes(written, "written.lwo");
  EXPECT_EQ(again.file.surfaces, (std::vector<std::string>{"Paint", "Plain"}));
  float read[2] = {};
  ASSERT_TRUE(mapNamed(again, "TXUV", "UV").getOnPolygon(7, 1, read));
  EXPECT_EQ(read[1], 0.25f);
}

TEST_P(ObjectWriter, RefusesWhatTheFileCannotTake) {
  lwo::LoadedObject added = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  added.object.points.push_back({});
  EXPECT_THROW(lwo::writeObject(added), lwo::Error) << "a point added";

  lwo::LoadedObject beyond = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  const float value = 1;
  mapNamed(beyond, "WGHT", "Weight One").set(12, &value);
  mapNamed(beyond, "WGHT", "Weight One").modified = true;
  EXPECT_THROW(lwo::writeObject(beyond), lwo::Error) << "a value on a point the object lacks";

  const FileBuilder varied = variedObject(GetParam());
  lwo::LoadedObject across = lwo::readObjectBytes(varied.bytes(), "varied.lwo");
  const float uv[2] = {0, 0};
  mapNamed(across, "TXUV", "UV Map").setOnPolygon(0, 1, uv);  // a default-layer point on an arm polygon
  mapNamed(across, "TXUV", "UV Map").modified = true;
  try {
    lwo::writeObject(across);
    ADD_FAILURE() << "no place pairs those lists";
  } catch (const lwo::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "TXUV map \"UV Map\" has per-polygon values on points of the PNTS at byte " +
                  std::to_string(varied.offsetOf(vDefaultPnts)) + " and polygons of the POLS at byte " +
                  std::to_string(varied.offsetOf(vArmPols)) + ", which no place in the file has current together");
  }
}

}  // namespace
