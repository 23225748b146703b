#include "tests/fuzz/seed_objects.h"

#include <cmath>

#include "bench/hostile_objects.h"
#include "lwo/new_object.h"
#include "tests/lwo/fixtures.h"
#include "tests/lwo/object_builder.h"

namespace fuzzing {
namespace {

using lwotest::Data;
using lwotest::FileBuilder;
using lwotest::form;
using lwotest::layr;
using lwotest::mapHeader;
using lwotest::pnts;
using lwotest::pols;
using lwotest::Poly;

// A square: 0 1 2 3 counter-clockwise from the origin, at height z.
lwotest::Data square(float z) { return pnts({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}); }

// One layer with a map of every type the commands read and some they keep
// unread; the surface, clip and envelope in the format's encoding.
FileBuilder everyMapKind(lwo::Format format = lwo::Format::lwo2) {
  const bool lwo3 = format == lwo::Format::lwo3;
  FileBuilder f(lwo::formatName(format));
  f.chunk("TAGS", Data().s0("Skin").s0("Part A"));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Maps", std::nullopt));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}));
  f.chunk("BBOX", Data().vec(0, 0, 0).vec(2, 1, 0));
  f.chunk("VMPA", Data().u4(0).u4(0x00ff00ff));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight").vx(0).f4(1).vx(1).f4(0.5f).vx(4).f4(-0.25f));
  f.chunk("VMAP", mapHeader("MNVW", 1, "Subpatch").vx(2).f4(0.75f));
  f.chunk("VMAP", mapHeader("PICK", 0, "Set").vx(0).vx(1).vx(5));
  f.chunk("VMAP", mapHeader("TXUV", 2, "UV").vx(0).floats({0, 0}).vx(1).floats({0.5f, 0}).vx(2).floats({0.5f, 1})
                      .vx(3).floats({0, 1}));
  f.chunk("VMAP", mapHeader("MORF", 3, "Morph").vx(1).floats({0, 0, 0.5f}));
  f.chunk("VMAP", mapHeader("SPOT", 3, "Pose").vx(5).floats({2, 1, 1}));
  f.chunk("VMAP", mapHeader("RGB ", 3, "Color").vx(3).floats({1, 0, 0}));
  f.chunk("VMAP", mapHeader("RGBA", 4, "Paint").vx(4).floats({0, 1, 0, 0.5f}));
  f.chunk("VMAP", mapHeader("NORM", 3, "Normals").vx(0).floats({0, 0, 1}));
  f.chunk("POLS", pols("FACE", {{{0, 1, 2, 3}}, {{1, 4, 5, 2}}}));
  f.chunk("PTAG", Data().id("SURF").vx(0).u2(0).vx(1).u2(0));
  f.chunk("PTAG", Data().id("PART").vx(1).u2(1));
  f.chunk("PTAG", Data().id("SMGP").vx(0).u2(3));
  f.chunk("VMPA", Data().u4(1).u4(0));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(1).vx(1).floats({0.6f, 0}).vx(2).vx(1).floats({0.6f, 1}));
  f.chunk("VMAD", mapHeader("RGBA", 4, "Paint").vx(1).vx(0).floats({1, 1, 1, 1}));
  f.chunk("VMAD", mapHeader("WGHT", 1, "Polygon Only").vx(2).vx(0).f4(0.125f));
  if (lwo3) {
    f.chunk("OTAG", Data().id("TXUV").s0("UV"));
    f.chunk("FORM", form("ENVL").chunk("    ", Data().u4(1)).chunk("KEY ", Data().f4(0).f4(1))
                        .chunk("FORM", form("SPAN").chunk("TCB ", Data().f4(0).f4(0).f4(0))));
    f.chunk("FORM", lwotest::clipData(format, "image.png"));
    f.chunk("FORM", lwotest::surfaceData(format, "Skin", "UV"));
    f.chunk("FORM", lwotest::surfaceData(format, "Part A", "Paint"));
  } else {
    f.chunk("SURF", Data().s0("Skin").s0("").id("COLR").u2(14).vec(0.8f, 0.8f, 0.8f).u2(0)
                        .id("VMAP").u2(4).s0("UV"));
    f.chunk("CLIP", Data().u4(1).id("STIL").u2(10).s0("image.png"));
  }
  f.chunk("DESC", Data().s0("seed"));
  f.chunk("ZZZZ", Data().u1(1).u1(2).u1(3));  // unknown, odd length: a pad byte follows
  return f;
}

// A foreground square over a coincident background square that carries the
// maps; the foreground has a rough UV of its own.
FileBuilder transferScene() {
  FileBuilder f;
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Target", std::nullopt));
  f.chunk("PNTS", square(0));
  f.chunk("VMAP", mapHeader("TXUV", 2, "UV").vx(0).floats({0.9f, 0.9f}));
  f.chunk("POLS", pols("SUBD", {{{0, 1, 2, 3}}}));
  f.chunk("LAYR", layr(1, 0, 0, 1, 0, "Source", 0));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Arm").vx(0).f4(0.25f).vx(1).f4(0.5f).vx(2).f4(1));
  f.chunk("VMAP", mapHeader("MNVW", 1, "Crease").vx(3).f4(0.5f));
  f.chunk("VMAP", mapHeader("PICK", 0, "Picked").vx(1).vx(2));
  f.chunk("VMAP", mapHeader("MORF", 3, "Smile").vx(2).floats({0, 0.5f, 0}));
  f.chunk("VMAP", mapHeader("SPOT", 3, "Pose").vx(0).floats({0, 0, 1}));
  f.chunk("VMAP", mapHeader("TXUV", 2, "UV").vx(0).floats({0, 0}).vx(1).floats({1, 0}).vx(2).floats({1, 1})
                      .vx(3).floats({0, 1}));
  f.chunk("POLS", pols("FACE", {{{0, 1, 2, 3}}, {{1, 4, 2}}}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(1).vx(0).floats({0.5f, 0}).vx(2).vx(1).floats({0.5f, 0.5f}));
  return f;
}

// Weight maps that overlap on the points, some summing above 1, one negative.
FileBuilder normalizeScene() {
  FileBuilder f;
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Skin", std::nullopt));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Upper").vx(0).f4(1).vx(1).f4(0.75f).vx(2).f4(0.5f).vx(3).f4(0));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Lower").vx(1).f4(0.75f).vx(2).f4(0.5f).vx(3).f4(-0.5f).vx(4).f4(2));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Hand").vx(2).f4(0.5f).vx(4).f4(0));
  f.chunk("VMAP", mapHeader("PICK", 0, "Middle").vx(1).vx(2).vx(3));
  f.chunk("POLS", pols("CURV", {{{0, 1, 2, 3, 4}}}));
  return f;
}

