#include <cstring>

#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

using A = UserAction;
using Names = std::vector<std::string>;

std::vector<std::string> shown(const std::vector<modeler::ShownText>& texts) {
  std::vector<std::string> out;
  for (auto& text : texts) out.push_back(text.shown);
  return out;
}

std::vector<std::string> column(const modeler::ListView& list, std::size_t index) {
  std::vector<std::string> out;
  for (auto& row : list.rows) out.push_back(std::string(row.cells.at(index).afterIcons()));
  return out;
}

class TransferPanelTest : public PanelTest {};

TEST_F(TransferPanelTest, ShowsTheWeightTabWithItsHeadingsAndTypes) {
  CatalogSample sample({"SubPatch Weight", "arm", "leg", "sel A", "sel B"}, {"smile", "frown", "abs"}, {"uv"},
                       /*weightPlainCount*/ 3, /*morfCount*/ 2, /*baseEntry*/ true);
  modeler::PanelView view = viewAfter({}, [&] { chooseCatalogMaps(global(), &sample.catalog, 2600); });

  EXPECT_EQ(view.title.shown, "Brackwen(BGtoFG)");
  ASSERT_EQ(view.tabs.size(), 3u);
  EXPECT_EQ(view.tabs[0].bytes, "Weight");
  EXPECT_EQ(view.tabs[1].bytes, "Morph  ");
  EXPECT_EQ(view.tabs[2].bytes, "UV  ");
  EXPECT_EQ(view.currentTab, 0);
  ASSERT_EQ(view.lists.size(), 1u) << "only the list of the current tab is drawn";
  const modeler::ListView& list = view.lists[0];
  EXPECT_EQ(list.columnWidths, (std::vector<int32_t>{14, 178, 34}));
  EXPECT_EQ(shown(list.headings), (std::vector<std::string>{"\xE2\x9C\x93", " \xE2\x96\xAA Weight map", "type"}));
  EXPECT_EQ(list.headings[1].bytes, " \x03(i:17) Weight map");
  EXPECT_EQ(column(list, 1), (Names{"SubPatch Weight", "arm", "leg", "sel A", "sel B"}));
  EXPECT_EQ(list.rows[1].cells[1].bytes, " \x03(i:17,5) arm");
  EXPECT_EQ(column(list, 2), (Names{"Sub", "", "", "Sel", "Sel"}));
  EXPECT_EQ(column(list, 0), (Names{"", "", "", "", ""}));
}

TEST_F(TransferPanelTest, TypeColumnsOfEachTab) {
  struct Case {
    const char* what;
    int tab;
    bool baseEntry;
    int weightPlainCount;
    Names types;
  } cases[] = {
      {"three WGHT and two PICK maps", 0, false, 3, {"", "", "", "Sel", "Sel"}},
      {"without the base entry row 0 is like any other", 0, false, 0, {"Sel", "Sel", "Sel", "Sel", "Sel"}},
      {"the base entry", 0, true, 1, {"Sub", "Sel", "Sel", "Sel", "Sel"}},
      {"MORF then SPOT", 1, false, 3, {"", "", "Abs"}},
      {"UV maps", 2, false, 3, {"", ""}},
  };
  for (const Case& c : cases) {
    CatalogSample sample({"a", "b", "c", "d", "e"}, {"m", "n", "s"}, {"u", "v"}, c.weightPlainCount, 2, c.baseEntry);
    modeler::PanelView view = viewAfter({A::tab(c.tab)}, [&] { chooseCatalogMaps(global(), &sample.catalog, 2600); });
    ASSERT_EQ(view.lists.size(), 1u) << c.what;
    EXPECT_EQ(column(view.lists[0], 2), c.types) << c.what;
    EXPECT_EQ(view.lists[0].headings[2].shown, "type") << c.what;
  }
}

