#include "lwo/reader.h"

#include <gtest/gtest.h>

#include "lwo/writer.h"
#include "tests/lwo/both_formats.h"
#include "tests/lwo/fixtures.h"

namespace {

using namespace lwotest;
using mesh::typeCode;
using mesh::Vec3;

std::vector<float> pointValue(const mesh::VertexMap& map, std::uint32_t point) {
  std::vector<float> out(std::size_t(std::max(map.dimension(), 1)));
  if (!map.get(point, out.data())) return {};
  out.resize(std::size_t(map.dimension()));
  return out;
}

std::vector<float> polygonValue(const mesh::VertexMap& map, std::uint32_t point, std::uint32_t polygon) {
  std::vector<float> out(std::size_t(std::max(map.dimension(), 1)));
  if (!map.getOnPolygon(point, polygon, out.data())) return {};
  out.resize(std::size_t(map.dimension()));
  return out;
}

// What the formats share is read alike from either.
class ObjectReader : public ::testing::TestWithParam<lwo::Format> {};
INSTANTIATE_TEST_SUITE_P(, ObjectReader, bothFormats, FormatName());

TEST_P(ObjectReader, ReadsLayersInFileOrderWithPivotsAndParents) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  const auto& layers = loaded.object.layers;
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(loaded.file.layerChunks[0], lwo::noIndex) << "data before any LAYR makes a default layer";
  EXPECT_EQ(layers[0].number, 0);
  EXPECT_EQ(layers[1].number, 3);
  EXPECT_EQ(layers[1].flags, 1);
  EXPECT_EQ(layers[1].pivot, (Vec3{1.5, -2.0, 0.25}));
  EXPECT_EQ(layers[1].name, "Upper Arm=left");
  EXPECT_EQ(layers[1].parent, 1) << "a parent may come later in the file";
  EXPECT_EQ(layers[2].number, 1);
  EXPECT_EQ(layers[2].name, "");
  EXPECT_FALSE(layers[2].parent.has_value()) << "no parent field";
  EXPECT_EQ(layers[3].name, "Base");
  EXPECT_FALSE(layers[3].parent.has_value()) << "parent -1";
}

TEST_P(ObjectReader, GivesPointsAndPolygonsGlobalIndexes) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  const mesh::Object& object = loaded.object;
  ASSERT_EQ(object.points.size(), 12u);
  const std::uint32_t layerOf[12] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  for (std::uint32_t p = 0; p < 12; ++p) EXPECT_EQ(object.points[p].layer, layerOf[p]) << p;
  EXPECT_EQ(object.points[4].position, (Vec3{1, 0, 1})) << "positions as stored; the pivot is not applied";
  EXPECT_EQ(object.points[11].position, (Vec3{8, 8, 7}));

  ASSERT_EQ(object.polygons.size(), 5u);
  EXPECT_EQ(object.polygons.copy(0).corners, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(object.polygons.copy(1).corners, (std::vector<std::uint32_t>{3, 4, 5, 6}));
  EXPECT_EQ(object.polygons.copy(2).corners, (std::vector<std::uint32_t>{3, 5, 5}));
  EXPECT_EQ(object.polygons[2].flags, 3);
  EXPECT_EQ(object.polygons[3].type, typeCode("PTCH"));
  EXPECT_EQ(object.polygons.copy(3).corners, (std::vector<std::uint32_t>{9, 10, 11})) << "the most recent PNTS";
  EXPECT_EQ(object.polygons[3].layer, 2u);
  EXPECT_EQ(object.polygons[4].type, typeCode("SUBD"));
  EXPECT_EQ(object.polygons[4].flags, 0x20);
  ASSERT_EQ(object.polygons[4].corners.size(), 40u);
  EXPECT_EQ(object.polygons[4].corners[39], 9u);
  EXPECT_EQ(loaded.file.tags, (std::vector<std::string>{"Default", "Skin Surface", "with=equals"}));
}

