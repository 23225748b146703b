// BrackwenTools.p as the Modeler loads it: its descriptor, and the contract
// every one of its five commands keeps (services, version tests, argument
// texts, panels, edits, messages, memory).
#include <cstring>
#include <set>
#include <tuple>

#include "tests/tools/tools_fixture.h"

namespace {

using modeler::Channel;
using modeler::Modeler;
using modeler::UserAction;
using namespace tools_test;

TEST(ToolsDescriptor, ListsFiveCommandSequenceServersWithTheSharedTags) {
  // Both module files must meet the same descriptor contract; the trace names the file in which a
  // check failed.
  for (const char* file : {BRACKWEN_TOOLS_MODULE_FILE, BRACKWEN_COUNTED_TOOLS_MODULE_FILE}) {
    SCOPED_TRACE(file);
    const modeler::LoadedModule module = modeler::LoadedModule::open(file);
    const ModuleDescriptor& descriptor = module.descriptor();
    unsigned char first[4];
    // Copying the raw bytes compares them in memory order, so the test covers how the leading
    // number is laid out as well as its value.
    std::memcpy(first, &descriptor, sizeof first);
    EXPECT_EQ(std::vector<unsigned char>(first, first + 4), (std::vector<unsigned char>{0x94, 0x19, 0x12, 0x04}));
    EXPECT_EQ(descriptor.sysVersion, 3u);
    EXPECT_EQ(descriptor.sysMachine, 0x300u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(module.startupValue()), 4u);
    const ServerRecord* servers = descriptor.serverDefs;
    ASSERT_NE(servers, nullptr);
    // Collects the five activation functions. A set drops duplicates, so a size of five at the end
    // proves that no two commands share an entry point.
    std::set<ActivateFunc*> activations;
    for (int i = 0; i < 5; ++i) {
      ASSERT_NE(servers[i].name, nullptr) << i;
      EXPECT_STREQ(servers[i].className, "CommandSequence");
      EXPECT_STREQ(servers[i].name, allServers[i]);
      // Looking a command up by class and name must lead to the same function as its place in the
      // table, so the order of allServers and that of the table have to agree.
      EXPECT_EQ(module.find("CommandSequence", allServers[i]), servers[i].activate);
      EXPECT_EQ(servers[i].tagInfo, servers[0].tagInfo) << "one tag list is shared";
      activations.insert(servers[i].activate);
    }
    EXPECT_EQ(activations.size(), 5u);
    // The server table carries no count. The record after the fifth has to be null throughout,
    // since that is what marks its end.
    EXPECT_EQ(servers[5].className, nullptr);
    EXPECT_EQ(servers[5].name, nullptr);
    EXPECT_EQ(servers[5].activate, nullptr);
    const ServerTagInfo* tags = servers[0].tagInfo;
    EXPECT_STREQ(tags[0].string, "pnt");
    EXPECT_EQ(tags[0].tag, 0x50000u);
    EXPECT_STREQ(tags[1].string, "Orbikit");
    EXPECT_EQ(tags[1].tag, 0x20000u);
    EXPECT_EQ(tags[2].string, nullptr);
    EXPECT_EQ(module.find("CommandSequence", "Brackwen"), nullptr) << "the transfer stays in Brackwen.p";
  }
}

// Two selected points with a partner each across x = 0, two weight maps holding values, a triangle.
mesh::Object smallToolObject() {
  // At points 0 and 1 the two weights add up to 1; point 2 has 0.75 in arm.L alone and no mirrored
  // partner. Several tests need a full run to change something on this object: mirroring from +X,
  // for example, takes 0.25 from arm.L at point 0 to arm.R at point 1, which held 0.5. Check those
  // tests before altering the numbers.
  return toolObject({{{1, 0, 0}}, {{-1, 0, 0}}, {{0.5, 1, 0}}},
                    {weightMap("arm.L", {0.25f, 0.5f, 0.75f}), weightMap("arm.R", {0.75f, 0.5f, std::nullopt})},
                    {{0, 1, 2}});
}

// Each service is withheld by itself, so each must be enough to stop the run with result 2. The
// full script is supplied although no panel may appear, so a command that wrongly went on would
// reach the writes and be noticed.
TEST(ToolsContract, AMissingServiceEndsWithTwoBeforeTheMesh) {
  for (const char* server : allServers)
    for (const char* service : {"Info Messages 2", "LWM: State Query 3", "Scene Objects 4"}) {
      SCOPED_TRACE(std::string(server) + " without " + service);
      Modeler host(smallToolObject());
      host.settings().withheldServices = {service};
      EXPECT_EQ(runTool(host, server, "", chooseEverything(server)), 2);
      EXPECT_TRUE(host.journal().messages.empty());
      EXPECT_TRUE(host.journal().edits.empty());
      EXPECT_TRUE(host.journal().commands.empty());
      EXPECT_EQ(host.panels().lastPanel(), nullptr);
      expectCleanEnd(host);
    }
}

// With all three first names withheld, each service is asked for under its fallback names too. The
// list also shows that a service not found does not stop the search for the next: messages and
// state query are still requested after every scene name has failed.
TEST(ToolsContract, AsksForItsServicesFirstInOrder) {
  const std::vector<std::string> services = {"Scene Objects 4", "Scene Objects 9",  "Scene Objects 8",
                                             "Scene Objects 7", "Scene Objects 6",  "Info Messages 2",
                                             "Info Messages 4", "Info Messages 3",  "LWM: State Query 3",
                                             "LWM: State Query 5"};
  for (const char* server : allServers) {
    SCOPED_TRACE(server);
    Modeler host(smallToolObject());
    host.settings().withheldServices = {"Scene Objects 4", "Info Messages 2", "LWM: State Query 3"};
    EXPECT_EQ(runTool(host, server, "", {}), 2);
    const auto& calls = host.journal().calls;
    // The length must be asserted before the slice below, which would otherwise read past the end
    // of the journal. Only the beginning is compared, so later calls are left open.
    ASSERT_GE(calls.size(), services.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(services.size())), services);
  }
}