TEST_F(TransferPanelTest, ChosenRowsShowTheCheckMark) {
  CatalogSample sample({"a", "b", "c"}, {}, {});
  modeler::PanelView view = viewAfter({A::click(0), A::click(2)}, [&] { chooseCatalogMaps(global(), &sample.catalog, 2600); });
  ASSERT_EQ(view.lists.size(), 1u);
  std::vector<bool> chosen;
  for (auto& row : view.lists[0].rows) chosen.push_back(row.chosen);
  EXPECT_EQ(chosen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(view.lists[0].rows[0].cells[0].bytes, "\x03(i:4)");
}

TEST_F(TransferPanelTest, ResultAndFlagsForEachWayOfClosing) {
  struct Case {
    const char* what;
    std::vector<UserAction> script;
    int result;
    int32_t flagsAdded;
  } cases[] = {
      {"only the UV tab", {A::tab(2), A::click(1), A::confirm()}, 1, catalogUvChosen},
      {"weight and morph", {A::click(0), A::tab(1), A::click(0), A::confirm()}, 1, catalogWeightChosen | catalogMorphChosen},
      {"every tab, closed by d", {A::click(0), A::key('2'), A::click(0), A::key('3'), A::click(0), A::key('d')}, 1,
       catalogWeightChosen | catalogMorphChosen | catalogUvChosen},
      {"closed by Enter", {A::key('2'), A::click(1), A::key(13)}, 1, catalogMorphChosen},
      {"nothing chosen", {A::confirm()}, -1, 0},
      {"chosen and unchosen again", {A::click(1), A::click(1), A::confirm()}, -1, 0},
      {"cancelled after choosing", {A::click(0), A::tab(2), A::click(0), A::cancel()}, 0, 0},
      {"cancelled by Esc", {A::click(0), A::key(27)}, 0, 0},
      {"the window closed without a word", {A::click(0)}, 0, 0},
  };
  for (const Case& c : cases) {
    CatalogSample sample({"w0", "w1"}, {"m0", "m1"}, {"u0", "u1"}, 2, 2, /*baseEntry*/ true);
    EXPECT_EQ(runTransfer(sample, c.script), c.result) << c.what;
    EXPECT_EQ(sample.catalog.catalogFlags, catalogHasBaseEntry | c.flagsAdded) << c.what;
  }
}

TEST_F(TransferPanelTest, CancelledClicksStayInTheCatalog) {
  CatalogSample sample({"w0", "w1", "w2"}, {"m0"}, {"u0", "u1"});
  EXPECT_EQ(runTransfer(sample, {A::click(2), A::tab(2), A::click(1), A::cancel()}), 0);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sample.catalog.catalogFlags, 0);
}

TEST_F(TransferPanelTest, SetAllActsOnTheCurrentTabOnly) {
  CatalogSample sample({"w0", "w1"}, {"m0", "m1", "m2"}, {"u0", "u1"});
  EXPECT_EQ(runTransfer(sample, {A::click(1), A::tab(1), A::button(0), A::tab(2), A::click(0), A::button(1), A::confirm()}),
            1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sample.choice(1), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(sample.catalog.catalogFlags, catalogWeightChosen | catalogMorphChosen);
  for (auto& group : sample.chosen) EXPECT_EQ(group.back(), 0) << "the entry past the last stays zero";
}

TEST_F(TransferPanelTest, KeysItHandlesAndDeclines) {
  struct Case {
    uint16_t key;
    bool handled;
  } cases[] = {{13, true},  {100, true}, {113, true}, {119, true}, {49, true}, {50, true},  {51, true},
               {81, false}, {68, false}, {87, false}, {48, false}, {52, false}, {32, false}, {27, false}};
  for (const Case& c : cases) {
    CatalogSample sample({"w0"}, {"m0"}, {"u0"});
    bool answered = !c.handled;
    toolkit.enqueue([&](modeler::OpenPanel& panel) {
      panel.pressKey('2');  // morph tab
      answered = panel.pressKey(c.key);
    });
    chooseCatalogMaps(global(), &sample.catalog, 2600);
    EXPECT_EQ(answered, c.handled) << "key " << c.key;
  }
}

TEST_F(TransferPanelTest, DigitKeysSwitchTabsAndQSelectsAllOnTheTabShown) {
  CatalogSample sample({"w0", "w1"}, {"m0", "m1"}, {"u0", "u1"});
  std::vector<std::pair<int, std::string>> seen;  // tab, heading of the list drawn
  toolkit.enqueue([&](modeler::OpenPanel& panel) {
    for (uint16_t key : {'3', '1', '2'}) {
      panel.pressKey(key);
      modeler::PanelView view = panel.view();
      ASSERT_EQ(view.lists.size(), 1u);
      seen.emplace_back(view.currentTab, std::string(view.lists[0].headings[1].afterIcons()));
    }
    panel.pressKey('q');
    panel.pressKey('Q');  // another key: nothing happens
    panel.pressKey('W');
    panel.confirm();
  });
  EXPECT_EQ(chooseCatalogMaps(global(), &sample.catalog, 2600), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{2, "UV map"}, {0, "Weight map"}, {1, "Morph map"}}));
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(sample.choice(1), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0, 0}));
}

