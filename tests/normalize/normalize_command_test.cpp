// NormalizeWghtMap through the loaded module, with a scripted user on its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

namespace {

using modeler::Channel;
using modeler::Modeler;
using modeler::UserAction;

const auto wght = mesh::typeCode("WGHT");

const modeler::LoadedModule& countedModule() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  return module;
}

// A weight map of the fixture: its name and one value per point, nullopt for none.
struct WeightMap {
  std::string name;
  std::vector<std::optional<float>> values;
};

// "W0", "W1", ...; appended rather than concatenated, which mingw's g++ 12 misreads as overlapping copies.
std::string weightMapName(std::size_t index) {
  std::string name = "W";
  name += std::to_string(index);
  return name;
}

// One foreground layer with a point per entry of selected, lying along x, and
// the weight maps in the host's order.
mesh::Object weightObject(const std::vector<bool>& selected, const std::vector<WeightMap>& maps) {
  mesh::Object object;
  mesh::Layer layer;
  layer.role = mesh::LayerRole::foreground;
  object.layers.push_back(layer);
  for (std::size_t p = 0; p < selected.size(); ++p) {
    mesh::Point point;
    point.position = {double(p), 0, 0};
    point.selected = selected[p];
    object.points.push_back(point);
  }
  for (const WeightMap& map : maps) {
    mesh::VertexMap& made = object.addMap(wght, map.name, 1);
    for (std::uint32_t p = 0; p < map.values.size(); ++p)
      if (map.values[p]) made.set(p, &*map.values[p]);
  }
  return object;
}

std::optional<float> storedWeight(const Modeler& host, const std::string& map, std::uint32_t point) {
  const mesh::VertexMap* found = host.object().findMap(wght, map);
  float value = 0;
  if (found == nullptr || !found->get(point, &value)) return std::nullopt;
  return value;
}

std::size_t callsNamed(const Modeler& host, const std::string& name) {
  const auto& calls = host.journal().calls;
  return std::size_t(std::count(calls.begin(), calls.end(), name));
}

// Index of the n-th call of that name (0-based n), or calls.size().
std::size_t callIndex(const Modeler& host, const std::string& name, std::size_t n = 0) {
  const auto& calls = host.journal().calls;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == name && n-- == 0) return i;
  return calls.size();
}

std::vector<std::string> messageTexts(const Modeler& host, Channel channel) {
  std::vector<std::string> texts;
  for (const modeler::Message& message : host.journal().messages)
    if (message.channel == channel) texts.push_back(message.text);
  return texts;
}

std::size_t reselections(const Modeler& host) {
  std::size_t count = 0;
  for (const modeler::HostCommand& command : host.journal().commands) count += command.name == "SELECTVMAP";
  return count;
}

// Every edit that opened was closed exactly once, nothing is held, nothing misused.
void expectCleanEnd(Modeler& host) {
  for (const modeler::EditRecord& edit : host.journal().edits)
    EXPECT_EQ(edit.doneCode.has_value(), !edit.refused);
  EXPECT_EQ(host.heap().outstanding(), 0u);
  EXPECT_FALSE(host.misuse().has_value()) << host.misuse()->operation << ": " << host.misuse()->what;
}

// Chooses every listed map (key 113) and confirms.
std::vector<UserAction> chooseAll() { return {UserAction::key(113), UserAction::confirm()}; }

std::vector<UserAction> chooseRows(std::initializer_list<int> rows) {
  std::vector<UserAction> script;
  for (int row : rows) script.push_back(UserAction::click(row));
  script.push_back(UserAction::confirm());
  return script;
}

void rememberCurrentWeightMap(Modeler& host, const std::string& name) {
  host.settings().currentMaps[0] = modeler::CurrentMap{wght, name};
}

int runNormalize(Modeler& host, std::vector<UserAction> script) {
  host.panels().enqueue(std::move(script));
  return host.run(countedModule(), "NormalizeWghtMap");
}

// ---- The values written ------------------------------------------------

struct NumericCase {
  const char* what;
  std::vector<std::optional<float>> before;  // one per chosen map, on the one selected point
  std::vector<std::optional<float>> after;
  std::size_t writes;  // values the host is asked to write
};

void PrintTo(const NumericCase& c, std::ostream* out) { *out << c.what; }

class NormalizeValues : public testing::TestWithParam<NumericCase> {};

