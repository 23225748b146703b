// Panels driven through the emulated toolkit as the commands show them, with
// the panels' sources and the commands' choice units linked into the test
// program and their heap counted.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "commands/normalize/normalize_context.h"
#include "commands/normalize/weight_map_choice.h"
#include "commands/transfer/catalog_choice.h"
#include "commands/transfer/map_catalog.h"
#include "modeler/panel_toolkit.h"
#include "panels/desktop_rect.h"
#include "panels/normalize_panel.h"
#include "panels/transfer_panel.h"
#include "tests/module/test_heap.h"

namespace panels_test {

using modeler::UserAction;

// A catalog as the transfer command hands it over: names, chosen arrays of
// count + 1 zeroed ints, the counts and the base-entry flag.
struct CatalogSample {
  std::array<std::vector<std::string>, 3> names;
  std::array<std::vector<const char*>, 3> namePointers;
  std::array<std::vector<int32_t>, 3> chosen;
  MapCatalog catalog{};

  CatalogSample(std::vector<std::string> weight, std::vector<std::string> morph, std::vector<std::string> uv,
                int weightPlainCount = -1, int morfCount = -1, bool baseEntry = false) {
    names = {std::move(weight), std::move(morph), std::move(uv)};
    for (int g = 0; g < 3; ++g) {
      for (auto& name : names[g]) namePointers[g].push_back(name.c_str());
      namePointers[g].push_back(nullptr);
      chosen[g].assign(names[g].size() + 1, 0);
      catalog.groups[g] = MapGroup{namePointers[g].data(), nullptr, chosen[g].data(), int32_t(names[g].size())};
    }
    catalog.weightPlainCount = weightPlainCount < 0 ? int32_t(names[0].size()) : weightPlainCount;
    catalog.pickCount = int32_t(names[0].size()) - catalog.weightPlainCount;
    catalog.morfCount = morfCount < 0 ? int32_t(names[1].size()) : morfCount;
    catalog.spotCount = int32_t(names[1].size()) - catalog.morfCount;
    catalog.catalogFlags = baseEntry ? catalogHasBaseEntry : 0;
  }
  CatalogSample(const CatalogSample&) = delete;
  std::vector<int32_t> choice(int group) const {
    return {chosen[group].begin(), chosen[group].end() - 1};
  }
};

struct ContextSample {
  std::vector<std::string> names;
  std::vector<const char*> namePointers;
  std::vector<int32_t> chosen;
  NormalizeContext context{};

  explicit ContextSample(std::vector<std::string> maps) : names(std::move(maps)) {
    for (auto& name : names) namePointers.push_back(name.c_str());
    namePointers.push_back(nullptr);
    chosen.assign(names.size() + 1, 0);
    context.mapNames = namePointers.data();
    context.chosen = chosen.data();
    context.mapCount = int32_t(names.size());
    context.chosenCount = -7;  // untouched unless the panel confirms a choice
  }
  ContextSample(const ContextSample&) = delete;
  std::vector<int32_t> choice() const { return {chosen.begin(), chosen.end() - 1}; }
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testheap::reset();
    toolkit.beginActivation();
  }
  void TearDown() override {
    toolkit.endActivation();
    if (toolkit.misuse()) ADD_FAILURE() << toolkit.misuse()->operation << ": " << toolkit.misuse()->what;
    if (expectDriversRanThrough) {
      EXPECT_NO_THROW(toolkit.rethrowDriverFailure());
    }
    EXPECT_EQ(testheap::state().held.size(), 0u) << "blocks the panel left unreleased";
  }

  GlobalFunc* global() { return modeler::PanelToolkit::global(); }
  // Where the panels go on this platform's desktop: (800, 415) without a
  // window system, wherever the desktop window says on Windows.
  static PanelPosition centre() {
    int32_t right = 0, bottom = 0;
    EXPECT_TRUE(readDesktopRect(&right, &bottom));
    return centredOnDesktop(right, bottom);
  }
  int runTransfer(CatalogSample& sample, std::vector<UserAction> script, int build = 2600) {
    toolkit.enqueue(std::move(script));
    return chooseCatalogMaps(global(), &sample.catalog, build);
  }
  int runNormalize(ContextSample& sample, std::vector<UserAction> script, int build = 2600) {
    toolkit.enqueue(std::move(script));
    return chooseWeightMaps(global(), &sample.context, build);
  }
  // Runs the panel with a driver that looks at it, then plays the script.
  template <typename Run>
  modeler::PanelView viewAfter(std::vector<UserAction> script, Run run) {
    modeler::PanelView seen;
    toolkit.enqueue([&](modeler::OpenPanel& panel) {
      for (auto& action : script) panel.perform(action);
      seen = panel.view();
      panel.cancel();
    });
    run();
    return seen;
  }

  modeler::PanelToolkit toolkit;
  bool expectDriversRanThrough = true;
};

}  // namespace panels_test
