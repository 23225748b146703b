// Mesh edits of the emulated Modeler: what reads see, what done keeps, the
// scans, the information records and the identifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;
using testing::runAsActivation;
using testing::scanPoints;
using testing::scanPolygons;

constexpr mesh::TypeCode wght = mesh::typeCode("WGHT");
constexpr mesh::TypeCode txuv = mesh::typeCode("TXUV");

float weightOf(const Modeler& modeler, std::uint32_t point, const char* name = "Weight") {
  float value = -1;
  const mesh::VertexMap* map = modeler.object().findMap(wght, name);
  return map != nullptr && map->get(point, &value) ? value : -1;
}

TEST(MeshEdit, ReadsSeeTheObjectAsItWasWhenTheEditBegan) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    LWPntID first = scanPoints(edit, OPLYR_FG, true).at(0);
    float half = 0.5f, read = 0;
    edit->pntVMap(edit->state, first, LWVMAP_WGHT, "Weight", 1, &half);
    edit->pntVMap(edit->state, first, LWVMAP_WGHT, "Fresh", 1, &half);
    ASSERT_NE(edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight"), nullptr);
    EXPECT_EQ(edit->pointVGet(edit->state, first, &read), 1);
    EXPECT_EQ(read, 0.25f);
    EXPECT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Fresh"), nullptr);  // not there until kept
    edit->done(edit->state, EDERR_NONE, 0);

    edit = host.begin();
    ASSERT_NE(edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Fresh"), nullptr);
    EXPECT_EQ(edit->pointVGet(edit->state, first, &read), 1);
    EXPECT_EQ(read, 0.5f);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_FALSE(modeler.misuse());
  EXPECT_EQ(weightOf(modeler, 0), 0.5f);
}

TEST(MeshEdit, DoneKeepsWithZeroAndDiscardsWithFour) {
  struct Case {
    EDError code;
    float expected;
    bool modified;
  };
  for (Case c : {Case{EDERR_NONE, 0.5f, true}, Case{EDERR_DISCARD, 0.25f, false}}) {
    Modeler modeler(testing::smallObject());
    runAsActivation(modeler, [&](const Host& host) {
      MeshEditOp* edit = host.begin();
      float half = 0.5f;
      edit->pntVMap(edit->state, scanPoints(edit, OPLYR_FG, true).at(0), LWVMAP_WGHT, "Weight", 1, &half);
      edit->done(edit->state, c.code, 0);
    });
    EXPECT_EQ(weightOf(modeler, 0), c.expected) << c.code;
    EXPECT_EQ(modeler.object().findMap(wght, "Weight")->modified, c.modified) << c.code;
    EXPECT_EQ(modeler.journal().changes.size(), c.code == EDERR_NONE ? 1u : 0u);
    ASSERT_EQ(modeler.journal().edits.size(), 1u);
    EXPECT_EQ(modeler.journal().edits[0].doneCode, c.code);
    EXPECT_EQ(modeler.journal().edits[0].selectionMode, 1);
  }
}

TEST(MeshEdit, WritesApplyInOrderAndAreCountedPerMap) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    float one = 1, two = 2, uv[2] = {0.7f, 0.8f};
    edit->pntVMap(edit->state, points[1], LWVMAP_WGHT, "Weight", 1, &one);
    edit->pntVMap(edit->state, points[1], LWVMAP_WGHT, "Weight", 1, &two);    // the later write wins
    edit->pntVMap(edit->state, points[0], LWVMAP_WGHT, "Weight", 1, nullptr);  // removes 0.25
    edit->pntVMap(edit->state, points[3], LWVMAP_WGHT, "Weight", 1, nullptr);  // nothing to remove
    edit->pntVMap(edit->state, points[2], LWVMAP_WGHT, "Made", 1, nullptr);    // makes no map
    edit->pntVMap(edit->state, points[2], LWVMAP_WGHT, "Made", 1, &one);       // makes it
    edit->pntVPMap(edit->state, points[2], polygons[0], LWVMAP_TXUV, "UV", 2, uv);
    edit->pntVPMap(edit->state, points[0], polygons[1], LWVMAP_TXUV, "UV", 2, nullptr);
    edit->pntVPMap(edit->state, points[0], polygons[0], LWVMAP_TXUV, "UV", 2, nullptr);  // absent
    edit->done(edit->state, EDERR_NONE, 0);
  });
  ASSERT_FALSE(modeler.misuse()) << modeler.misuse()->what;
  EXPECT_EQ(weightOf(modeler, 1), 2.0f);
  EXPECT_EQ(weightOf(modeler, 0), -1.0f);
  EXPECT_EQ(weightOf(modeler, 2, "Made"), 1.0f);
  const mesh::VertexMap* uv = modeler.object().findMap(txuv, "UV");
  float value[2];
  ASSERT_TRUE(uv->getOnPolygon(2, 0, value));
  EXPECT_EQ(value[1], 0.8f);
  EXPECT_FALSE(uv->hasOnPolygon(0, 1));
  EXPECT_TRUE(uv->has(0));  // the point value stays

  const std::vector<MapChange>& changes = modeler.journal().changes;
  ASSERT_EQ(changes.size(), 3u);
  auto expectChange = [](const MapChange& c, const char* name, bool created, std::size_t set, std::size_t removed,
                         std::size_t polygonSet, std::size_t polygonRemoved) {
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.created, created) << name;
    EXPECT_EQ(c.pointsSet, set) << name;
    EXPECT_EQ(c.pointsRemoved, removed) << name;
    EXPECT_EQ(c.polygonValuesSet, polygonSet) << name;
    EXPECT_EQ(c.polygonValuesRemoved, polygonRemoved) << name;
  };
  expectChange(changes[0], "Weight", false, 1, 1, 0, 0);  // point 1, written twice, is one point set
  expectChange(changes[1], "Made", true, 1, 0, 0, 0);
  expectChange(changes[2], "UV", false, 0, 0, 1, 1);
}