// A host that answers only the newest service names is served as well.
TEST(ToolsContract, RunsOnAHostOfTheNewestServiceNames) {
  for (const char* server : allServers) {
    SCOPED_TRACE(server);
    Modeler host(smallToolObject());
    host.settings().serviceNaming = modeler::ServiceNaming::newest;
    EXPECT_EQ(runTool(host, server, "", chooseEverything(server)), 0);
    EXPECT_TRUE(host.journal().messages.empty());
    // The first edit is the survey and the second the writing one. Code 0 on the second means its
    // changes were kept, so the command worked to the end and did not merely start.
    ASSERT_EQ(host.journal().edits.size(), 2u);
    EXPECT_EQ(host.journal().edits[1].doneCode, 0);
    expectCleanEnd(host);
  }
}

// One argument text for one command, with the exact warning it must raise when it cannot be read.
struct ArgumentCase {
  const char* server;
  const char* argument;
  const char* warning;  // null: the text is read
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.server << " \"" << c.argument << "\""; }

class ToolArguments : public testing::TestWithParam<ArgumentCase> {};

// A text the command reads runs it; one it cannot read is told before any
// edit opens or a panel shows, and nothing is written.
TEST_P(ToolArguments, AreReadOrRefusedBeforeTheMesh) {
  const ArgumentCase& c = GetParam();
  Modeler host(smallToolObject());
  // The result is 0 whether or not the text is read. A refused argument is told to the user
  // through the warning and is not reported to the host as a failure.
  EXPECT_EQ(runTool(host, c.server, c.argument, chooseEverything(c.server)), 0);
  if (c.warning == nullptr) {
    EXPECT_TRUE(host.journal().messages.empty());
    EXPECT_EQ(host.journal().edits.size(), 2u);
  } else {
    // The whole list is compared, so a second warning fails the test just as a different wording
    // does.
    EXPECT_EQ(messageTexts(host, Channel::warning), std::vector<std::string>{c.warning});
    EXPECT_TRUE(host.journal().edits.empty());
    EXPECT_EQ(host.panels().lastPanel(), nullptr);
    EXPECT_TRUE(host.journal().changes.empty());
  }
  expectCleanEnd(host);
}

