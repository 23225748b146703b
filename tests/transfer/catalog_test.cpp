// The map catalog through the emulated Modeler: which maps the candidates
// use, in which group and order, the base entry and the counts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modeler/handles.h"
#include "tests/transfer/probe_report.h"

namespace transfertest {
namespace {

using mesh::TypeCode;
using mesh::typeCode;

constexpr TypeCode mnvw = typeCode("MNVW"), wght = typeCode("WGHT"), pick = typeCode("PICK"),
                   morf = typeCode("MORF"), spot = typeCode("SPOT"), txuv = typeCode("TXUV");

// Selected f0 and f1 with b0 and b1 inside the box are the candidates, in
// that order; fu (not selected) and bfar lie far from the selection.
enum Where { f0, f1, fu, b0, b1, bfar };

struct MapSetup {
  TypeCode type;
  std::string name;
  std::vector<Where> values;
  bool unnamed = false;     // vmapName answers null for its index
  bool handleless = false;  // pointVSet answers null for its name
};

struct CatalogCase {
  const char* what;
  std::vector<MapSetup> maps;
  std::vector<std::string> groups[3];
  int flags, weightPlainCount, pickCount, morfCount, spotCount;
};

int dimensionOf(TypeCode type) {
  if (type == pick) return 0;
  if (type == morf || type == spot) return 3;
  return type == txuv ? 2 : 1;
}

struct CatalogScene {
  Scene scene;
  std::uint32_t points[6];
  std::set<std::pair<TypeCode, int>> unnamed;
  std::set<std::pair<TypeCode, std::string>> handleless;