TEST_P(NormalizeValues, RescalesThePositiveValuesOfThePoint) {
  const NumericCase& c = GetParam();
  // Point 1 is unselected and holds 1.0 in every map, so that every map is a candidate.
  std::vector<WeightMap> maps;
  for (std::size_t j = 0; j < c.before.size(); ++j)
    maps.push_back({weightMapName(j), {c.before[j], 1.0f}});
  Modeler host(weightObject({true, false}, maps));
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);

  for (std::size_t j = 0; j < c.before.size(); ++j) {
    std::optional<float> stored = storedWeight(host, maps[j].name, 0);
    EXPECT_EQ(storedWeight(host, maps[j].name, 1), 1.0f) << "the unselected point is left alone";
    ASSERT_EQ(stored.has_value(), c.after[j].has_value()) << maps[j].name;
    if (!stored) continue;
    if (std::isnan(*c.after[j])) {
      EXPECT_TRUE(std::isnan(*stored)) << maps[j].name;
    } else {
      EXPECT_EQ(*stored, *c.after[j]) << maps[j].name;
    }
  }
  EXPECT_EQ(callsNamed(host, "pntVMap"), c.writes);
  EXPECT_TRUE(messageTexts(host, Channel::warning).empty());
  EXPECT_TRUE(messageTexts(host, Channel::error).empty());
  expectCleanEnd(host);
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeValues,
    testing::Values(NumericCase{"two positive values", {0.5f, 1.5f}, {0.25f, 0.75f}, 2},
                    NumericCase{"zero and negative left out", {0.5f, 0.0f, -0.3f}, {1.0f, 0.0f, -0.3f}, 1},
                    NumericCase{"one positive value becomes exactly 1", {0.3f, std::nullopt}, {1.0f, std::nullopt}, 1},
                    NumericCase{"values above 1 scaled down", {2.0f, 2.0f}, {0.5f, 0.5f}, 2},
                    NumericCase{"no positive value", {0.0f, -1.0f, std::nullopt}, {0.0f, -1.0f, std::nullopt}, 0},
                    NumericCase{"NaN left out", {nan, 0.25f}, {nan, 1.0f}, 1},
                    NumericCase{"an infinite value keeps the point as it is", {inf, 0.5f}, {inf, 0.5f}, 0},
                    NumericCase{"a sum beyond the float range keeps the point as it is",
                                {3e38f, 3e38f},
                                {3e38f, 3e38f},
                                0}));

// Values left out are not written at all: the host sees one pntVMap per kept value.
TEST(NormalizeWrites, OnlyTheKeptValuesAreWritten) {
  Modeler host(weightObject({true, true, true}, {{"A", {0.5f, 0.0f, std::nullopt}},
                                                 {"B", {-0.3f, 0.0f, 2.0f}},
                                                 {"C", {1.5f, std::nullopt, 2.0f}}}));
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  EXPECT_EQ(callsNamed(host, "pntVMap"), 4u);  // A0, C0, B2, C2
  EXPECT_EQ(storedWeight(host, "A", 0), 0.25f);
  EXPECT_EQ(storedWeight(host, "B", 0), -0.3f);
  EXPECT_EQ(storedWeight(host, "C", 0), 0.75f);
  EXPECT_EQ(storedWeight(host, "A", 1), 0.0f);
  EXPECT_EQ(storedWeight(host, "B", 1), 0.0f);
  EXPECT_EQ(storedWeight(host, "A", 2), std::nullopt);
  EXPECT_EQ(storedWeight(host, "B", 2), 0.5f);
  EXPECT_EQ(storedWeight(host, "C", 2), 0.5f);
  expectCleanEnd(host);
}

// The sum is a float accumulated in the chosen maps' order. 1 followed by
// sixteen values of 3e-8 sums to exactly 1 (each small value is below half a
// float step at 1) where a double sum would not; the small values first add
// up to a float sum above 1.
float floatSum(const std::vector<float>& values) {
  float sum = 0;
  for (float v : values) sum += v;
  return sum;
}