// These texts are matched character for character. Changing what a command tells the user means
// changing the matching constant here.
constexpr const char* badMirror = "bad argument: give the side +X, -X, +Y, -Y, +Z or -Z";
constexpr const char* badLimit = "bad argument: give N from 1 to 64, then raw or nothing";
constexpr const char* badPrune = "bad argument: give the threshold T, a number";
constexpr const char* badSmooth = "bad argument: give K F, K steps from 1 to 1000 and F from 0 to 1";
constexpr const char* badQuantize = "bad argument: give S steps from 1 to 65535";

// Ranges are tried on both sides of their limits: 1 and 64 are read for the weight limit while 0
// and 65 are refused. A threshold may be negative but must be finite and use up the whole word, so
// "1e999", which is too large for a double, "nan" and the unfinished "1e" are all refused. Words
// left over after a complete argument refuse it as well, as in "4 raw x".
INSTANTIATE_TEST_SUITE_P(
    Texts, ToolArguments,
    testing::Values(
        ArgumentCase{"BrackwenMirror", "", nullptr}, ArgumentCase{"BrackwenMirror", "+X", nullptr},
        ArgumentCase{"BrackwenMirror", " -z ", nullptr}, ArgumentCase{"BrackwenMirror", "X", badMirror},
        ArgumentCase{"BrackwenMirror", "+X +Y", badMirror}, ArgumentCase{"BrackwenMirror", "+W", badMirror},
        ArgumentCase{"BrackwenLimitWeights", "", nullptr}, ArgumentCase{"BrackwenLimitWeights", "1", nullptr},
        ArgumentCase{"BrackwenLimitWeights", "64 raw", nullptr}, ArgumentCase{"BrackwenLimitWeights", "4 RAW", nullptr},
        ArgumentCase{"BrackwenLimitWeights", "0", badLimit}, ArgumentCase{"BrackwenLimitWeights", "65", badLimit},
        ArgumentCase{"BrackwenLimitWeights", "4.5", badLimit}, ArgumentCase{"BrackwenLimitWeights", "raw", badLimit},
        ArgumentCase{"BrackwenLimitWeights", "4 raw x", badLimit}, ArgumentCase{"BrackwenLimitWeights", "-4", badLimit},
        ArgumentCase{"BrackwenPruneWeights", "", nullptr}, ArgumentCase{"BrackwenPruneWeights", "0.01", nullptr},
        ArgumentCase{"BrackwenPruneWeights", "-1e-3", nullptr}, ArgumentCase{"BrackwenPruneWeights", ".5", nullptr},
        ArgumentCase{"BrackwenPruneWeights", "0,5", badPrune}, ArgumentCase{"BrackwenPruneWeights", "nan", badPrune},
        ArgumentCase{"BrackwenPruneWeights", "1e999", badPrune}, ArgumentCase{"BrackwenPruneWeights", "1e", badPrune},
        ArgumentCase{"BrackwenSmoothWeights", "", nullptr}, ArgumentCase{"BrackwenSmoothWeights", "1000 1", nullptr},
        ArgumentCase{"BrackwenSmoothWeights", "3", nullptr}, ArgumentCase{"BrackwenSmoothWeights", "2 0", nullptr},
        ArgumentCase{"BrackwenSmoothWeights", "0 0.5", badSmooth}, ArgumentCase{"BrackwenSmoothWeights", "1001", badSmooth},
        ArgumentCase{"BrackwenSmoothWeights", "1 1.5", badSmooth}, ArgumentCase{"BrackwenSmoothWeights", "1 -0.1", badSmooth},
        ArgumentCase{"BrackwenSmoothWeights", "1 0.5 2", badSmooth},
        ArgumentCase{"BrackwenQuantizeWeights", "", nullptr}, ArgumentCase{"BrackwenQuantizeWeights", "65535", nullptr},
        ArgumentCase{"BrackwenQuantizeWeights", "1", nullptr}, ArgumentCase{"BrackwenQuantizeWeights", "0", badQuantize},
        ArgumentCase{"BrackwenQuantizeWeights", "65536", badQuantize},
        ArgumentCase{"BrackwenQuantizeWeights", "255 raw", badQuantize}));