// What changed is told apart from what was written: the same bits again are
// no change, a value given and taken away within the edit is none either.
TEST(MeshEdit, ChangesCountValuesThatDifferFromWhatTheMapHeldBefore) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    float quarter = 0.25f, half = 0.5f, negativeQuarter = -0.25f, uv[2] = {0.3f, 0.4f}, otherUv[2] = {0.3f, 0.5f};
    edit->pntVMap(edit->state, points[0], LWVMAP_WGHT, "Weight", 1, &half);
    edit->pntVMap(edit->state, points[0], LWVMAP_WGHT, "Weight", 1, &quarter);  // back to what it held
    edit->pntVMap(edit->state, points[1], LWVMAP_WGHT, "Weight", 1, &half);     // gained
    edit->pntVMap(edit->state, points[2], LWVMAP_WGHT, "Weight", 1, &half);
    edit->pntVMap(edit->state, points[2], LWVMAP_WGHT, "Weight", 1, nullptr);  // given and taken away
    edit->pntVMap(edit->state, points[3], LWVMAP_WGHT, "Weight", 1, &negativeQuarter);
    edit->pntVPMap(edit->state, points[0], polygons[1], LWVMAP_TXUV, "UV", 2, uv);   // the same bits
    edit->pntVPMap(edit->state, points[0], polygons[0], LWVMAP_TXUV, "UV", 2, otherUv);  // gained
    edit->pntVMap(edit->state, points[0], LWVMAP_TXUV, "UV", 2, nullptr);                // cleared
    edit->done(edit->state, EDERR_NONE, 0);
  });
  ASSERT_FALSE(modeler.misuse()) << modeler.misuse()->what;
  const std::vector<MapChange>& changes = modeler.journal().changes;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].pointsSet, 3u);
  EXPECT_EQ(changes[0].pointsRemoved, 1u);
  EXPECT_EQ(changes[0].pointsChanged, 2u) << "points 1 and 3";
  EXPECT_EQ(changes[0].pointsCleared, 0u);
  EXPECT_EQ(changes[1].polygonValuesSet, 2u);
  EXPECT_EQ(changes[1].polygonValuesChanged, 1u);
  EXPECT_EQ(changes[1].pointsCleared, 1u);
  EXPECT_TRUE(changes[1].changedAnything());
}