// A strip whose selection set holds three points, and the weight map the falloff writes.
FileBuilder distanceScene() {
  FileBuilder f;
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Strip", std::nullopt));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
  f.chunk("VMAP", mapHeader("PICK", 0, "Ends").vx(0).vx(2).vx(5));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Falloff").vx(1).f4(0.5f));
  f.chunk("POLS", pols("FACE", {{{0, 1, 4, 3}}, {{1, 2, 5, 4}}}));
  return f;
}

// Every index in the four-byte VX form although all are small.
FileBuilder longIndexes() {
  FileBuilder f;
  f.chunk("TAGS", Data().s0("Default"));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Long", std::nullopt));
  f.chunk("PNTS", square(0));
  f.chunk("VMAP", mapHeader("WGHT", 1, "W").vx(0, true).f4(0.5f).vx(3, true).f4(1));
  Data polygons;
  polygons.id("FACE").u2(4).vx(0, true).vx(1, true).vx(2).vx(3, true);
  f.chunk("POLS", polygons);
  f.chunk("PTAG", Data().id("SURF").vx(0, true).u2(0));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(2, true).vx(0, true).floats({1, 1}));
  return f;
}

// Every polygon type, flag bits in the count word, a repeated corner, a 40-gon.
FileBuilder polygonTypes() {
  FileBuilder f;
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Types", std::nullopt));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}}));
  f.chunk("POLS", pols("FACE", {{{0, 1, 4}}, {{1, 2, 2, 4}, 0x1}}));
  f.chunk("POLS", pols("CURV", {{{0, 1, 2, 3}, 0x3}}));
  f.chunk("POLS", pols("PTCH", {{{0, 1, 2, 3}}}));
  f.chunk("POLS", pols("SUBD", {{{3, 2, 4}}}));
  f.chunk("POLS", pols("BONE", {{{0, 4}}}));
  f.chunk("POLS", pols("MBAL", {{{4}}}));
  Poly ngon;
  for (std::uint32_t i = 0; i < 40; ++i) ngon.corners.push_back(i % 5);
  ngon.flags = 0x3f;
  f.chunk("POLS", pols("FACE", {ngon}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(4).vx(0).floats({0.5f, 0.5f}));
  return f;
}

// Points before any LAYR; several PNTS and POLS in one layer, with maps and
// per-polygon values in each pair of lists.
FileBuilder pointLists() {
  FileBuilder f;
  f.chunk("PNTS", pnts({{9, 9, 9}, {8, 9, 9}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight").vx(1).f4(0.5f));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Lists", std::nullopt));
  f.chunk("PNTS", square(0));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight").vx(0).f4(1));
  f.chunk("POLS", pols("FACE", {{{0, 1, 2, 3}}}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(0).vx(0).floats({0, 0}));
  f.chunk("PNTS", square(1));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight").vx(2).f4(0.25f));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV"));  // a point list, no polygon list: nothing it could hold
  f.chunk("POLS", pols("FACE", {{{3, 2, 1, 0}}}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV").vx(3).vx(0).floats({1, 1}));
  f.chunk("POLS", pols("SUBD", {{{0, 1, 2}}}));
  return f;
}

// Layers out of order, a parent that comes later, hidden layers, pivots, no
// parent field, names of odd and even lengths; maps split over two chunks.
FileBuilder layerOrder() {
  FileBuilder f;
  f.chunk("LAYR", layr(4, 1, 1, 2, 3, "Four", 2));
  f.chunk("PNTS", square(4));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Split").vx(0).f4(1));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Split").vx(1).f4(0.5f));
  f.chunk("LAYR", layr(2, 0, -1, 0, 0, "Second layer", std::nullopt));
  f.chunk("PNTS", square(2));
  f.chunk("VMAP", mapHeader("PICK", 0, "Set"));  // a map without values
  f.chunk("POLS", pols("FACE", {{{0, 1, 2, 3}}}));
  f.chunk("LAYR", layr(0, 1, 0, 0, 0, "", -1));
  f.chunk("VMAP", mapHeader("MORF", 3, "Before Points"));
  f.chunk("PNTS", square(0));
  f.chunk("VMAP", mapHeader("SPOT", 3, "Pose").vx(3).floats({0, 0, 0}));
  f.chunk("LAYR", layr(2, 0, 0, 0, 0, "Same Number", 4));
  return f;
}

// bench::largePolygons in little room: on each layer one polygon of corners
// corners that go round points points on a circle again and again.
mesh::Object manyCorners(std::size_t corners, std::uint32_t points) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const std::uint32_t first = layer * points;
    for (std::uint32_t p = 0; p < points; ++p) {
      const double angle = 6.283185307179586 * p / points;
      object.points.push_back({{std::cos(angle), std::sin(angle), 0}, layer, false});
    }
    mesh::Polygon polygon{mesh::typeCode("FACE"), 0, layer, {}};
    for (std::size_t c = 0; c < corners; ++c) polygon.corners.push_back(first + std::uint32_t(c % points));
    const std::uint32_t index = object.polygons.add(polygon);
    for (std::uint32_t p = 0; layer == 0 && p < points; ++p) {
      const float value[2] = {float(p) / float(points), 0.5f}, seam[2] = {value[0], 0.75f};
      uv.set(first + p, value);
      if (p < points / 2) uv.setOnPolygon(first + p, index, seam);
    }
  }
  return object;
}

