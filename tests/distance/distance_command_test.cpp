// SetWgtByDist run in the emulated Modeler, loaded from the module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace {

using modeler::Channel;
using modeler::CurrentMap;
using mesh::LayerRole;
using modeler::LoadedModule;
using modeler::Message;
using modeler::Modeler;
using mesh::Object;
using mesh::typeCode;
using mesh::Vec3;

constexpr mesh::TypeCode wght = typeCode("WGHT");

const LoadedModule& countedModule() {
  static const LoadedModule module = LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  return module;
}

struct Placed {
  Vec3 position;
  bool selected = true;
  LayerRole layer = LayerRole::foreground;
};

// Layer 0 foreground, layer 1 background; points in the given (scan) order.
Object objectOf(const std::vector<Placed>& points) {
  Object object;
  object.layers.push_back(modeler::testing::layer(0, LayerRole::foreground));
  object.layers.push_back(modeler::testing::layer(1, LayerRole::background));
  for (const Placed& p : points)
    object.points.push_back({.position = p.position, .layer = p.layer == LayerRole::foreground ? 0u : 1u,
                             .selected = p.selected});
  return object;
}

std::vector<Placed> selectedAt(const std::vector<Vec3>& positions) {
  std::vector<Placed> points;
  for (const Vec3& p : positions) points.push_back({p});
  return points;
}

std::string describe(const std::vector<Message>& messages) {
  std::string text;
  for (const Message& m : messages)
    text += std::string(m.channel == Channel::info ? "info" : m.channel == Channel::error ? "error" : "warning") +
            " \"" + m.text + "\"" + (m.secondTextWasNull ? "" : " (second text not null)") + "; ";
  return text;
}

std::vector<Message> only(Channel channel, const char* text) { return {{channel, text, true}}; }

std::size_t firstCall(const modeler::Journal& journal, const std::string& name) {
  auto found = std::find(journal.calls.begin(), journal.calls.end(), name);
  return std::size_t(found - journal.calls.begin());
}

bool called(const modeler::Journal& journal, const std::string& name) {
  return firstCall(journal, name) < journal.calls.size();
}

class DistanceCommand : public testing::Test {
 protected:
  Modeler modeler;

  void use(Object object, std::string mapName = "falloff") {
    modeler.object() = std::move(object);
    modeler.settings().currentMaps[0] = CurrentMap{wght, std::move(mapName)};
  }

  std::int32_t run(const char* argument = "") {
    std::int32_t result = modeler.run(countedModule(), "SetWgtByDist", argument);
    EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
    EXPECT_EQ(modeler.heap().outstanding(), 0u) << "blocks left unreleased";
    return result;
  }

  // The weight of each point in the map, NAN where it has none.
  std::vector<float> weights(const std::string& mapName = "falloff") const {
    std::vector<float> values(modeler.object().points.size(), NAN);
    const auto* map = modeler.object().findMap(wght, mapName);
    if (map == nullptr) return values;
    for (std::uint32_t p = 0; p < values.size(); ++p) map->get(p, &values[p]);
    return values;
  }

  void expectWeights(const std::vector<float>& expected) const {
    std::vector<float> actual = weights();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(expected[i]))
        EXPECT_TRUE(std::isnan(actual[i])) << "point " << i << " was written: " << actual[i];
      else
        EXPECT_EQ(actual[i], expected[i]) << "point " << i;
    }
  }

  void expectOneEditClosedWith(std::int32_t code) const {
    const auto& edits = modeler.journal().edits;
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].selectionMode, 2);
    EXPECT_EQ(edits[0].pointBuffer, 0);
    EXPECT_EQ(edits[0].polygonBuffer, 0);
    EXPECT_EQ(edits[0].doneCode, code);
    EXPECT_EQ(edits[0].doneSelectionMode, 0);
  }
};

