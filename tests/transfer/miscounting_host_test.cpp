// The gathering against a host whose scans deliver more or fewer elements
// than its counts said: nothing is stored past an array, and every later step
// reads only entries that were filled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/coincidence.h"
#include "commands/transfer/point_gathering.h"
#include "commands/transfer/scan_callbacks.h"
#include "tests/module/test_heap.h"

namespace {

LWPntID pointAt(std::uintptr_t n) { return reinterpret_cast<LWPntID>(n); }

struct ScriptedPoint {
  std::uintptr_t id;
  double position[3];
  bool selected;
};

// Each scan of a layer set delivers the next list of its script.
struct Script {
  std::int32_t selectedCount = 0;  // what pointCount says
  std::vector<std::vector<ScriptedPoint>> foregroundScans, backgroundScans;
  std::vector<std::vector<std::vector<std::uintptr_t>>> foregroundPolygonScans, backgroundPolygonScans;
  std::size_t pointScans[3] = {0, 0, 0}, polygonScans[3] = {0, 0, 0};
  std::vector<ScriptedPoint> delivered;  // for pointPos

  static Script& of(EDStateRef state) { return *reinterpret_cast<Script*>(state); }

  const std::vector<ScriptedPoint>& nextPoints(std::int32_t layers) {
    auto& scans = layers == OPLYR_FG ? foregroundScans : backgroundScans;
    std::size_t k = pointScans[layers]++;
    static const std::vector<ScriptedPoint> none;
    return k < scans.size() ? scans[k] : none;
  }
  const std::vector<std::vector<std::uintptr_t>>& nextPolygons(std::int32_t layers) {
    auto& scans = layers == OPLYR_FG ? foregroundPolygonScans : backgroundPolygonScans;
    std::size_t k = polygonScans[layers]++;
    static const std::vector<std::vector<std::uintptr_t>> none;
    return k < scans.size() ? scans[k] : none;
  }
};

std::int32_t scriptedCount(EDStateRef state, std::int32_t, std::int32_t) { return Script::of(state).selectedCount; }

EDError scriptedPointScan(EDStateRef state, EDPointScanFunc* callback, void* data, std::int32_t layers) {
  for (const ScriptedPoint& p : Script::of(state).nextPoints(layers)) {
    EDPointInfo info = {pointAt(p.id), nullptr, layers, p.selected ? EDDF_SELECT : 0, {p.position[0], p.position[1], p.position[2]}};
    callback(data, &info);
  }
  return EDERR_NONE;
}

EDError scriptedFastScan(EDStateRef state, EDFastPointScanFunc* callback, void* data, std::int32_t layers,
                         std::int32_t selectedOnly) {
  Script& script = Script::of(state);
  for (const ScriptedPoint& p : script.nextPoints(layers)) {
    if (selectedOnly && !p.selected) continue;
    script.delivered.push_back(p);
    callback(data, pointAt(p.id));
  }
  return EDERR_NONE;
}

void scriptedPosition(EDStateRef state, LWPntID point, double position[3]) {
  for (const ScriptedPoint& p : Script::of(state).delivered)
    if (pointAt(p.id) == point) {
      for (int axis = 0; axis < 3; ++axis) position[axis] = p.position[axis];
      return;
    }
}

EDError scriptedPolyScan(EDStateRef state, EDPolyScanFunc* callback, void* data, std::int32_t layers) {
  std::uintptr_t polygon = 0x100;
  for (const std::vector<std::uintptr_t>& corners : Script::of(state).nextPolygons(layers)) {
    std::vector<LWPntID> points;
    for (std::uintptr_t id : corners) points.push_back(pointAt(id));
    EDPolygonInfo info = {reinterpret_cast<LWPolID>(++polygon), nullptr, layers, 0, std::int32_t(points.size()), points.data()};
    callback(data, &info);
  }
  return EDERR_NONE;
}

class MiscountingHost : public testing::TestWithParam<int> {
 protected:
  Script script;
  MeshEditOp edit = {};
  TransferContext context = {};
  TransferCounts counts = {};

