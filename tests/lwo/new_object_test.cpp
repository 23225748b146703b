#include "lwo/new_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/both_formats.h"
#include "tests/lwo/fixtures.h"
#include "tests/lwo/same_object.h"

namespace {

using namespace lwotest;
using lwo::Format;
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

class NewObject : public ::testing::TestWithParam<Format> {};
INSTANTIATE_TEST_SUITE_P(, NewObject, bothFormats, FormatName());

std::vector<std::string> idsOf(const Bytes& file) {
  std::vector<std::string> ids;
  for (const RawChunk& chunk : splitChunks(file)) ids.push_back(chunk.id);
  return ids;
}

TEST_P(NewObject, ReadsBackAsTheObjectItWasWrittenFrom) {
  const mesh::Object object = twoLayers();
  const Bytes bytes = lwo::writeNewObject(object, {{"Skin", "Cloth"}, {0, 1, 1}}, {GetParam()});
  lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "new.lwo");
  expectSameObject(object, loaded.object);
  EXPECT_EQ(loaded.file.format, GetParam());
  EXPECT_EQ(loaded.file.tags, (std::vector<std::string>{"Skin", "Cloth"}));
  EXPECT_EQ(loaded.file.surfaces, (std::vector<std::string>{"Skin", "Cloth"}));
  EXPECT_EQ(lwo::writeObject(loaded), bytes);

  const char* surface = GetParam() == Format::lwo3 ? "FORM" : "SURF";
  EXPECT_EQ(idsOf(bytes), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "VMAP", "VMAP", "VMAP", "POLS",
                                                    "PTAG", "LAYR", "PNTS", "BBOX", "VMAP", "VMAP", "VMAP", "POLS",
                                                    "PTAG", "POLS", "PTAG", "VMAD", surface, surface}));
}

// The surfaces' and clips' bytes, built here value by value as each format lays them out.
Bytes texturedSurface(Format format, std::string_view name, std::string_view uvMap) {
  if (format == Format::lwo2) {
    Data block;
    block.subChunk("IMAP", Data().s0("\x80").subChunk("CHAN", Data().id("COLR")))
        .subChunk("PROJ", Data().u2(5))
        .subChunk("IMAG", Data().vx(1))
        .subChunk("VMAP", Data().s0(uvMap));
    return chunkBytes("SURF", Data().s0(name).s0("").subChunk("BLOK", block));
  }
  Data block = form("BLOK");
  block.chunk("FORM", form("IMAP").chunk("    ", Data().s0("\x80")).chunk("CHAN", Data().id("COLR")))
      .chunk("PROJ", Data().u2(5))
      .chunk("IMAG", Data().vx(1))
      .chunk("VMAP", Data().s0(uvMap));
  return chunkBytes("FORM", form("SURF").chunk("    ", Data().s0(name).s0("")).chunk("FORM", block));
}

Bytes plainSurface(Format format, std::string_view name) {
  if (format == Format::lwo2) return chunkBytes("SURF", Data().s0(name).s0(""));
  return chunkBytes("FORM", form("SURF").chunk("    ", Data().s0(name).s0("")));
}

// Several layers, object tags, a clip and a surface whose texture names a UV map.
TEST_P(NewObject, WritesSurfacesClipsAndObjectTagsAsItsFormatHoldsThem) {
  const Format format = GetParam();
  const bool lwo3 = format == Format::lwo3;
  lwo::NewFileForm form{format};
  if (lwo3) form.objectTags = {{typeCode("TXUV"), "UV"}, {typeCode("WGHT"), "Weight"}};
  const Bytes bytes =
      lwo::writeNewObject(twoLayers(), {{"Skin", "Cloth"}, {0, 1, 1}, {{1, "cloth.png", "UV"}}}, form);

  std::vector<RawChunk> chunks = splitChunks(bytes);
  std::vector<Bytes> tail;
  for (std::size_t i = chunks.size() - (lwo3 ? 5 : 3); i < chunks.size(); ++i) tail.push_back(chunks[i].bytes);
  std::vector<Bytes> expected = {chunkBytes(lwo3 ? "FORM" : "CLIP", clipData(format, "cloth.png")),
                                 plainSurface(format, "Skin"), texturedSurface(format, "Cloth", "UV")};
  if (lwo3) {
    expected.insert(expected.begin(), {chunkBytes("OTAG", Data().id("TXUV").s0("UV")),
                                       chunkBytes("OTAG", Data().id("WGHT").s0("Weight"))});
  }
  EXPECT_EQ(tail, expected);

  lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "textured.lwo");
  EXPECT_EQ(loaded.file.surfaces, (std::vector<std::string>{"Skin", "Cloth"}));
  EXPECT_EQ(lwo::writeObject(loaded), bytes);
}

TEST(NewObjectRefusal, OfWhatWouldNotReadBackTheSame) {
  mesh::Object interleaved = twoLayers();
  std::swap(interleaved.points[0].layer, interleaved.points[7].layer);
  EXPECT_THROW(lwo::writeNewObject(interleaved), lwo::Error);

  mesh::Object across = twoLayers();
  across.polygons.corners(0)[0] = 4;
  EXPECT_THROW(lwo::writeNewObject(across), lwo::Error);

  mesh::Object unnamed = twoLayers();
  EXPECT_THROW(lwo::writeNewObject(unnamed, {{"Skin"}, {0, 0, 1}}), lwo::Error) << "a surface that is not named";
  EXPECT_THROW(lwo::writeNewObject(unnamed, {{"Skin"}, {}, {{1, "a.png", "UV"}}}), lwo::Error)
      << "a texture on a surface that is not named";
  EXPECT_THROW(lwo::writeNewObject(unnamed, {{"Skin"}, {}}, {Format::lwo2, {{typeCode("TXUV"), "UV"}}}), lwo::Error)
      << "an object tag in LWO2";
  EXPECT_THROW(lwo::writeNewObject(unnamed, {{std::string("Sk\0in", 5)}, {}}), lwo::Error) << "a NUL in a name";
}

}  // namespace
