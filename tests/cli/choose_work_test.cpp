// Answering a chooser panel of thousands of maps costs work in proportion to
// them, for every form of --choose: counted as the panel cells read, which
// the ticking of --choose all once read all over again for every map it ticked.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/hostile_objects.h"
#include "cli/run/choices.h"
#include "cli/run/scene.h"
#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

namespace {

// Has a prepared answer, built from --choose words, tick the rows of a chooser panel over a
// generated object full of weight maps, and hands back two counts: panel cells read and maps
// changed. The test does this with 400 and with 800 maps on both servers and compares the results.
// Counting reads instead of timing them keeps a slow machine from changing the outcome.
struct Answered {
  std::size_t cellsRead = 0, mapsChanged = 0;
};

Answered answer(const char* server, std::size_t maps, const std::vector<std::string>& words) {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_MODULE_FILE);
  const bool transferring = std::string(server) == "Brackwen";
  modeler::Modeler host(bench::manyWeightMaps(maps));
  cli::SceneChoice scene;
  scene.foreground = {2};
  if (transferring) scene.background = {1};
  cli::applyScene(host.object(), host.settings(), scene);
  const cli::Choices choices = cli::parseChoices(words, false, transferring);
  std::optional<cli::TransferRun> transfer;
  if (transferring)
    transfer = cli::beforeTransfer(host.object(), {}, false, std::nullopt, choices.sourceMaps, cli::NameReading{});
  // The answer must be queued before host.run, which uses it. It is given pointers to the host's
  // object and to transfer, so both have to outlive the run; transfer stays empty for
  // NormalizeWghtMap, which then gets a null pointer.
  host.panels().enqueue(cli::panelAnswer(
      choices, {}, {&host.object(), cli::NameReading{}, transfer ? &*transfer : nullptr, [](const std::string&) {}, {}}));
  host.run(module, server);
  host.panels().rethrowDriverFailure();
  EXPECT_FALSE(host.misuse());
  return {host.panels().cellsRead(), host.journal().changes.size()};
}

std::vector<std::string> everyName(std::size_t maps) {
  std::vector<std::string> words;
  for (std::size_t m = 0; m < maps; ++m) words.push_back("weight:Weight " + std::to_string(m));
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
      // For 400 maps the limit is 30 * 400 + 100 = 12100 cells. Reading all rows again for each
      // ticked map would take at least 400 * 400 = 160000.
      EXPECT_LE(answered[i].cellsRead, 30 * maps + 100) << "a few looks at each row, not one per map ticked";
    }
    // Linear work gives a ratio of about 2 and quadratic work one near 4, so 2.1 tells them apart.
    EXPECT_LE(double(answered[1].cellsRead), 2.1 * double(answered[0].cellsRead)) << "twice the maps, twice the work";
  }
}

}  // namespace