TEST_F(TransferPanelTest, BuildsThePanelAsLaidOut) {
  CatalogSample sample({"w"}, {"m"}, {"u"});
  EXPECT_EQ(runTransfer(sample, {A::cancel()}), 0);
  const modeler::PanelRecord& panel = *toolkit.lastPanel();
  EXPECT_TRUE(panel.destroyed);
  EXPECT_EQ(panel.opens, 1);
  EXPECT_EQ(panel.openFlags, 3);
  EXPECT_EQ(panel.width, 230);
  EXPECT_EQ(panel.height, 352);
  EXPECT_EQ(panel.y, centre().y);
  EXPECT_EQ(panel.x, centre().x);
  ASSERT_FALSE(panel.writes.empty());
  const modeler::PanelWrite& last = panel.writes.back();
  EXPECT_TRUE(last.tag == PAN_X && last.value == centre().x && last.whileOpen) << "x is set as the panel opens";
  for (const modeler::PanelWrite& write : panel.writes) {
    if (write.tag == PAN_Y) {
      EXPECT_FALSE(write.whileOpen) << "y is set before open";
    }
  }
  EXPECT_EQ(toolkit.functions()->globalFun, global());

  ASSERT_EQ(panel.controls.size(), 6u);
  const char* types[] = {"TabChoiceControl", "MultiListBoxControl", "MultiListBoxControl", "MultiListBoxControl",
                         "ButtonControl", "ButtonControl"};
  int32_t xs[] = {-3, 3, 3, 3, 157, 203};
  int32_t ys[] = {0, 20, 20, 20, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) {
    const modeler::ControlRecord& control = panel.controls[i];
    EXPECT_EQ(control.typeName, types[i]);
    EXPECT_EQ(control.x, xs[i]) << control.typeName << " " << i;
    EXPECT_EQ(control.y, ys[i]) << control.typeName << " " << i;
    EXPECT_NE(control.event, nullptr);
    if (control.typeName == "MultiListBoxControl") {
      EXPECT_EQ(control.width, 226);
      EXPECT_EQ(control.visibleRows, 17);
      EXPECT_EQ(control.userData, toolkit.functions()) << "lists reach the panel through the toolkit record";
      EXPECT_EQ(control.label, "");
    } else if (control.typeName == "ButtonControl") {
      EXPECT_EQ(control.width, 46);
    }
  }
  EXPECT_EQ(panel.controls[0].userData, panel.controls[4].userData) << "tabs and buttons share the state record";
  EXPECT_EQ(panel.controls[1].draws, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(panel.controls[2].draws, (std::vector<int32_t>{0}));
  EXPECT_EQ(panel.userData, toolkit.functions());
}

TEST_F(TransferPanelTest, NotShownWithoutTheToolkitOrAPanel) {
  CatalogSample sample({"w"}, {}, {});
  GlobalFunc* none = [](const char*, int32_t) -> void* { return nullptr; };
  EXPECT_EQ(chooseCatalogMaps(none, &sample.catalog, 2600), 0);

  static LWPanelFuncs refusing;
  refusing = *toolkit.functions();
  refusing.create = [](const char*, void*) -> LWPanelID { return nullptr; };
  GlobalFunc* refusingGlobal = [](const char*, int32_t) -> void* { return &refusing; };
  EXPECT_EQ(chooseCatalogMaps(refusingGlobal, &sample.catalog, 2600), 0);
  EXPECT_EQ(testheap::state().requests, 0u) << "nothing allocated";
  EXPECT_TRUE(toolkit.panels().empty());
}

TEST_F(TransferPanelTest, MissingControlsCloseThePanelUnshown) {
  static LWPanelFuncs failing;
  failing = *toolkit.functions();
  failing.addControl = [](LWPanelID, const char*, void*, const char*) -> LWControl* { return nullptr; };
  GlobalFunc* failingGlobal = [](const char*, int32_t) -> void* { return &failing; };
  CatalogSample sample({"w"}, {"m"}, {});
  toolkit.enqueue({A::click(0), A::confirm()});
  EXPECT_EQ(chooseCatalogMaps(failingGlobal, &sample.catalog, 2600), 0);
  ASSERT_NE(toolkit.lastPanel(), nullptr);
  EXPECT_TRUE(toolkit.lastPanel()->destroyed);
  EXPECT_EQ(toolkit.lastPanel()->opens, 0);
  EXPECT_EQ(toolkit.pendingDrivers(), 1u);
}

TEST_F(TransferPanelTest, ListTextsOutOfMemoryGiveMinusTwoAndHoldNothing) {
  CatalogSample sample({"w0", "w1"}, {}, {"u0"});
  // Five requests: weight array and block, morph array, UV array and block.
  for (std::size_t k = 1; k <= 5; ++k) {
    testheap::reset();
    testheap::state().failAt = k;
    toolkit.beginActivation();
    EXPECT_EQ(chooseCatalogMaps(global(), &sample.catalog, 2600), -2) << "request " << k << " refused";
    EXPECT_EQ(testheap::state().held.size(), 0u) << "request " << k << " refused";
    ASSERT_NE(toolkit.lastPanel(), nullptr);
    EXPECT_TRUE(toolkit.lastPanel()->destroyed);
    EXPECT_EQ(toolkit.lastPanel()->opens, 0);
    EXPECT_EQ(sample.catalog.catalogFlags, 0);
  }
  testheap::reset();
  toolkit.enqueue({A::cancel()});
  EXPECT_EQ(chooseCatalogMaps(global(), &sample.catalog, 2600), 0);
  EXPECT_EQ(testheap::state().requests, 5u);
}

}  // namespace
}  // namespace panels_test