TEST_P(ObjectReader, KnowsMapsByTypeAndNameInOrderOfFirstAppearance) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  const mesh::Object& object = loaded.object;
  ASSERT_EQ(object.maps.size(), 6u);
  const std::pair<const char*, const char*> expected[] = {{"WGHT", "Weight One"}, {"TXUV", "UV Map"},
                                                          {"RGB ", "Color"},      {"PICK", "Sel Set"},
                                                          {"APSL", "odd type"},   {"TXUV", "Seam Only"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(mesh::typeText(object.maps[i].type()), expected[i].first);
    EXPECT_EQ(object.maps[i].name(), expected[i].second);
  }
  EXPECT_EQ(object.mapAt(typeCode("TXUV"), 1)->name(), "Seam Only");

  const mesh::VertexMap& weight = object.maps[0];
  EXPECT_EQ(weight.pointValueCount(), 4u) << "one map over three chunks in two layers";
  EXPECT_EQ(pointValue(weight, 3), (std::vector<float>{0.5f}));
  EXPECT_FALSE(weight.has(4)) << "an unmapped point is not 0.0";
  EXPECT_EQ(pointValue(weight, 5), (std::vector<float>{0.0f}));
  EXPECT_EQ(pointValue(weight, 8), (std::vector<float>{0.75f}));
  EXPECT_EQ(pointValue(weight, 11), (std::vector<float>{1.0f})) << "index of the second PNTS of its layer";

  const mesh::VertexMap& uv = object.maps[1];
  EXPECT_EQ(pointValue(uv, 4), (std::vector<float>{1, 0}));
  EXPECT_EQ(uv.polygonValueCount(), 2u);
  EXPECT_EQ(polygonValue(uv, 3, 1), (std::vector<float>{0.1f, 0.1f}));
  EXPECT_EQ(polygonValue(uv, 5, 2), (std::vector<float>{0.25f, 0.35f})) << "the later of a repeated pair";

  EXPECT_EQ(pointValue(object.maps[2], 4), (std::vector<float>{1, 0.5f, 0.25f}));
  EXPECT_EQ(object.maps[3].dimension(), 0);
  EXPECT_TRUE(object.maps[3].has(4));
  EXPECT_TRUE(object.maps[3].has(6));
  EXPECT_FALSE(object.maps[3].has(5));
  EXPECT_EQ(object.maps[5].pointValueCount(), 0u) << "a VMAD without a VMAP";
  EXPECT_EQ(polygonValue(object.maps[5], 4, 1), (std::vector<float>{0.9f, 0.8f}));
}

TEST_P(ObjectReader, TakesFourByteIndexes) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(longIndexObject(GetParam()).bytes(), "long.lwo");
  const mesh::Object& object = loaded.object;
  ASSERT_EQ(object.points.size(), longIndexPointCount);
  EXPECT_EQ(object.polygons.copy(0).corners, (std::vector<std::uint32_t>{0xff00, 0xff01, 0xff02}));
  const mesh::VertexMap& far = object.maps[0];
  EXPECT_EQ(pointValue(far, 0xff00), (std::vector<float>{0.25f}));
  EXPECT_EQ(pointValue(far, 0xff02), (std::vector<float>{1.0f}));
  EXPECT_EQ(pointValue(far, 7), (std::vector<float>{0.125f})) << "the four-byte form of a small index";
  EXPECT_EQ(polygonValue(object.maps[1], 0xff01, 0), (std::vector<float>{0.5f, 0.5f}));
}

TEST_P(ObjectReader, AcceptsPolygonsWithoutCornersBeforeAnyPoints) {
  FileBuilder f(lwo::formatName(GetParam()));
  f.chunk("POLS", pols("FACE", {Poly{}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "empty"));
  lwo::LoadedObject loaded = lwo::readObjectBytes(f.bytes(), "early.lwo");
  EXPECT_EQ(loaded.object.polygons.size(), 1u);
  EXPECT_EQ(loaded.object.maps.size(), 1u);
  EXPECT_EQ(lwo::writeObject(loaded), f.bytes());
}

TEST_P(ObjectReader, TellsTheFormatAndTheSurfaceNames) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "varied.lwo");
  EXPECT_EQ(loaded.file.format, GetParam());
  EXPECT_EQ(loaded.file.surfaces, std::vector<std::string>{"Skin Surface"}) << "the clip is no surface";
}

