// How a Brackwen run ends: every way out, with its message, its edits, its
// result, what it leaves of the heap and whether it selects the maps again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Channel;
using modeler::Modeler;

constexpr int refused = -1;
constexpr std::size_t npos = std::string::npos;

struct Ending {
  const char* name;
  std::function<void(Scene&, modeler::HostSettings&, modeler::HeapMonitor&)> arrange;
  std::vector<UserAction> panel;
  std::int32_t result;
  std::vector<int> edits;  // done codes in order; refused for an edit the host refused
  std::optional<Channel> channel;
  std::string message;  // "" for none
  bool written;         // the transfer kept its writes and selected the maps again
};

void PrintTo(const Ending& param, std::ostream* out) { *out << param.name; }

void withhold(modeler::HostSettings& settings, const char* service) { settings.withheldServices.insert(service); }

// The background points, moved far from every selected point.
void moveBackgroundAway(Scene& scene) {
  for (mesh::Point& point : scene.object.points)
    if (point.layer == 1) point.position.x += 100;
}

// Every map keeps values only on one background point far outside the box.
void keepValuesOnlyFarAway(Scene& scene) {
  const std::uint32_t far = scene.bg({50, 50, 50});
  for (mesh::VertexMap& map : scene.object.maps) {
    std::vector<std::uint32_t> points;
    map.forEachPointValue([&](std::uint32_t p, const float*) { points.push_back(p); });
    for (std::uint32_t p : points) map.remove(p);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> corners;
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t q, const float*) { corners.emplace_back(p, q); });
    for (auto [p, q] : corners) map.removeOnPolygon(p, q);
    const float values[3] = {1, 1, 1};
    map.set(far, values);
  }
}

void failRequest(modeler::HeapMonitor& heap, std::size_t k) { heap.failRequest(k); }

const Ending endings[] = {
    {"object service missing", [](Scene&, auto& s, auto&) { withhold(s, "Scene Objects 4"); }, chooseEverything(), 2,
     {}, {}, "", false},
    {"message service missing", [](Scene&, auto& s, auto&) { withhold(s, "Info Messages 2"); }, chooseEverything(), 2,
     {}, {}, "", false},
    {"state query missing", [](Scene&, auto& s, auto&) { withhold(s, "LWM: State Query 3"); }, chooseEverything(), 2,
     {}, {}, "", false},
    {"no background layer", [](Scene&, auto& s, auto&) { s.backgroundLayerText = ""; }, chooseEverything(), 0, {},
     Channel::warning, "not select BG Layer", false},
    // A host that gives no layer list has told of no background layer.
    {"no background layer list", [](Scene&, auto& s, auto&) { s.noBackgroundLayerList = true; }, chooseEverything(), 0,
     {}, Channel::warning, "not select BG Layer", false},
    {"reading edit refused", [](Scene&, auto& s, auto&) { s.refusedEdits = {1}; }, chooseEverything(), 2, {refused},
     {}, "", false},
    {"background without points",
     [](Scene& scene, auto&, auto&) {
       // The background quad and its points move to the foreground, unselected.
       for (std::size_t q = 0; q < scene.object.polygons.size(); ++q) scene.object.polygons.setLayer(q, 0);
       for (mesh::Point& point : scene.object.points) point.layer = 0;
     },
     chooseEverything(), 0, {4}, Channel::warning, "BG Layer is Empty", false},
    {"foreground incidence not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 1); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"background incidence not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 2); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"foreground samples not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 3); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"background samples not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 4); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"candidate list not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 5); }, chooseEverything(), 0, {4},
     Channel::error, "err", false},
    {"no background point in the box", [](Scene& scene, auto&, auto&) { moveBackgroundAway(scene); },
     chooseEverything(), 0, {4}, Channel::warning, "not found matched BG pnts", false},
    {"first catalog array not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 6); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"last catalog array not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 11); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"no map used by a candidate",
     [](Scene& scene, auto&, auto&) { keepValuesOnlyFarAway(scene); },
     chooseEverything(), 0, {4}, Channel::warning, "not found used vmaps", false},
    {"first chosen array not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 12); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"last chosen array not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 14); }, chooseEverything(), 0,
     {4}, Channel::error, "err", false},
    {"panel texts not obtained", [](Scene&, auto&, auto& h) { failRequest(h, 15); }, chooseEverything(), 0, {4},
     Channel::error, "err", false},
    {"nothing chosen", [](Scene&, auto&, auto&) {}, {UserAction::confirm()}, 0, {4}, Channel::warning,
     "not select Maps", false},
    {"panel cancelled", [](Scene&, auto&, auto&) {}, {UserAction::button(0), UserAction::cancel()}, 0, {4}, {}, "",
     false},
    {"panel not available", [](Scene&, auto& s, auto&) { withhold(s, "LWPanelServices"); }, chooseEverything(), 0,
     {4}, {}, "", false},
    {"writing edit refused", [](Scene&, auto& s, auto&) { s.refusedEdits = {2}; }, chooseEverything(), 0,
     {4, refused}, Channel::warning, "could not begin mesh edit", false},
    {"transfer done", [](Scene&, auto&, auto&) {}, chooseEverything(), 0, {4, 0}, {}, "", true},
};

class TransferEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TransferEnding, EndsWithItsMessageEditsAndResult) {
  const Ending& ending = GetParam();
  FullScene full = fullScene();
  Modeler modeler;
  ending.arrange(full.scene, modeler.settings(), modeler.heap());
  modeler.object() = full.scene.object;
  modeler.settings().currentMaps[0] = modeler::CurrentMap{mesh::typeCode("WGHT"), "Weight"};
  modeler.settings().currentMaps[1] = modeler::CurrentMap{mesh::typeCode("TXUV"), "UV"};
  modeler.settings().currentMaps[2] = modeler::CurrentMap{mesh::typeCode("MORF"), "Smile"};