// Reference at the origin, then (1,0,0) and (2,0,0): distances 1 and 2 or, squared, 1 and 4.
TEST_F(DistanceCommand, FalloffIsSquaredOnlyForTheExactKeyword) {
  struct Case {
    const char* argument;
    float middle;
  } cases[] = {
      {"", 0.5f}, {"SQRT", 0.75f}, {"sqrt", 0.5f}, {"SQRT ", 0.5f}, {"SQR", 0.5f}, {nullptr, 0.5f}, {"SQRTX", 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument == nullptr ? "null argument" : "argument \"" + std::string(c.argument) + "\"");
    use(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})));
    EXPECT_EQ(run(c.argument), 0);
    expectWeights({1.0f, c.middle, 0.0f});
    EXPECT_EQ(describe(modeler.journal().messages), describe(only(Channel::info, "done.")));
    expectOneEditClosedWith(0);
  }
}

// Build 997 has only the classic scan, which delivers every foreground point
// and leaves the selection test to the module; 998 on, the fast scan.
TEST_F(DistanceCommand, ChoosesTheScanByHostBuild) {
  struct Case {
    int build;
    const char* scan;
    const char* otherScan;
  } cases[] = {{997, "pointScan", "fastPointScan"}, {998, "fastPointScan", "pointScan"}, {0, "pointScan", "fastPointScan"},
               {4095, "fastPointScan", "pointScan"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    // An unselected foreground point and a selected background point come first in scan order:
    // gathering either would make it the reference.
    use(objectOf({{{9, 9, 9}, false},
                  {{-5, 0, 0}, true, LayerRole::background},
                  {{0, 0, 0}},
                  {{0, 4, 0}},
                  {{0, 0, 0}, false},
                  {{0, 0, 8}}}));
    modeler.settings().version.build = c.build;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(called(modeler.journal(), c.scan));
    EXPECT_FALSE(called(modeler.journal(), c.otherScan));
    EXPECT_FALSE(called(modeler.journal(), "pointPos")) << "positions come from pointInfo";
    expectWeights({NAN, NAN, 1.0f, 0.5f, NAN, 0.0f});
  }
}

TEST_F(DistanceCommand, WritesTheOtherPointsInScanOrderAndTheReferenceLast) {
  for (int build : {997, 998}) {
    SCOPED_TRACE(build);
    use(objectOf(selectedAt({{3, 0, 0}, {3, 0, 4}, {3, 0, 1}, {3, 0, 2}})));
    modeler.settings().version.build = build;
    EXPECT_EQ(run(), 0);
    const auto& writes = modeler.journal().writes;
    std::vector<std::uint32_t> order;
    for (const auto& write : writes) {
      EXPECT_EQ(write.type, wght);
      EXPECT_EQ(write.name, "falloff");
      EXPECT_EQ(write.values.size(), 1u);
      EXPECT_FALSE(write.polygon);
      order.push_back(write.point);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 0}));
    expectWeights({1.0f, 0.0f, 0.75f, 0.5f});
  }
}

TEST_F(DistanceCommand, ShowsDoneAfterKeepingTheEdit) {
  use(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})));
  EXPECT_EQ(run(), 0);
  const auto& journal = modeler.journal();
  EXPECT_LT(firstCall(journal, "done"), firstCall(journal, "info"));
}

// The farthest point gets 1 - 49 * (1 / 49), which is 2^-53 in double precision, not 0.
TEST_F(DistanceCommand, FarthestWeightIsOneMinusLargestTimesItsReciprocal) {
  use(objectOf(selectedAt({{0, 0, 0}, {0, 49, 0}, {0, 7, 0}})));
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, std::ldexp(1.0f, -53), float(1.0 - 7.0 * (1.0 / 49.0))});
}

TEST_F(DistanceCommand, PointAtTheReferenceGetsOne) {
  use(objectOf(selectedAt({{1, 1, 1}, {1, 1, 1}, {1, 1, 3}})));
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, 1.0f, 0.0f});
}