std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::initializer_list<std::uint8_t> tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

}  // namespace

std::vector<SeedObject> seedObjects() {
  const std::pair<std::string, FileBuilder> objects[] = {
      {"varied", lwotest::variedObject()},         {"every-map-kind", everyMapKind()},
      {"transfer-scene", transferScene()},         {"normalize-scene", normalizeScene()},
      {"distance-scene", distanceScene()},         {"long-indexes", longIndexes()},
      {"polygon-types", polygonTypes()},           {"point-lists", pointLists()},
      {"layer-order", layerOrder()},               {"empty-form", FileBuilder()},
  };
  std::vector<SeedObject> seeds;
  // Each in both formats: the geometry and map chunks are the same in LWO3.
  for (const auto& [name, object] : objects) {
    seeds.push_back({name + ".lwo", object.bytes("LWO2")});
    seeds.push_back({name + "-lwo3.lwo", object.bytes("LWO3")});
  }
  // And with LWO3's own chunks: nested surface, clip and envelope forms, forms within them, OTAG.
  seeds.push_back({"varied-nested-lwo3.lwo", lwotest::variedObject(lwo::Format::lwo3).bytes()});
  seeds.push_back({"every-map-kind-nested-lwo3.lwo", everyMapKind(lwo::Format::lwo3).bytes()});
  // Choices after the FORM, as ChoiceStream takes them.
  seeds.push_back({"transfer-scene-choices.lwo", withTail(transferScene().bytes(), {0, 0, 1, 0, 0, 0, 0, 1, 1, 1})});
  seeds.push_back({"normalize-scene-choices.lwo", withTail(normalizeScene().bytes(), {1, 0, 0, 0, 0, 0, 1, 0})});
  seeds.push_back({"distance-scene-choices.lwo", withTail(distanceScene().bytes(), {2, 0, 2, 0, 2, 2, 2, 0, 1})});
  seeds.push_back({"every-map-kind-choices.lwo", withTail(everyMapKind().bytes(), {0xff, 0x80, 7, 3, 0, 1, 2})});
  seeds.push_back({"transfer-scene-choices-lwo3.lwo",
                   withTail(transferScene().bytes("LWO3"), {0, 0, 1, 0, 0, 0, 0, 1, 1, 1})});
  seeds.push_back({"every-map-kind-choices-lwo3.lwo",
                   withTail(everyMapKind(lwo::Format::lwo3).bytes(), {0xff, 0x80, 7, 3, 0, 1, 2})});
  // The shapes that once cost time out of all proportion, as large as a command run's input may be
  // (4 KiB): a panel of many maps, a polygon of many corners with a UV layout on one layer only, and
  // quads drawn over each other.
  const std::pair<std::string, mesh::Object> shapes[] = {
      {"many-maps", bench::manyWeightMaps(38)},
      {"many-corners", manyCorners(800, 14)},
      {"stacked-quads", bench::stackedQuads(300)},
  };
  for (const auto& [name, object] : shapes)
    for (const lwo::Format format : {lwo::Format::lwo2, lwo::Format::lwo3})
      seeds.push_back({name + (format == lwo::Format::lwo3 ? "-lwo3" : "") + ".lwo",
                       lwo::writeNewObject(object, {}, {format})});
  return seeds;
}

}  // namespace fuzzing