TEST(NormalizeWrites, SumsInSinglePrecisionInTheMapsOrder) {
  const std::vector<float> smallValues(16, 3e-8f);
  std::vector<float> largeFirst = smallValues, largeLast = smallValues;
  largeFirst.insert(largeFirst.begin(), 1.0f);
  largeLast.push_back(1.0f);

  double doubleSum = 0;
  for (float v : largeFirst) doubleSum += v;
  ASSERT_EQ(floatSum(largeFirst), 1.0f);
  ASSERT_NE(float(1.0 / doubleSum), 1.0f) << "a double sum must give another value";
  ASSERT_NE(floatSum(largeLast), 1.0f) << "the order must matter";

  for (const std::vector<float>& values : {largeFirst, largeLast}) {
    SCOPED_TRACE(values[0] == 1.0f ? "the large value first" : "the large value last");
    std::vector<WeightMap> maps;
    for (std::size_t j = 0; j < values.size(); ++j) maps.push_back({weightMapName(j), {values[j]}});
    Modeler host(weightObject({true}, maps));
    ASSERT_EQ(runNormalize(host, chooseAll()), 0);
    const float sum = floatSum(values);
    for (std::size_t j = 0; j < values.size(); ++j)
      EXPECT_EQ(storedWeight(host, maps[j].name, 0), values[j] / sum) << maps[j].name;
    expectCleanEnd(host);
  }
}

TEST(NormalizeWrites, LeavesUnchosenMapsAndUnselectedPointsAlone) {
  Modeler host(weightObject({true, false, true}, {{"A", {1.0f, 4.0f, 3.0f}},
                                                  {"B", {5.0f, 4.0f, 5.0f}},
                                                  {"C", {3.0f, 4.0f, 1.0f}}}));
  ASSERT_EQ(runNormalize(host, chooseRows({0, 2})), 0);
  EXPECT_EQ(storedWeight(host, "A", 0), 0.25f);
  EXPECT_EQ(storedWeight(host, "C", 0), 0.75f);
  EXPECT_EQ(storedWeight(host, "A", 2), 0.75f);
  EXPECT_EQ(storedWeight(host, "C", 2), 0.25f);
  for (std::uint32_t p : {0u, 2u}) EXPECT_EQ(storedWeight(host, "B", p), 5.0f);
  for (const char* map : {"A", "B", "C"}) EXPECT_EQ(storedWeight(host, map, 1), 4.0f);
  std::vector<std::string> changed;
  for (const modeler::MapChange& change : host.journal().changes) changed.push_back(change.name);
  EXPECT_EQ(changed, (std::vector<std::string>{"A", "C"})) << "the chosen maps, in the host's order";
  expectCleanEnd(host);
}

// Map by map in the chosen maps' order, within a map the points in scan order.
TEST(NormalizeWrites, WritesMapByMapAndThePointsInScanOrder) {
  Modeler host(weightObject({true, false, true, true}, {{"A", {1.0f, 1.0f, 1.0f, 3.0f}},
                                                        {"B", {3.0f, 1.0f, 1.0f, 1.0f}},
                                                        {"C", {1.0f}}}));
  ASSERT_EQ(runNormalize(host, chooseRows({0, 1})), 0);
  std::vector<std::pair<std::string, std::uint32_t>> order;
  for (const modeler::ValueWrite& write : host.journal().writes) {
    EXPECT_EQ(write.edit, 1u);
    EXPECT_EQ(write.type, wght);
    EXPECT_EQ(write.values.size(), 1u);
    order.emplace_back(write.name, write.point);
  }
  EXPECT_EQ(order, (std::vector<std::pair<std::string, std::uint32_t>>{
                       {"A", 0}, {"A", 2}, {"A", 3}, {"B", 0}, {"B", 2}, {"B", 3}}));
  expectCleanEnd(host);
}

// A host whose count of foreground points falls short of what its scans
// deliver: no scan stores beyond the count, and the points it did store are
// the ones normalized.
struct ShortCountCase {
  const char* what;
  std::int32_t count;
  std::vector<std::string> warnings;
  std::size_t normalizedPoints;  // the first ones in scan order
};

void PrintTo(const ShortCountCase& c, std::ostream* out) { *out << c.what; }

class NormalizeShortCount : public testing::TestWithParam<std::tuple<ShortCountCase, int>> {};