TEST_F(DistanceCommand, EveryPointAtTheReferenceGetsOne) {
  for (const char* argument : {"", "SQRT"}) {
    SCOPED_TRACE(argument);
    use(objectOf(selectedAt({{-2, 5, 0.5}, {-2, 5, 0.5}, {-2, 5, 0.5}, {-2, 5, 0.5}})));
    EXPECT_EQ(run(argument), 0);
    expectWeights({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(describe(modeler.journal().messages), describe(only(Channel::info, "done.")));
    expectOneEditClosedWith(0);
  }
}

// Far from the origin a float could not tell these positions apart.
TEST_F(DistanceCommand, ComputesInDoublePrecision) {
  use(objectOf(selectedAt({{1e8, 0, 0}, {1e8 + 1, 0, 0}, {1e8 + 4, 0, 0}})));
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, 0.75f, 0.0f});
}

TEST_F(DistanceCommand, WritesUnderTheCurrentNameAsWeightsWhateverTypeTheHostReports) {
  Object object = objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  object.addMap(typeCode("PICK"), "falloff", 0).set(1, nullptr);
  use(std::move(object));
  modeler.settings().currentMaps[0] = CurrentMap{typeCode("PICK"), "falloff"};
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, 0.5f, 0.0f});
  const mesh::VertexMap* set = modeler.object().findMap(typeCode("PICK"), "falloff");
  EXPECT_TRUE(set->has(1));
  EXPECT_EQ(set->pointValueCount(), 1u) << "the selection set of the same name is not written";
}

TEST_F(DistanceCommand, OverwritesExistingWeightsOnlyOnSelectedPoints) {
  Object object = objectOf({{{0, 0, 0}}, {{4, 0, 0}, false}, {{1, 0, 0}}, {{2, 0, 0}}});
  auto& map = object.addMap(wght, "falloff", 1);
  for (std::uint32_t p = 0; p < 4; ++p) {
    float value = 0.125f * float(p + 1);
    map.set(p, &value);
  }
  use(std::move(object));
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, 0.25f, 0.5f, 0.0f});
}

// Every way the command stops early: its message and channel, its result and its edit.
TEST_F(DistanceCommand, StopsWithItsMessageResultAndEdit) {
  struct Case {
    const char* label;
    std::vector<Placed> points;
    std::string withheld;       // a service GlobalFunc answers null for
    bool noCurrentMap = false;
    bool refuseEdit = false;
    std::int32_t result;
    std::vector<Message> messages;
    int edits;                  // 0 or 1, closed with 4
  } cases[] = {
      {"no messages", selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "Info Messages 2", false, false, 2, {}, 0},
      {"no state query", selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "LWM: State Query 3", false, false, 2, {}, 0},
      {"no current weight map", selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "", true, false, 0,
       only(Channel::warning, "not select WHGT map"), 0},
      {"edit refused", selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), "", false, true, 2, {}, 0},
      {"two selected", {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}, false}}, "", false, false, 0,
       only(Channel::warning, "need select 3 pts or more."), 1},
      {"none selected", {{{0, 0, 0}, false}}, "", false, false, 0,
       only(Channel::warning, "need select 3 pts or more."), 1},
      {"empty object", {}, "", false, false, 0, only(Channel::warning, "need select 3 pts or more."), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    use(objectOf(c.points));
    modeler.settings().withheldServices.clear();
    if (!c.withheld.empty()) modeler.settings().withheldServices.insert(c.withheld);
    if (c.noCurrentMap) modeler.settings().currentMaps[0].reset();
    modeler.settings().refusedEdits.clear();
    if (c.refuseEdit) modeler.settings().refusedEdits.insert(1);

    EXPECT_EQ(run(), c.result);
    const auto& journal = modeler.journal();
    EXPECT_EQ(describe(journal.messages), describe(c.messages));
    EXPECT_TRUE(journal.writes.empty());
    EXPECT_TRUE(journal.changes.empty());
    EXPECT_EQ(modeler.object().findMap(wght, "falloff"), nullptr);
    if (c.edits == 0) {
      EXPECT_TRUE(std::all_of(journal.edits.begin(), journal.edits.end(), [](const auto& e) { return e.refused; }));
      EXPECT_FALSE(called(journal, "pointCount"));
    } else {
      expectOneEditClosedWith(4);
      EXPECT_LT(firstCall(journal, "warning"), firstCall(journal, "done")) << "the warning comes before done";
    }
  }
}