  explicit CatalogScene(const std::vector<MapSetup>& maps) {
    points[f0] = scene.foreground(0, 0, 0);
    points[f1] = scene.foreground(1, 0, 0);
    points[fu] = scene.foreground(5, 0, 0, false);
    points[b0] = scene.background(0, 0, 0);
    points[b1] = scene.background(1, 0, 0);
    points[bfar] = scene.background(9, 9, 9);
    const float values[3] = {0.5f, 0.25f, 0.125f};
    for (const MapSetup& setup : maps) {
      int index = scene.object.countMaps(setup.type);
      mesh::VertexMap& map = scene.object.addMap(setup.type, setup.name, dimensionOf(setup.type));
      for (Where where : setup.values) map.set(points[where], values);
      if (setup.unnamed) unnamed.insert({setup.type, index});
      if (setup.handleless) handleless.insert({setup.type, setup.name});
    }
  }
};

const CatalogCase catalogCases[] = {
    {"every kind, used and unused",
     {{mnvw, "first", {b1}},
      {mnvw, "second", {f0}},
      {wght, "w-bg", {b0}},
      {wght, "w-far", {bfar, fu}},
      {wght, "w-fg", {f1}},
      {wght, "w-unnamed", {f0}, true},
      {pick, "sel", {f0}},
      {morf, "m1", {b0}},
      {spot, "s-far", {bfar}},
      {spot, "s1", {f0}},
      {txuv, "uv", {b1}},
      {txuv, "uv-empty", {}}},
     {{"SubPatch Weight", "w-bg", "w-fg", "sel"}, {"m1", "s1"}, {"uv"}},
     1, 3, 1, 1, 1},
    {"no subpatch weight map", {{wght, "w", {f0}}, {pick, "p", {b1}}}, {{"w", "p"}, {}, {}}, 0, 1, 1, 0, 0},
    {"only the first subpatch weight map counts",
     {{mnvw, "unused", {bfar}}, {mnvw, "used", {f0}}, {wght, "w", {b0}}},
     {{"w"}, {}, {}},
     0, 1, 0, 0, 0},
    {"selection sets without used weight maps",
     {{mnvw, "base", {b0}}, {wght, "w-far", {fu}}, {pick, "p1", {f1}}, {pick, "p2", {b0}}},
     {{"SubPatch Weight", "p1", "p2"}, {}, {}},
     1, 1, 2, 0, 0},
    {"spot maps only", {{spot, "s", {b1}}, {morf, "m-far", {bfar}}}, {{}, {"s"}, {}}, 0, 0, 0, 0, 1},
    {"no map used by any candidate",
     {{mnvw, "m", {fu}}, {wght, "w", {bfar}}, {txuv, "uv", {fu}}, {wght, "w-hidden", {f0}, true}},
     {{}, {}, {}},
     0, 0, 0, 0, 0},
    // A map the host gives no handle for could not be selected again to be copied: it is not offered.
    {"a map without a handle",
     {{wght, "w", {f0}}, {wght, "w-no-handle", {f0}, false, true}, {morf, "m-no-handle", {b0}, false, true}},
     {{"w"}, {}, {}},
     0, 1, 0, 0, 0},
};

TEST(MapCatalog, ListsTheMapsTheCandidatesUseInGroupOrder) {
  for (const CatalogCase& c : catalogCases) {
    SCOPED_TRACE(c.what);
    CatalogScene fixture(c.maps);
    modeler::Modeler modeler(fixture.scene.object);
    modeler.settings().unnamedMaps = fixture.unnamed;
    modeler.settings().handlelessMaps = fixture.handleless;
    ProbeReport report = runProbe(modeler, "catalog report");
    ASSERT_TRUE(report.catalogued);
    EXPECT_EQ(report.candidates, 4);
    for (int g = 0; g < 3; ++g) {
      SCOPED_TRACE(g);
      EXPECT_EQ(report.groupCount[g], int(c.groups[g].size()));
      ASSERT_EQ(report.groups[g].size(), c.groups[g].size() + 1);
      for (std::size_t e = 0; e < c.groups[g].size(); ++e) {
        const CatalogEntry& entry = report.groups[g][e];
        EXPECT_EQ(entry.name, c.groups[g][e]);
        // The handle is that of the entry's own map; the base entry's that of the first subpatch weight map.
        std::optional<std::size_t> map =
            modeler::mapHandles.index(reinterpret_cast<LWVMapID>(std::uintptr_t(entry.id)), fixture.scene.object.maps.size());
        ASSERT_TRUE(map) << entry.name;
        const mesh::VertexMap& held = fixture.scene.object.maps[*map];
        if (entry.name == "SubPatch Weight") {
          EXPECT_EQ(&held, fixture.scene.object.mapAt(mnvw, 0));
        } else {
          EXPECT_EQ(held.name(), entry.name);
        }
      }
      EXPECT_EQ(report.groups[g].back().name, "(null)");
      EXPECT_EQ(report.groups[g].back().id, 0u);
    }
    EXPECT_EQ(report.flags, c.flags);
    EXPECT_EQ(report.weightPlainCount, c.weightPlainCount);
    EXPECT_EQ(report.pickCount, c.pickCount);
    EXPECT_EQ(report.morfCount, c.morfCount);
    EXPECT_EQ(report.spotCount, c.spotCount);
    EXPECT_EQ(report.groupCount[0], report.weightPlainCount + report.pickCount);
    EXPECT_EQ(report.groupCount[1], report.morfCount + report.spotCount);
  }
}

// Each map is tested on the candidates in order, up to the first that has a
// value; one whose name the host withholds is not selected at all.
TEST(MapCatalog, TestsEachMapUpToItsFirstUsingCandidate) {
  const CatalogCase& c = catalogCases[0];
  CatalogScene fixture(c.maps);
  modeler::Modeler modeler(fixture.scene.object);
  modeler.settings().unnamedMaps = fixture.unnamed;
  runProbe(modeler, "catalog");
  std::size_t gets = 0, sets = 0, names = 0;
  for (const std::string& call : modeler.journal().calls) {
    gets += call == "pointVGet";
    sets += call == "pointVSet";
    names += call == "vmapName";
  }
  // Candidates f0 f1 b0 b1. first: 4 (b1); w-bg: 3; w-far: 4; w-fg: 2; sel: 1;
  // m1: 3; s-far: 4; s1: 1; uv: 4; uv-empty: 4.
  EXPECT_EQ(gets, 30u);
  EXPECT_EQ(sets, 10u);
  EXPECT_EQ(names, 11u) << "MNVW index 0, four WGHT, one PICK, one MORF, two SPOT, two TXUV";
}

}  // namespace
}  // namespace transfertest
