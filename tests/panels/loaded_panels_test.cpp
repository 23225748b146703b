// The panels as the loaded module shows them, in the commands that call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"
#include "tests/transfer/transfer_run_fixture.h"

namespace {

using modeler::Modeler;
using modeler::UserAction;

constexpr const char* selectAllUtf8 = "\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E";
constexpr const char* selectAllShiftJis = "\x91\x53\x91\x49\x91\xF0";
constexpr const char* clearAllUtf8 = "\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4";
constexpr const char* clearAllShiftJis = "\x91\x53\x89\xF0\x8F\x9C";

mesh::Object twoWeightMaps() {
  mesh::Object object;
  mesh::Layer layer;
  layer.role = mesh::LayerRole::foreground;
  object.layers.push_back(layer);
  mesh::Point point;
  point.selected = true;
  object.points.push_back(point);
  float half = 0.5f;
  for (const char* name : {"A", "B"}) object.addMap(mesh::typeCode("WGHT"), name, 1).set(0, &half);
  return object;
}

std::vector<std::string> buttonLabels(const modeler::PanelRecord& panel) {
  std::vector<std::string> labels;
  for (const modeler::ControlRecord& control : panel.controls)
    if (control.typeName == "ButtonControl") labels.push_back(control.label);
  return labels;
}

TEST(LoadedPanels, ButtonLabelsAtEachBuildBoundary) {
  struct Case {
    int build;
    bool transferUtf8, normalizeUtf8;
  } cases[] = {{1539, false, false}, {1540, true, true},   {2518, true, true},
               {2519, true, false},  {2722, true, false},  {2723, false, false}};
  for (const Case& c : cases) {
    transfer_test::FullScene full = transfer_test::fullScene();
    Modeler transfer(full.scene.object);
    transfer.settings().version.build = c.build;
    transfer_test::runTransfer(transfer, {UserAction::cancel()});
    ASSERT_NE(transfer.panels().lastPanel(), nullptr) << c.build;
    EXPECT_EQ(buttonLabels(*transfer.panels().lastPanel()),
              (std::vector<std::string>{c.transferUtf8 ? selectAllUtf8 : selectAllShiftJis,
                                        c.transferUtf8 ? clearAllUtf8 : clearAllShiftJis}))
        << "transfer panel at " << c.build;
    transfer_test::expectCleanEnd(transfer);

    Modeler normalize(twoWeightMaps());
    normalize.settings().version.build = c.build;
    normalize.panels().enqueue({UserAction::cancel()});
    normalize.run(transfer_test::countedModule(), "NormalizeWghtMap");
    ASSERT_NE(normalize.panels().lastPanel(), nullptr) << c.build;
    EXPECT_EQ(buttonLabels(*normalize.panels().lastPanel()),
              (std::vector<std::string>{c.normalizeUtf8 ? selectAllUtf8 : selectAllShiftJis,
                                        c.normalizeUtf8 ? clearAllUtf8 : clearAllShiftJis}))
        << "normalization panel at " << c.build;
    EXPECT_EQ(normalize.heap().outstanding(), 0u);
  }
}

TEST(LoadedPanels, TheTransferPanelListsTheCatalogWithItsTypes) {
  transfer_test::FullScene full = transfer_test::fullScene();
  Modeler host(full.scene.object);
  std::vector<std::vector<std::string>> tabs;  // per tab: "name|type" of each row
  std::vector<std::pair<uint16_t, bool>> keys;
  host.panels().enqueue([&](modeler::OpenPanel& panel) {
    for (int tab = 0; tab < 3; ++tab) {
      panel.chooseTab(tab);
      modeler::PanelView view = panel.view();
      ASSERT_EQ(view.lists.size(), 1u);
      std::vector<std::string> rows;
      for (const modeler::ListRowView& row : view.lists[0].rows)
        rows.push_back(std::string(row.cells.at(1).afterIcons()) + "|" + row.cells.at(2).shown);
      tabs.push_back(rows);
    }
    panel.pressKey('Q');
    panel.pressKey('1');
    panel.pressKey('d');
  });
  EXPECT_EQ(host.run(transfer_test::countedModule(), "Brackwen"), 0);
  EXPECT_EQ(tabs, (std::vector<std::vector<std::string>>{
                      {"SubPatch Weight|Sub", "Weight|", "Set|Sel"}, {"Smile|", "Pose|Abs"}, {"UV|"}}));
  const modeler::PanelRecord& panel = *host.panels().lastPanel();
  EXPECT_EQ(panel.keys, (std::vector<std::pair<uint16_t, bool>>{{'Q', false}, {'1', true}, {'d', true}}));
  EXPECT_EQ(panel.openResult, 1);
  std::vector<std::string> warnings;
  for (const modeler::Message& message : host.journal().messages) warnings.push_back(message.text);
  EXPECT_EQ(warnings, std::vector<std::string>{"not select Maps"}) << "closed by d with nothing chosen";
#ifndef _WIN32
  EXPECT_EQ(panel.x, 800);
  EXPECT_EQ(panel.y, 415);
#endif
  transfer_test::expectCleanEnd(host);
}

TEST(LoadedPanels, TheNormalizationPanelDeclinesTheTabKeys) {
  Modeler host(twoWeightMaps());
  host.panels().enqueue({UserAction::key('1'), UserAction::key('2'), UserAction::key('3'), UserAction::click(1),
                         UserAction::key(13)});
  EXPECT_EQ(host.run(transfer_test::countedModule(), "NormalizeWghtMap"), 0);
  const modeler::PanelRecord& panel = *host.panels().lastPanel();
  EXPECT_EQ(panel.keys, (std::vector<std::pair<uint16_t, bool>>{{'1', false}, {'2', false}, {'3', false}, {13, true}}));
  EXPECT_EQ(panel.openResult, 1);
  EXPECT_TRUE(host.journal().messages.empty());
  float value = 0;
  ASSERT_TRUE(host.object().findMap(mesh::typeCode("WGHT"), "B")->get(0, &value));
  EXPECT_EQ(value, 1.0f) << "the one map chosen is normalized alone";
  EXPECT_FALSE(host.misuse());
  EXPECT_FALSE(host.panels().misuse());
  EXPECT_EQ(host.heap().outstanding(), 0u);
}

}  // namespace