TEST_F(DistanceCommand, RunsWithoutTheObjectService) {
  use(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})));
  modeler.settings().withheldServices = {"Scene Objects 4", "LWPanelServices"};
  EXPECT_EQ(run(), 0);
  expectWeights({1.0f, 0.5f, 0.0f});
}

// Refuse each heap request in turn: the edit is discarded before "err", and nothing is leaked.
TEST_F(DistanceCommand, ReportsEveryRefusedRequestAfterDiscardingTheEdit) {
  use(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})));
  EXPECT_EQ(run(), 0);
  const std::size_t requests = modeler.heap().requests();
  ASSERT_GT(requests, 0u);
  for (std::size_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(k);
    use(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})));
    modeler.heap().failRequest(k);
    EXPECT_EQ(run(), 0);
    const auto& journal = modeler.journal();
    EXPECT_EQ(describe(journal.messages), describe(only(Channel::error, "err")));
    expectOneEditClosedWith(4);
    EXPECT_LT(firstCall(journal, "done"), firstCall(journal, "error"));
    EXPECT_TRUE(journal.writes.empty());
    EXPECT_EQ(modeler.object().findMap(wght, "falloff"), nullptr);
  }
  modeler.heap().failRequest(0);
}

// The scan and the count disagree: the count sizes the arrays, the scan decides what is written.
TEST_F(DistanceCommand, TrustsTheScanWithinTheCountedRoom) {
  struct Case {
    const char* label;
    std::int32_t reported;  // what pointCount answers for the selected foreground points
    std::vector<Placed> points;
    std::vector<float> expected;
    std::vector<Message> messages;
    std::int32_t doneCode;
  } cases[] = {
      // Only the first three delivered fit; the farthest of them sets the falloff.
      {"more delivered", 3, selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {8, 0, 0}}),
       {1.0f, 0.5f, 0.0f, NAN, NAN}, only(Channel::info, "done."), 0},
      {"fewer delivered", 6, selectedAt({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}), {1.0f, 0.75f, 0.0f},
       only(Channel::info, "done."), 0},
      {"only the reference delivered", 3, selectedAt({{5, 0, 0}}), {1.0f}, only(Channel::info, "done."), 0},
      {"two delivered", 3, selectedAt({{0, 0, 0}, {2, 0, 0}}), {1.0f, 0.0f}, only(Channel::info, "done."), 0},
      {"none delivered", 3, {{{0, 0, 0}, false}, {{1, 0, 0}, false}}, {NAN, NAN},
       only(Channel::warning, "need select 3 pts or more."), 4},
  };
  for (int build : {997, 998}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + ", build " + std::to_string(build));
      use(objectOf(c.points));
      modeler.settings().version.build = build;
      modeler.settings().selectedPointCount = c.reported;
      EXPECT_EQ(run(), 0);
      expectWeights(c.expected);
      EXPECT_EQ(describe(modeler.journal().messages), describe(c.messages));
      expectOneEditClosedWith(c.doneCode);
    }
  }
}

TEST(DistanceCommandShipped, RunsFromTheShippedModule) {
  const LoadedModule module = LoadedModule::open(BRACKWEN_MODULE_FILE);
  Modeler modeler(objectOf(selectedAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})));
  modeler.settings().currentMaps[0] = CurrentMap{wght, "falloff"};
  EXPECT_EQ(modeler.run(module, "SetWgtByDist", "SQRT"), 0);
  EXPECT_FALSE(modeler.misuse());
  float weight = 0;
  ASSERT_TRUE(modeler.object().findMap(wght, "falloff")->get(1, &weight));
  EXPECT_EQ(weight, 0.75f);
}

}  // namespace