// The course of a run: a survey edit discarded, the panel of the tool's own
// title while no edit is open, one writing edit kept, then the current maps
// selected again; no message.
TEST(ToolsRun, SurveyPanelWritingEditThenReselection) {
  const std::vector<std::pair<const char*, const char*>> titles = {
      {"BrackwenMirror", "Mirror Vertex Maps"},          {"BrackwenLimitWeights", "Limit Weight Maps"},
      {"BrackwenPruneWeights", "Prune Weight Maps"},     {"BrackwenSmoothWeights", "Smooth Weight Maps"},
      {"BrackwenQuantizeWeights", "Quantize Weight Maps"}};
  for (const auto& [server, title] : titles) {
    SCOPED_TRACE(server);
    Modeler host(smallToolObject());
    host.settings().currentMaps[0] = modeler::CurrentMap{wght, "arm.R"};
    std::string shownTitle;
    std::vector<std::size_t> editsOpenAtPanel;
    // The panel script is queued by hand here because the test has to look at the journal while
    // the panel is open. Once the run is over both edits are recorded, and the order of survey and
    // panel could no longer be seen.
    host.panels().enqueue([&](modeler::OpenPanel& panel) {
      shownTitle = panel.view().title.shown;
      editsOpenAtPanel.push_back(host.journal().edits.size());
      for (const UserAction& action : chooseEverything(server)) panel.perform(action);
    });
    EXPECT_EQ(host.run(toolsModule(), server, ""), 0);
    EXPECT_EQ(shownTitle, title);
    const auto& edits = host.journal().edits;
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].selectionMode, 0x8001);
    // Code 4 closes an edit and discards it, code 0 keeps it. The survey must always end with 4,
    // since it only reads the mesh.
    EXPECT_EQ(edits[0].doneCode, 4);
    EXPECT_EQ(edits[1].selectionMode, 1);
    EXPECT_EQ(edits[1].doneCode, 0);
    EXPECT_EQ(editsOpenAtPanel, std::vector<std::size_t>{1}) << "the panel shows after the survey edit";
    // Only the weight slot was given a current map, so there is exactly one reselection.
    ASSERT_EQ(host.journal().commands.size(), 1u);
    EXPECT_EQ(host.journal().commands[0].name, "SELECTVMAP");
    EXPECT_EQ(host.journal().commands[0].arguments,
              (std::vector<modeler::CommandArgument>{std::string("WGHT"), std::string("arm.R")}));
    EXPECT_TRUE(host.journal().messages.empty());
    expectCleanEnd(host);
  }
}