// Nested forms, of LWO3 only: kept whole; of a surface's only its name read.
// A read tells how far it has come after each chunk, up to the whole file.
TEST_P(ObjectReader, TellsHowFarItHasCome) {
  const std::vector<std::uint8_t> bytes = variedObject(GetParam()).bytes();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  lwo::readObjectBytes(bytes, "varied.lwo", {}, [&](std::uint64_t parsed, std::uint64_t size) {
    told.emplace_back(parsed, size);
  });
  ASSERT_GE(told.size(), 3u) << "one a chunk";
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, bytes.size());
    if (i > 0) {
      EXPECT_GT(told[i].first, told[i - 1].first) << i;
    }
  }
  EXPECT_EQ(told.back().first, bytes.size());
}

TEST(NestedForms, GiveTheirSurfacesNamesAndAreKeptWhole) {
  FileBuilder f("LWO3");
  f.chunk("FORM", surfaceData(lwo::Format::lwo3, "First", "UV"));
  f.chunk("FORM", form("ENVL").chunk("    ", Data().u2(0)).chunk("FORM", form("SURF").chunk("    ", Data().s0("inner"))));
  f.chunk("FORM", form("SURF").chunk("COLR", Data().vec(1, 1, 1).u2(0)));  // no name chunk first
  f.chunk("FORM", form("SURF"));
  f.chunk("SURF", Data().s0("As in LWO2").s0(""));
  f.chunk("FORM", form("SURF").chunk("    ", Data().raw({'e', 'n', 'd'})));  // no NUL: its bytes
  lwo::LoadedObject loaded = lwo::readObjectBytes(f.bytes(), "surfaces.lwo");
  EXPECT_EQ(loaded.file.surfaces, (std::vector<std::string>{"First", "", "", "As in LWO2", "end"}))
      << "a SURF form within another form is no surface of the object";
  EXPECT_EQ(loaded.file.chunks[0].kind, lwo::ChunkKind::form);
  EXPECT_EQ(loaded.file.chunks[1].formType, typeCode("ENVL"));
  EXPECT_EQ(lwo::writeObject(loaded), f.bytes());
}

// The same bytes in an LWO2 file are an unknown FORM chunk: kept, not walked.
TEST(NestedForms, AreNoneInLwo2WhereAChunkNamedFormIsKeptUnread) {
  FileBuilder f;
  f.chunk("FORM", Data().u2(1));
  f.chunk("FORM", form("SURF").chunk("    ", Data().s0("not read")));
  lwo::LoadedObject loaded = lwo::readObjectBytes(f.bytes(), "lwo2.lwo");
  EXPECT_TRUE(loaded.file.surfaces.empty());
  // Both unknown chunks, kept unread, in one entry of the table.
  ASSERT_EQ(loaded.file.chunks.size(), 1u);
  EXPECT_EQ(loaded.file.chunks[0].kind, lwo::ChunkKind::other);
  EXPECT_EQ(loaded.file.chunks[0].extent(), f.bytes().size() - 12);
  EXPECT_EQ(lwo::writeObject(loaded), f.bytes());
}

// Reading and writing back an unchanged object gives the same bytes, its form type among them.
class ObjectRoundTrip : public ::testing::TestWithParam<lwo::Format> {};
INSTANTIATE_TEST_SUITE_P(, ObjectRoundTrip, bothFormats, FormatName());

TEST_P(ObjectRoundTrip, IsByteIdentical) {
  const lwo::Format format = GetParam();
  Bytes trailing = variedObject(format).bytes();
  trailing.insert(trailing.end(), {0x00, 0x41, 0x42});  // kept as they are after the FORM
  FileBuilder surfacesOnly(lwo::formatName(format));
  surfacesOnly.chunk("TAGS", Data().s0("Only"));
  surfacesOnly.chunk(format == lwo::Format::lwo3 ? "FORM" : "SURF", surfaceData(format, "Only", "UV"));
  const std::pair<const char*, Bytes> cases[] = {
      {"varied", variedObject(format).bytes()},
      {"long indexes", longIndexObject(format).bytes()},
      {"bytes after the FORM", trailing},
      {"no layers", surfacesOnly.bytes()},
      {"no chunks", FileBuilder(lwo::formatName(format)).bytes()},
  };
  for (const auto& [name, bytes] : cases) {
    lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, name);
    EXPECT_EQ(lwo::writeObject(loaded), bytes) << name;
    for (auto& map : loaded.object.maps) map.modified = true;
    EXPECT_EQ(lwo::writeObject(loaded), bytes) << name << ": every map marked changed, no value changed";
  }
}

}  // namespace
