// Answering a chooser panel of thousands of maps costs work in proportion to
// them, for every form of --choose: counted as the panel cells read, which
// the ticking of --choose all once read all over again for every map it ticked.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/run/choices.h"
#include "cli/run/scene.h"
#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

namespace {

using mesh::typeCode;

// Layer 1 "Source" and layer 2 "Target", one triangle each at the same place;
// maps weight maps "W0", "W1", ... with values on both, the source's others.
mesh::Object manyWeightMaps(std::size_t maps) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    for (int i = 0; i < 3; ++i) object.points.push_back({{double(i), double(i % 2), 0}, layer, false});
    object.polygons.add({typeCode("FACE"), 0, layer, {3 * layer, 3 * layer + 1, 3 * layer + 2}});
  }
  for (std::size_t m = 0; m < maps; ++m) {
    mesh::VertexMap& map = object.addMap(typeCode("WGHT"), "W" + std::to_string(m), 1);
    for (std::uint32_t p = 0; p < 6; ++p) {
      const float value = p < 3 ? 0.75f : 0.25f;
      map.set(p, &value);
    }
  }
  return object;
}

struct Answered {
  std::size_t cellsRead = 0, mapsChanged = 0;
};

Answered answer(const char* server, std::size_t maps, const std::vector<std::string>& words) {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_MODULE_FILE);
  const bool transferring = std::string(server) == "Brackwen";
  modeler::Modeler host(manyWeightMaps(maps));
  cli::SceneChoice scene;
  scene.foreground = {2};
  if (transferring) scene.background = {1};
  cli::applyScene(host.object(), host.settings(), scene);
  const cli::Choices choices = cli::parseChoices(words, false, transferring);
  std::optional<cli::TransferRun> transfer;
  if (transferring) transfer = cli::beforeTransfer(host.object(), std::nullopt, false, std::nullopt, choices.sourceMaps);
  host.panels().enqueue(
      cli::panelAnswer(choices, {}, transfer ? &*transfer : nullptr, [](const std::string&) {}));
  host.run(module, server);
  host.panels().rethrowDriverFailure();
  EXPECT_FALSE(host.misuse());
  return {host.panels().cellsRead(), host.journal().changes.size()};
}

std::vector<std::string> everyName(std::size_t maps) {
  std::vector<std::string> words;
  for (std::size_t m = 0; m < maps; ++m) words.push_back("weight:W" + std::to_string(m));
  return words;
}

TEST(ChooseWork, GrowsWithTheMapsListedForEveryFormOfChoose) {
  struct Case {
    const char* server;
    const char* form;
    bool everyName = false;  // one --choose weight:NAME per map
  };
  const Case cases[] = {
      {"Brackwen", "all"},           {"Brackwen", "every"},           {"Brackwen", "weight:*"},
      {"Brackwen", "", true},        {"NormalizeWghtMap", "all"},     {"NormalizeWghtMap", "every"},
      {"NormalizeWghtMap", "weight:*"}, {"NormalizeWghtMap", "", true},
  };
  constexpr std::size_t fewer = 400, more = 800;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + (c.everyName ? "weight:NAME for each" : c.form));
    std::array<Answered, 2> answered;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::size_t maps = i == 0 ? fewer : more;
      answered[i] = answer(c.server, maps, c.everyName ? everyName(maps) : std::vector<std::string>{c.form});
      EXPECT_EQ(answered[i].mapsChanged, maps) << "every map ticked and written";
      EXPECT_LE(answered[i].cellsRead, 30 * maps + 100) << "a few looks at each row, not one per map ticked";
    }
    EXPECT_LE(double(answered[1].cellsRead), 2.1 * double(answered[0].cellsRead)) << "twice the maps, twice the work";
  }
}

}  // namespace