TEST_P(NormalizeShortCount, NoScanStoresBeyondTheCount) {
  const auto& [c, build] = GetParam();
  Modeler host(weightObject({true, true, true}, {{"A", {1.0f, 1.0f, 1.0f}}, {"B", {3.0f, 3.0f, 3.0f}}}));
  host.settings().version.build = build;
  host.settings().allPointCount = c.count;
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  EXPECT_EQ(messageTexts(host, Channel::warning), c.warnings);
  for (std::uint32_t p = 0; p < 3; ++p) {
    const bool normalized = p < c.normalizedPoints;
    EXPECT_EQ(storedWeight(host, "A", p), normalized ? 0.25f : 1.0f) << p;
    EXPECT_EQ(storedWeight(host, "B", p), normalized ? 0.75f : 3.0f) << p;
  }
  expectCleanEnd(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeShortCount,
    testing::Combine(testing::Values(ShortCountCase{"one point counted", 1, {}, 1},
                                     ShortCountCase{"two points counted", 2, {}, 2},
                                     ShortCountCase{"none counted", 0, {"not found used vmaps"}, 0},
                                     ShortCountCase{"a negative count", -5, {"not found used vmaps"}, 0}),
                     testing::Values(997, 2600)));

// ---- The survey and the panel ------------------------------------------

// The rows' entry texts of the list on the panel, as the user saw them.
std::vector<std::string> listedMaps(Modeler& host, std::vector<UserAction> then) {
  std::vector<std::string> listed;
  host.panels().enqueue([&listed, then](modeler::OpenPanel& panel) {
    modeler::PanelView view = panel.view();
    if (!view.lists.empty())
      for (const modeler::ListRowView& row : view.lists[0].rows)
        listed.push_back(row.cells.size() > 1 ? std::string(row.cells[1].afterIcons()) : "");
    for (const UserAction& action : then) panel.perform(action);
  });
  host.run(countedModule(), "NormalizeWghtMap");
  return listed;
}

class NormalizeScans : public testing::TestWithParam<int> {};

// Whatever the scan form, the survey looks at every foreground point, selected
// or not, and a map with no value on any point is not listed.
TEST_P(NormalizeScans, CandidatesComeFromEveryForegroundPoint) {
  Modeler host(weightObject({true, false, false}, {{"OnUnselected", {std::nullopt, std::nullopt, 0.5f}},
                                                   {"Empty", {}},
                                                   {"OnSelected", {0.5f}},
                                                   {"Zero", {std::nullopt, 0.0f}}}));
  host.settings().version.build = GetParam();
  EXPECT_EQ(listedMaps(host, chooseAll()), (std::vector<std::string>{"OnUnselected", "OnSelected", "Zero"}));
  EXPECT_EQ(callsNamed(host, "fastPointScan") > 0, GetParam() > 997);
  EXPECT_EQ(callsNamed(host, "pointScan") > 0, GetParam() <= 997);
  EXPECT_EQ(storedWeight(host, "OnSelected", 0), 1.0f);
  EXPECT_EQ(storedWeight(host, "OnUnselected", 2), 0.5f);
  expectCleanEnd(host);
}

// Only the selected points are normalized, in both scan forms.
TEST_P(NormalizeScans, WritesOnlyTheSelectedPoints) {
  Modeler host(weightObject({false, true, false, true}, {{"A", {1.0f, 1.0f, 1.0f, 3.0f}},
                                                         {"B", {1.0f, 3.0f, 1.0f, 1.0f}}}));
  host.settings().version.build = GetParam();
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  EXPECT_EQ(storedWeight(host, "A", 1), 0.25f);
  EXPECT_EQ(storedWeight(host, "B", 1), 0.75f);
  EXPECT_EQ(storedWeight(host, "A", 3), 0.75f);
  EXPECT_EQ(storedWeight(host, "B", 3), 0.25f);
  for (std::uint32_t p : {0u, 2u}) {
    EXPECT_EQ(storedWeight(host, "A", p), 1.0f);
    EXPECT_EQ(storedWeight(host, "B", p), 1.0f);
  }
  EXPECT_EQ(callsNamed(host, "pntVMap"), 4u);
  expectCleanEnd(host);
}

INSTANTIATE_TEST_SUITE_P(Builds, NormalizeScans, testing::Values(997, 998, 2600));

// ---- The run's course: edits, messages, reselection ---------------------

TEST(NormalizeRun, SuccessReselectsTheCurrentWeightMapAfterTheWritingEdit) {
  Modeler host(weightObject({true}, {{"A", {1.0f}}, {"B", {1.0f}}}));
  rememberCurrentWeightMap(host, "B");
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  const auto& edits = host.journal().edits;
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].selectionMode, 0x8001);
  EXPECT_EQ(edits[0].doneCode, 4);
  EXPECT_EQ(edits[1].selectionMode, 1);
  EXPECT_EQ(edits[1].doneCode, 0);
  ASSERT_EQ(host.journal().commands.size(), 1u);
  const modeler::HostCommand& reselect = host.journal().commands[0];
  EXPECT_EQ(reselect.name, "SELECTVMAP");
  EXPECT_EQ(reselect.arguments,
            (std::vector<modeler::CommandArgument>{std::string("WGHT"), std::string("B")}));
  EXPECT_GT(callIndex(host, "lookup"), callIndex(host, "done", 1));
  EXPECT_TRUE(host.journal().messages.empty());
  expectCleanEnd(host);
}