// One way for a run to stop before writing. The edit count includes refused edits, so a refused
// survey counts as 1 and a refused writing edit as 2.
struct EndCase {
  const char* what;
  // When false, both weight maps exist but no point has a value in them, which the commands treat
  // as no map to work on.
  bool mapsInUse;
  std::vector<UserAction> script;  // empty: every map chosen
  // Edits are numbered from 1 in the order they are requested: 1 refuses the survey, 2 the writing
  // edit.
  std::set<int> refusedEdits;
  std::set<std::string> withheldServices;
  std::int32_t result;
  std::vector<std::string> warnings;
  std::size_t edits;
  bool panelShown;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

class ToolsEnds : public testing::TestWithParam<std::tuple<EndCase, const char*>> {};

// Every end before the writes: its message, its edits, nothing written, no reselection, nothing held.
TEST_P(ToolsEnds, EndWithTheirMessageAndNothingWritten) {
  const auto& [c, server] = GetParam();
  mesh::Object object = c.mapsInUse ? smallToolObject()
                                    : toolObject({{{1, 0, 0}}, {{-1, 0, 0}}}, {weightMap("arm.L", {}), weightMap("arm.R", {})});
  Modeler host(object);
  // A current map is set so that the check for no commands below means something; without one
  // there would be nothing to reselect in any case.
  host.settings().currentMaps[0] = modeler::CurrentMap{wght, "arm.L"};
  host.settings().refusedEdits = c.refusedEdits;
  host.settings().withheldServices = c.withheldServices;
  // An empty script stands for the full choice, which depends on the command and so cannot be
  // written into the table of cases.
  EXPECT_EQ(runTool(host, server, "", c.script.empty() ? chooseEverything(server) : c.script), c.result);
  EXPECT_EQ(messageTexts(host, Channel::warning), c.warnings);
  EXPECT_TRUE(messageTexts(host, Channel::error).empty());
  EXPECT_EQ(host.journal().edits.size(), c.edits);
  // A refused edit was never open and has no closing code. Every edit that did open must have been
  // closed with 4.
  for (const modeler::EditRecord& edit : host.journal().edits)
    EXPECT_EQ(edit.doneCode, edit.refused ? std::nullopt : std::optional<std::int32_t>(4));
  EXPECT_EQ(host.panels().lastPanel() != nullptr, c.panelShown);
  EXPECT_TRUE(host.journal().commands.empty());
  EXPECT_EQ(callsNamed(host, "pntVMap"), 0u);
  EXPECT_TRUE(host.journal().changes.empty());
  expectCleanEnd(host);
}

// Every ending is combined with every command. Only the refused survey edit returns 2; a cancelled
// panel or a missing panel toolkit ends with 0 and no message, while the remaining cases return 0
// with a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolsEnds,
    testing::Combine(
        testing::Values(
            EndCase{"no map in use", false, {}, {}, {}, 0, {"not found used vmaps"}, 1, false},
            EndCase{"cancelled", true, {UserAction::click(0), UserAction::cancel()}, {}, {}, 0, {}, 1, true},
            EndCase{"confirmed with nothing chosen", true, {UserAction::confirm()}, {}, {}, 0, {"not select Maps"}, 1, true},
            EndCase{"survey edit refused", true, {}, {1}, {}, 2, {}, 1, false},
            EndCase{"writing edit refused", true, {}, {2}, {}, 0, {"could not begin mesh edit"}, 2, true},
            EndCase{"no panel toolkit", true, {}, {}, {"LWPanelServices"}, 0, {}, 1, false}),
        testing::ValuesIn(allServers)));

// With no weight map at all the commands stop even before the survey. This differs from the "no
// map in use" case above, where maps without values exist and one edit is needed to find that out.
// The warning is the same in both.
TEST(ToolsEnds, WithoutAnyWeightMapTheWeightToolsOpenNoEdit) {
  for (const char* server : weightServers) {
    SCOPED_TRACE(server);
    Modeler host(toolObject({{{1, 0, 0}}}, {}));
    EXPECT_EQ(runTool(host, server, "", chooseAll()), 0);
    EXPECT_EQ(messageTexts(host, Channel::warning), std::vector<std::string>{"not found used vmaps"});
    EXPECT_TRUE(host.journal().edits.empty());
    expectCleanEnd(host);
  }
}