// A selection set's values have no floats: being there is the whole value.
TEST(MeshEdit, ChangesOfASelectionSetCountPointsThatJoinOrLeaveIt) {
  mesh::Object object = testing::smallObject();
  mesh::VertexMap& set = object.addMap(mesh::typeCode("PICK"), "Set", 0);
  set.set(0, nullptr);
  set.set(2, nullptr);
  Modeler modeler(std::move(object));
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    float none = 0;
    edit->pntVMap(edit->state, points[0], LWVMAP_PICK, "Set", 0, &none);    // in it already
    edit->pntVMap(edit->state, points[1], LWVMAP_PICK, "Set", 0, &none);    // joins
    edit->pntVMap(edit->state, points[2], LWVMAP_PICK, "Set", 0, nullptr);  // leaves
    edit->done(edit->state, EDERR_NONE, 0);
  });
  ASSERT_FALSE(modeler.misuse()) << modeler.misuse()->what;
  ASSERT_EQ(modeler.journal().changes.size(), 1u);
  const MapChange& change = modeler.journal().changes[0];
  EXPECT_EQ(change.pointsSet, 2u);
  EXPECT_EQ(change.pointsRemoved, 1u);
  EXPECT_EQ(change.pointsChanged, 1u) << "point 1";
  EXPECT_EQ(change.pointsCleared, 1u) << "point 2";
}

TEST(MeshEdit, FirstWriteMakesTheMapWithItsDimensionAndOthersFitIt) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    float morph[3] = {1, 2, 3}, shorter = 9;
    edit->pntVMap(edit->state, points[0], LWVMAP_SPOT, "Spot", 3, morph);
    edit->pntVMap(edit->state, points[1], LWVMAP_SPOT, "Spot", 1, &shorter);
    edit->done(edit->state, EDERR_NONE, 0);
  });
  const mesh::VertexMap* spot = modeler.object().findMap(mesh::typeCode("SPOT"), "Spot");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->dimension(), 3);
  float value[3];
  ASSERT_TRUE(spot->get(1, value));
  EXPECT_EQ(value[0], 9.0f);
  EXPECT_EQ(value[2], 0.0f);
}

TEST(MeshEdit, PerPolygonReadsDoNotFallBackToThePointValue) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    float uv[2] = {};
    ASSERT_NE(edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "UV"), nullptr);
    EXPECT_EQ(edit->pointVPGet(edit->state, points[0], polygons[1], uv), 1);
    EXPECT_EQ(uv[0], 0.3f);
    EXPECT_EQ(edit->pointVPGet(edit->state, points[0], polygons[0], uv), 0);
    EXPECT_EQ(edit->pointVGet(edit->state, points[0], uv), 1);
    EXPECT_EQ(uv[0], 0.1f);
    EXPECT_EQ(edit->pointVGet(edit->state, points[1], uv), 0);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_FALSE(modeler.misuse());
}

TEST(MeshEdit, MapsAreSelectedByNameOrHandle) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    LWPntID first = scanPoints(edit, OPLYR_FG, true).at(0);
    LWVMapID weight = edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight");
    LWVMapID uv = edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "UV");
    EXPECT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "Weight"), nullptr);  // the type counts
    ASSERT_NE(weight, nullptr);
    ASSERT_NE(uv, weight);
    edit->done(edit->state, EDERR_DISCARD, 0);

    edit = host.begin();  // handles of an earlier edit stay good
    float value[2];
    EXPECT_EQ(edit->pointVSet(edit->state, weight, 0, nullptr), weight);
    EXPECT_EQ(edit->pointVGet(edit->state, first, value), 1);
    EXPECT_EQ(value[0], 0.25f);
    EXPECT_EQ(edit->pointVSet(edit->state, uv, 0, nullptr), uv);
    EXPECT_EQ(edit->pointVGet(edit->state, first, value), 1);
    EXPECT_EQ(value[0], 0.1f);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_FALSE(modeler.misuse());
}