TEST(NormalizeRun, AnEmptySelectionConfirmedWritesNothingAndReselects) {
  Modeler host(weightObject({false, false}, {{"A", {0.5f}}, {"B", {std::nullopt, 0.5f}}}));
  rememberCurrentWeightMap(host, "A");
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  ASSERT_EQ(host.journal().edits.size(), 2u);
  EXPECT_EQ(host.journal().edits[1].doneCode, 0);
  EXPECT_EQ(callsNamed(host, "pntVMap"), 0u);
  EXPECT_EQ(reselections(host), 1u);
  EXPECT_TRUE(host.journal().messages.empty());
  expectCleanEnd(host);
}

TEST(NormalizeRun, WithoutACurrentWeightMapNothingIsReselected) {
  Modeler host(weightObject({true}, {{"A", {1.0f}}, {"B", {3.0f}}}));
  ASSERT_EQ(runNormalize(host, chooseAll()), 0);
  EXPECT_EQ(storedWeight(host, "A", 0), 0.25f);
  EXPECT_EQ(host.journal().edits.size(), 2u);
  EXPECT_TRUE(host.journal().commands.empty());
  expectCleanEnd(host);
}

struct EndCase {
  const char* what;
  std::vector<WeightMap> maps;
  std::vector<UserAction> script;
  std::set<int> refusedEdits;
  std::set<std::string> withheldServices;
  std::int32_t result;
  std::vector<std::string> warnings;
  std::size_t edits;  // editBegin calls, refused ones included
  bool panelShown;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

class NormalizeEnds : public testing::TestWithParam<EndCase> {};

// Every end before the writes: its message, its edits, no reselection, nothing
// written and nothing held.
TEST_P(NormalizeEnds, EndsWithItsMessageAndNoReselection) {
  const EndCase& c = GetParam();
  Modeler host(weightObject({true}, c.maps));
  rememberCurrentWeightMap(host, "A");
  host.settings().refusedEdits = c.refusedEdits;
  host.settings().withheldServices = c.withheldServices;
  EXPECT_EQ(runNormalize(host, c.script), c.result);
  EXPECT_EQ(messageTexts(host, Channel::warning), c.warnings);
  EXPECT_TRUE(messageTexts(host, Channel::error).empty());
  EXPECT_TRUE(messageTexts(host, Channel::info).empty());
  EXPECT_EQ(host.journal().edits.size(), c.edits);
  for (const modeler::EditRecord& edit : host.journal().edits)
    EXPECT_EQ(edit.doneCode, edit.refused ? std::nullopt : std::optional<std::int32_t>(4));
  EXPECT_EQ(host.panels().lastPanel() != nullptr, c.panelShown);
  EXPECT_TRUE(host.journal().commands.empty());
  EXPECT_EQ(callsNamed(host, "pntVMap"), 0u);
  EXPECT_EQ(storedWeight(host, "A", 0), c.maps[0].values.empty() ? std::nullopt : c.maps[0].values[0]);
  expectCleanEnd(host);
}

const std::vector<WeightMap> twoMaps = {{"A", {0.5f}}, {"B", {1.5f}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeEnds,
    testing::Values(
        EndCase{"a single weight map", {{"A", {0.5f}}}, chooseAll(), {}, {}, 0, {"Need 2 or more WEIGHT"}, 0, false},
        EndCase{"no weight map in use", {{"A", {}}, {"B", {}}}, chooseAll(), {}, {}, 0, {"not found used vmaps"}, 1,
                false},
        EndCase{"cancelled", twoMaps, {UserAction::click(0), UserAction::cancel()}, {}, {}, 0, {}, 1, true},
        EndCase{"confirmed with nothing chosen", twoMaps, {UserAction::confirm()}, {}, {}, 0, {"not select Maps"}, 1,
                true},
        EndCase{"chosen, cleared, confirmed", twoMaps, {UserAction::key(113), UserAction::key(119),
                                                        UserAction::confirm()},
                {}, {}, 0, {"not select Maps"}, 1, true},
        EndCase{"survey edit refused", twoMaps, chooseAll(), {1}, {}, 2, {}, 1, false},
        EndCase{"writing edit refused", twoMaps, chooseAll(), {2}, {}, 0, {"could not begin mesh edit"}, 2, true},
        EndCase{"no panel toolkit", twoMaps, chooseAll(), {}, {"LWPanelServices"}, 0, {}, 1, false},
        EndCase{"no object service", twoMaps, chooseAll(), {}, {"Scene Objects 4"}, 2, {}, 0, false},
        EndCase{"no message service", twoMaps, chooseAll(), {}, {"Info Messages 2"}, 2, {}, 0, false},
        EndCase{"no state query", twoMaps, chooseAll(), {}, {"LWM: State Query 3"}, 2, {}, 0, false}));

TEST(NormalizeRun, NoCandidateWarningComesAfterTheSurveyEditIsClosed) {
  Modeler host(weightObject({true}, {{"A", {}}, {"B", {}}}));
  runNormalize(host, chooseAll());
  EXPECT_LT(callIndex(host, "done"), callIndex(host, "warning"));
}

// ---- Memory running out -------------------------------------------------

// Fails each heap request of a full run in turn: every path reports "err"
// once, closes every edit it opened exactly once, releases everything, and
// reselects only once the writing edit is closed.
TEST(NormalizeMemory, EveryRefusedRequestIsReportedAndReleased) {
  const mesh::Object object =
      weightObject({true, false, true}, {{"A", {0.5f, 1.0f, 2.0f}}, {"B", {1.5f, 1.0f, 2.0f}}, {"C", {1.0f}}});
  const std::vector<UserAction> script = chooseRows({0, 1});

  std::size_t requests = 0;
  {
    Modeler host(object);
    rememberCurrentWeightMap(host, "C");
    ASSERT_EQ(runNormalize(host, script), 0);
    requests = host.heap().requests();
    ASSERT_EQ(storedWeight(host, "A", 0), 0.25f);
    expectCleanEnd(host);
  }
  ASSERT_GE(requests, 8u);  // three arrays, chosen, the panel's texts, two compacted arrays, the matrix

  for (std::size_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(testing::Message() << "request " << k << " of " << requests << " refused");
    Modeler host(object);
    rememberCurrentWeightMap(host, "C");
    host.heap().failRequest(k);
    ASSERT_EQ(runNormalize(host, script), 0);

    EXPECT_EQ(messageTexts(host, Channel::error), std::vector<std::string>{"err"});
    EXPECT_TRUE(messageTexts(host, Channel::warning).empty());
    const auto& edits = host.journal().edits;
    ASSERT_GE(edits.size(), 1u);
    EXPECT_EQ(edits[0].doneCode, 4);
    EXPECT_EQ(callsNamed(host, "pntVMap"), 0u);
    EXPECT_EQ(storedWeight(host, "A", 0), 0.5f);

    if (k <= 3) {  // the survey's arrays: the edit is closed before the message
      EXPECT_LT(callIndex(host, "done"), callIndex(host, "error"));
    }
    if (k == requests) {  // the matrix: the message, then the writing edit discarded, then the reselection
      ASSERT_EQ(edits.size(), 2u);
      EXPECT_EQ(edits[1].doneCode, 4);
      EXPECT_LT(callIndex(host, "error"), callIndex(host, "done", 1));
      EXPECT_EQ(reselections(host), 1u);
      EXPECT_GT(callIndex(host, "lookup"), callIndex(host, "done", 1));
    } else {
      EXPECT_EQ(edits.size(), 1u);
      EXPECT_EQ(reselections(host), 0u);
    }
    expectCleanEnd(host);
  }
}

}  // namespace