  void SetUp() override {
    testheap::reset();
    edit.state = reinterpret_cast<EDStateRef>(&script);
    edit.pointCount = scriptedCount;
    edit.pointScan = scriptedPointScan;
    edit.fastPointScan = scriptedFastScan;
    edit.pointPos = scriptedPosition;
    edit.polyScan = scriptedPolyScan;
    context.edit = &edit;
  }
  void TearDown() override {
    releaseTransferMemory(&context);
    EXPECT_TRUE(testheap::state().held.empty());
  }
  int build() const { return GetParam(); }
};

std::vector<ScriptedPoint> selectedAt(std::initializer_list<std::uintptr_t> ids) {
  std::vector<ScriptedPoint> points;
  for (std::uintptr_t id : ids) points.push_back({id, {double(id), 0, 0}, true});
  return points;
}

TEST_P(MiscountingHost, StoresNoMoreSelectedPointsThanCounted) {
  script.selectedCount = 2;
  script.foregroundScans = {selectedAt({1, 2, 3, 4})};
  script.backgroundScans = {selectedAt({9})};
  ASSERT_EQ(countBackgroundPoints(&context, &counts, build()), gatherOk);
  countSelectedPoints(&context, &counts);
  ASSERT_EQ(gatherSelectedSamples(&context, &counts, build()), gatherOk);
  EXPECT_EQ(counts.fgCount, 2);
  EXPECT_EQ(context.fgPoints[0].id, pointAt(1));
  EXPECT_EQ(context.fgPoints[1].id, pointAt(2));
  EXPECT_EQ(context.fgPoints[2].id, nullptr) << "the zero entry stays";
}

TEST_P(MiscountingHost, ShortensTheSelectionToThePointsDelivered) {
  script.selectedCount = 4;
  script.foregroundScans = {selectedAt({5, 6})};
  script.backgroundScans = {selectedAt({9})};
  ASSERT_EQ(countBackgroundPoints(&context, &counts, build()), gatherOk);
  countSelectedPoints(&context, &counts);
  ASSERT_EQ(gatherSelectedSamples(&context, &counts, build()), gatherOk);
  EXPECT_EQ(counts.fgCount, 2);
  EXPECT_EQ(context.fgPoints[2].id, nullptr);
  computeSearchBox(&context, &counts);
  EXPECT_EQ(context.boxMax[0], 6 + geometry::matchTolerance) << "only delivered points make the box";
}

TEST_P(MiscountingHost, StoresNoMoreBackgroundPointsThanCounted) {
  script.selectedCount = 1;
  script.foregroundScans = {selectedAt({0x10})};
  // Counted: two points; then four, all inside the box.
  std::vector<ScriptedPoint> atTheSelection = {{1, {16, 0, 0}, false}, {2, {16, 0, 0}, false}};
  std::vector<ScriptedPoint> more = atTheSelection;
  more.push_back({3, {16, 0, 0}, false});
  more.push_back({4, {16, 0, 0}, false});
  script.backgroundScans = {atTheSelection, more};
  ASSERT_EQ(countBackgroundPoints(&context, &counts, build()), gatherOk);
  countSelectedPoints(&context, &counts);
  ASSERT_EQ(gatherSelectedSamples(&context, &counts, build()), gatherOk);
  computeSearchBox(&context, &counts);
  ASSERT_EQ(gatherBoxSamples(&context, &counts, build()), gatherOk);
  EXPECT_EQ(counts.bgCount, 2);
  EXPECT_EQ(context.bgPoints[2].id, nullptr);
  EXPECT_EQ(context.bgPoints[2].x, 0.0) << "not even a position lands on the zero entry";
}

TEST_P(MiscountingHost, StoresNoMoreCornersThanMeasured) {
  script.foregroundPolygonScans = {{{1, 2, 3}}, {{4, 5, 6, 7, 8}, {9}}};
  script.backgroundPolygonScans = {{}, {{3, 1}}};
  measurePolygons(&context, &counts);
  EXPECT_EQ(counts.fgSlots, 3);
  EXPECT_EQ(counts.bgSlots, 0);
  EXPECT_EQ(context.fgMaxPolySize, 3);
  ASSERT_EQ(gatherIncidence(&context, &counts), gatherOk);
  EXPECT_EQ(counts.fgSlots, 3);
  EXPECT_EQ(counts.bgSlots, 0);
  EXPECT_EQ(context.fgIncidence[0].point, pointAt(4));
  EXPECT_EQ(context.fgIncidence[2].point, pointAt(6));
  EXPECT_EQ(context.fgIncidence[3].point, nullptr);
  EXPECT_EQ(context.bgIncidence[0].point, nullptr);
  EXPECT_EQ(context.scanTarget, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothScanForms, MiscountingHost, testing::Values(997, 998),
                         [](const testing::TestParamInfo<int>& build) { return "build" + std::to_string(build.param); });

}  // namespace