TEST(MeshEdit, ReadingWithNoMapSelectedAnswersZeroAndIsAMisuse) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    LWPntID first = scanPoints(edit, OPLYR_FG, true).at(0);
    float value = 0;
    EXPECT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Missing"), nullptr);
    EXPECT_EQ(edit->pointVGet(edit->state, first, &value), 0);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "pointVGet");
}

TEST(MeshEdit, PointCountsByLayerSetAndSelection) {
  struct Case {
    int32_t layers, mode, expected;
  };
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    for (Case c : {Case{OPLYR_FG, EDCOUNT_ALL, 4}, Case{OPLYR_FG, EDCOUNT_SELECT, 2}, Case{OPLYR_BG, EDCOUNT_ALL, 2},
                   Case{OPLYR_BG, EDCOUNT_SELECT, 1}})
      EXPECT_EQ(edit->pointCount(edit->state, c.layers, c.mode), c.expected) << c.layers << " " << c.mode;
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_FALSE(modeler.misuse());
}

TEST(MeshEdit, ScansDeliverTheLayerSetInObjectOrderWithItsRecords) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [&](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> all = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPntID> selected = scanPoints(edit, OPLYR_FG, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(selected, (std::vector<LWPntID>{all[0], all[2]}));
    EXPECT_EQ(scanPoints(edit, OPLYR_BG, false).size(), 2u);

    struct Seen {
      std::vector<EDPointInfo> records;
    } seen;
    edit->pointScan(
        edit->state,
        [](void* data, const EDPointInfo* info) -> int32_t {
          static_cast<Seen*>(data)->records.push_back(*info);
          return 0;
        },
        &seen, OPLYR_BG);
    ASSERT_EQ(seen.records.size(), 2u);
    EXPECT_EQ(seen.records[1].layer, 2);  // the Modeler's numbering: file number + 1
    EXPECT_EQ(seen.records[1].flags & EDDF_SELECT, EDDF_SELECT);
    EXPECT_EQ(seen.records[1].position[0], 1.0);
    EXPECT_EQ(seen.records[1].position[2], 1.0);
    EXPECT_EQ(seen.records[0].flags & EDDF_SELECT, 0);

    const EDPointInfo* info = edit->pointInfo(edit->state, all[2]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pnt, all[2]);
    EXPECT_EQ(info->position[1], 1.0);
    double position[3] = {};
    edit->pointPos(edit->state, all[3], position);
    EXPECT_EQ(position[0], 0.0);
    EXPECT_EQ(position[1], 1.0);

    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    ASSERT_EQ(polygons.size(), 2u);
    const EDPolygonInfo* polygon = edit->polyInfo(edit->state, polygons[1]);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->pol, polygons[1]);
    ASSERT_EQ(polygon->numPnts, 3);
    EXPECT_EQ(polygon->points[0], all[0]);
    EXPECT_EQ(polygon->points[1], all[2]);
    EXPECT_EQ(polygon->points[2], all[3]);
    EXPECT_EQ(scanPolygons(edit, OPLYR_BG).size(), 1u);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_FALSE(modeler.misuse());
}