// Fails each heap request of a full run in turn: every path reports "err"
// once, closes every edit it opened exactly once, keeps nothing written,
// releases everything, and reselects only once a writing edit was closed.
TEST(ToolsMemory, EveryRefusedRequestIsReportedAndReleased) {
  const mesh::Object object = smallToolObject();
  for (const char* server : allServers) {
    // 0.3 lies above the 0.25 that arm.L holds at point 0, so at least that weight is removed.
    SCOPED_TRACE(server);
    // A threshold that prunes something, so that the full run writes.
    const std::string argument = std::string(server) == "BrackwenPruneWeights" ? "0.3" : "";
    std::size_t requests = 0;
    {
      // A first run with nothing refused counts the heap requests and proves that this setup does
      // write. Without that proof, the empty change list expected of the failing runs would show
      // nothing.
      Modeler host(object);
      host.settings().currentMaps[0] = modeler::CurrentMap{wght, "arm.L"};
      ASSERT_EQ(runTool(host, server, argument, chooseEverything(server)), 0);
      ASSERT_FALSE(host.journal().changes.empty()) << "the full run writes";
      requests = host.heap().requests();
      expectCleanEnd(host);
    }
    // Guards the loop below: if the requests were not counted, it would run zero times and the
    // test would pass without refusing anything.
    ASSERT_GE(requests, 6u);
    // Requests are counted from 1, so the last one is included. Each pass uses a new host and
    // refuses one request, moving the failure step by step through the whole run.
    for (std::size_t k = 1; k <= requests; ++k) {
      SCOPED_TRACE(testing::Message() << "request " << k << " of " << requests << " refused");
      Modeler host(object);
      host.settings().currentMaps[0] = modeler::CurrentMap{wght, "arm.L"};
      host.heap().failRequest(k);
      // Running out of memory still returns 0; the user learns of it from the single "err"
      // message.
      ASSERT_EQ(runTool(host, server, argument, chooseEverything(server)), 0);
      EXPECT_EQ(messageTexts(host, Channel::error), std::vector<std::string>{"err"});
      EXPECT_TRUE(messageTexts(host, Channel::warning).empty());
      const auto& edits = host.journal().edits;
      ASSERT_GE(edits.size(), 1u);
      EXPECT_EQ(edits[0].doneCode, 4);
      // Whether a second edit exists depends on how far the run came before the refusal. If it was
      // opened it must be discarded too, so that no half-written weights stay in the mesh.
      if (edits.size() == 2) {
        EXPECT_EQ(edits[1].doneCode, 4);
      }
      // Two edits mean that the writing edit was reached, and then the current map is selected
      // again even though the edit was discarded. With only the survey there is no reselection.
      EXPECT_EQ(host.journal().commands.size(), edits.size() == 2 ? 1u : 0u);
      EXPECT_TRUE(host.journal().changes.empty());
      expectCleanEnd(host);
    }
  }
}

// Builds up to 997 scan with the classic point scan and read positions from
// its records; later builds use the fast scan and pointPos. Both give the same result.
TEST(ToolsVersions, ClassicAndFastScansGiveTheSameResult) {
  for (const char* server : allServers) {
    SCOPED_TRACE(server);
    std::vector<mesh::Object> results;
    // 997 is the last build with the classic scan and 998 the first with the fast one, so the pair
    // pins the boundary; 2600 stands for much later builds.
    for (int build : {997, 998, 2600}) {
      Modeler host(smallToolObject());
      host.settings().version.build = build;
      ASSERT_EQ(runTool(host, server, "", chooseEverything(server)), 0);
      EXPECT_EQ(callsNamed(host, "fastPointScan") > 0, build > 997) << build;
      EXPECT_EQ(callsNamed(host, "pointScan") > 0, build <= 997) << build;
      // Of these commands only the mirror asks for positions through pointPos, and only on later
      // builds. For the others the expected count is zero on every build.
      EXPECT_EQ(callsNamed(host, "pointPos") > 0, build > 997 && std::string(server) == "BrackwenMirror") << build;
      expectCleanEnd(host);
      // Each host ends with its pass of the loop, so the resulting object is stored for the
      // comparison after all three builds have run.
      results.push_back(host.object());
    }
    for (const char* map : {"arm.L", "arm.R"})
      for (std::uint32_t p = 0; p < 3; ++p) {
        float a = -1, b = -1, c = -1;
        // Whether a weight is present is compared separately from its value, so a weight missing
        // under one kind of scan is reported as such.
        const bool ha = results[0].findMap(wght, map)->get(p, &a);
        const bool hb = results[1].findMap(wght, map)->get(p, &b);
        const bool hc = results[2].findMap(wght, map)->get(p, &c);
        EXPECT_EQ(ha, hb);
        EXPECT_EQ(ha, hc);
        EXPECT_EQ(a, b) << map << " " << p;
        EXPECT_EQ(a, c) << map << " " << p;
      }
  }
}

}  // namespace