  EXPECT_EQ(runTransfer(modeler, ending.panel), ending.result);

  const modeler::Journal& journal = modeler.journal();
  EXPECT_EQ(doneCodes(journal), ending.edits);
  if (ending.message.empty()) {
    EXPECT_TRUE(journal.messages.empty()) << journal.messages.front().text;
  } else {
    ASSERT_EQ(journal.messages.size(), 1u);
    EXPECT_EQ(journal.messages[0].channel, *ending.channel);
    EXPECT_EQ(journal.messages[0].text, ending.message);
    EXPECT_TRUE(journal.messages[0].secondTextWasNull);
    // A path that opened the reading edit closes it before it speaks.
    const std::string operation = *ending.channel == Channel::error ? "error" : "warning";
    if (!ending.edits.empty() && ending.edits[0] != refused) {
      EXPECT_LT(firstCall(journal, "done"), firstCall(journal, operation));
    }
  }
  if (ending.written) {
    EXPECT_EQ(commandNames(journal), (std::vector<std::string>{"SELECTVMAP", "SELECTVMAP", "SELECTVMAP"}));
    EXPECT_FALSE(journal.changes.empty());
  } else {
    EXPECT_TRUE(journal.commands.empty());
    EXPECT_TRUE(journal.changes.empty());
  }
  expectCleanEnd(modeler);
}

INSTANTIATE_TEST_SUITE_P(Brackwen, TransferEnding, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<Ending>& param) {
                           std::string name = param.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The memory of a run is obtained stage by stage: a run that stops early has
// asked for nothing beyond its stage. The two incidence lists each take a
// scratch block for their sort, released at once, and three blocks for their
// table, which the list itself makes way for.
TEST(TransferMemory, EachEarlyEndHasAskedOnlyForItsStage) {
  struct Stage {
    const char* name;
    std::function<void(Scene&, modeler::HostSettings&)> arrange;
    std::size_t requests;
  };
  const Stage stages[] = {
      {"no background layer", [](Scene&, auto& s) { s.backgroundLayerText = ""; }, 0},
      {"no background point in the box", [](Scene& scene, auto&) { moveBackgroundAway(scene); }, 12},
      {"no map used by a candidate", [](Scene& scene, auto&) { keepValuesOnlyFarAway(scene); }, 19},
      {"cancelled before the panel shows", [](Scene&, auto& s) { withhold(s, "LWPanelServices"); }, 22},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    FullScene full = fullScene();
    Modeler modeler;
    stage.arrange(full.scene, modeler.settings());
    modeler.object() = full.scene.object;
    runTransfer(modeler, chooseEverything());
    EXPECT_EQ(modeler.heap().requests(), stage.requests);
    expectCleanEnd(modeler);
  }
}

TEST(TransferSelectionMode, SwitchesToPointsBeforeTheReadingEdit) {
  struct Host {
    int major;
    std::string command;
  };
  for (const Host& host : {Host{11, "POINT_MODE"}, Host{8, "SEL_POINT"}}) {
    SCOPED_TRACE(host.command);
    Modeler modeler;
    modeler.object() = fullScene().scene.object;
    modeler.settings().version.major = host.major;
    modeler.settings().selectionMode = 2;
    runTransfer(modeler, {UserAction::cancel()});
    ASSERT_FALSE(modeler.journal().commands.empty());
    EXPECT_EQ(modeler.journal().commands[0].name, host.command);
    EXPECT_LT(firstCall(modeler.journal(), "execute"), firstCall(modeler.journal(), "editBegin"));
    expectCleanEnd(modeler);
  }
}

TEST(TransferSelectionMode, NoSwitchWithoutBackgroundLayer) {
  Modeler modeler;
  modeler.object() = fullScene().scene.object;
  modeler.settings().selectionMode = 2;
  modeler.settings().backgroundLayerText = "";
  runTransfer(modeler, chooseEverything());
  EXPECT_TRUE(modeler.journal().commands.empty());
  EXPECT_EQ(firstCall(modeler.journal(), "mode"), npos);
  expectCleanEnd(modeler);
}

TEST(TransferReselection, SelectsTheMapsThatWereCurrentInKindOrder) {
  Modeler modeler;
  modeler.object() = fullScene().scene.object;
  modeler.settings().currentMaps[0] = modeler::CurrentMap{mesh::typeCode("WGHT"), "Weight"};
  modeler.settings().currentMaps[2] = modeler::CurrentMap{mesh::typeCode("SPOT"), "Pose"};
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);

  const modeler::Journal& journal = modeler.journal();
  ASSERT_EQ(journal.commands.size(), 2u);
  using Arguments = std::vector<modeler::CommandArgument>;
  EXPECT_EQ(journal.commands[0].name, "SELECTVMAP");
  EXPECT_EQ(journal.commands[0].arguments, (Arguments{std::string("WGHT"), std::string("Weight")}));
  EXPECT_EQ(journal.commands[1].arguments, (Arguments{std::string("SPOT"), std::string("Pose")}));
  // The current maps are read before the catalog selects any map, and
  // selected again only once the writing edit is kept.
  EXPECT_LT(lastCall(journal, "vmap"), firstCall(journal, "pointVSet"));
  EXPECT_LT(lastCall(journal, "done"), firstCall(journal, "lookup"));
  expectCleanEnd(modeler);
}

}  // namespace
}  // namespace transfer_test