TEST(MeshEdit, IdentifiersAreOpaqueDistinctAndStableAcrossEdits) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPntID> background = scanPoints(edit, OPLYR_BG, false);
    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    LWVMapID map = edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight");
    edit->done(edit->state, EDERR_DISCARD, 0);

    std::set<std::uintptr_t> values;
    for (LWPntID p : points) values.insert(reinterpret_cast<std::uintptr_t>(p));
    for (LWPntID p : background) values.insert(reinterpret_cast<std::uintptr_t>(p));
    for (LWPolID q : polygons) values.insert(reinterpret_cast<std::uintptr_t>(q));
    values.insert(reinterpret_cast<std::uintptr_t>(map));
    EXPECT_EQ(values.size(), 9u);
    for (std::uintptr_t v : values) EXPECT_GT(v, 0xffffu) << "looks like a small integer";
    // Not in scan order, nor evenly spaced: a module must not lean on either.
    EXPECT_FALSE(std::is_sorted(points.begin(), points.end()) &&
                 std::is_sorted(background.begin(), background.end()));
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(points[1]) - reinterpret_cast<std::uintptr_t>(points[0]),
              reinterpret_cast<std::uintptr_t>(points[2]) - reinterpret_cast<std::uintptr_t>(points[1]));

    edit = host.begin();
    EXPECT_EQ(scanPoints(edit, OPLYR_FG, false), points);
    EXPECT_EQ(scanPolygons(edit, OPLYR_FG), polygons);
    EXPECT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight"), map);
    // A point's identifier is no polygon's, and the other way round.
    EXPECT_EQ(edit->polyInfo(edit->state, reinterpret_cast<LWPolID>(points[0])), nullptr);
    EXPECT_EQ(edit->pointInfo(edit->state, reinterpret_cast<LWPntID>(polygons[0])), nullptr);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  ASSERT_EQ(modeler.journal().misuses.size(), 2u);
  EXPECT_EQ(modeler.journal().misuses[0].operation, "polyInfo");
  EXPECT_EQ(modeler.journal().misuses[1].operation, "pointInfo");
}

TEST(MeshEdit, RefusedEditsAnswerNullAndAreRecorded) {
  Modeler modeler(testing::smallObject());
  modeler.settings().refusedEdits = {2};
  std::vector<bool> opened;
  runAsActivation(modeler, [&](const Host& host) {
    for (int i = 0; i < 3; ++i) {
      MeshEditOp* edit = host.begin(0x8001);
      opened.push_back(edit != nullptr);
      if (edit != nullptr) edit->done(edit->state, EDERR_DISCARD, 0);
    }
  });
  EXPECT_EQ(opened, (std::vector<bool>{true, false, true}));
  ASSERT_EQ(modeler.journal().edits.size(), 3u);
  EXPECT_TRUE(modeler.journal().edits[1].refused);
  EXPECT_FALSE(modeler.journal().edits[1].doneCode);
  EXPECT_EQ(modeler.journal().edits[2].selectionMode, 0x8001);
  EXPECT_FALSE(modeler.misuse());
}

TEST(MeshEdit, ScansStopAtANonzeroAnswer) {
  Modeler modeler(testing::smallObject());
  int visits = 0;
  runAsActivation(modeler, [&](const Host& host) {
    MeshEditOp* edit = host.begin();
    edit->pointScan(
        edit->state,
        [](void* data, const EDPointInfo*) -> int32_t {
          ++*static_cast<int*>(data);
          return 7;
        },
        &visits, OPLYR_FG);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_EQ(visits, 1);
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "pointScan");
}

TEST(MeshEdit, WritesToAPolygonThePointIsNoCornerOfAreRefused) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    std::vector<LWPntID> points = scanPoints(edit, OPLYR_FG, false);
    std::vector<LWPolID> polygons = scanPolygons(edit, OPLYR_FG);
    float uv[2] = {};
    EXPECT_NE(edit->pntVPMap(edit->state, points[3], polygons[0], LWVMAP_TXUV, "UV", 2, uv), EDERR_NONE);
    edit->done(edit->state, EDERR_NONE, 0);
  });
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "pntVPMap");
  EXPECT_FALSE(modeler.object().findMap(txuv, "UV")->hasOnPolygon(3, 0));
}

}  // namespace
}  // namespace modeler
