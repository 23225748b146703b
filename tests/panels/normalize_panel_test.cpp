#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

using A = UserAction;

class NormalizePanelTest : public PanelTest {};

TEST_F(NormalizePanelTest, ShowsOneListWithTheHeadingInEveryColumnButTheFirst) {
  ContextSample sample({"arm", "leg", "head"});
  modeler::PanelView view = viewAfter({A::click(1)}, [&] { chooseWeightMaps(global(), &sample.context, 2600); });
  EXPECT_EQ(view.title.shown, "Normalize Weight Maps");
  EXPECT_TRUE(view.tabs.empty());
  EXPECT_EQ(view.buttons.size(), 2u);
  ASSERT_EQ(view.lists.size(), 1u);
  const modeler::ListView& list = view.lists[0];
  EXPECT_EQ(list.columnWidths, (std::vector<int32_t>{14, 212}));
  ASSERT_EQ(list.headings.size(), 2u);
  EXPECT_EQ(list.headings[0].bytes, "\x03(i:4)");
  EXPECT_EQ(list.headings[1].bytes, " \x03(i:17) Weight map");
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[2].cells[1].bytes, " \x03(i:17,5) head");
  EXPECT_FALSE(list.rows[0].chosen);
  EXPECT_TRUE(list.rows[1].chosen);

  // Columns the toolkit does not draw still answer, as the host may ask.
  EXPECT_EQ(normalizeColumnWidth(nullptr, 7), 212);
  EXPECT_EQ(normalizeRowCount(nullptr), 0);
}

TEST_F(NormalizePanelTest, ResultAndChosenCountForEachWayOfClosing) {
  struct Case {
    const char* what;
    std::vector<UserAction> script;
    int result;
    int32_t chosenCount;  // -7: left as it was
  } cases[] = {
      {"q then Enter chooses every map", {A::key('q'), A::key(13)}, 1, 5},
      {"two chosen, then clear-all, then Enter", {A::click(0), A::click(3), A::key('w'), A::key(13)}, -1, -7},
      {"a click on row 2, a Shift-click on row 4", {A::click(2), A::shiftClick(4), A::key('d')}, 1, 3},
      {"select-all button, one unchosen again", {A::button(0), A::click(1), A::confirm()}, 1, 4},
      {"clear-all button", {A::button(0), A::button(1), A::confirm()}, -1, -7},
      {"nothing chosen", {A::confirm()}, -1, -7},
      {"cancel after choosing", {A::click(1), A::click(2), A::cancel()}, 0, -7},
      {"Esc after choosing", {A::key('q'), A::key(27)}, 0, -7},
  };
  for (const Case& c : cases) {
    ContextSample sample({"a", "b", "c", "d", "e"});
    EXPECT_EQ(runNormalize(sample, c.script), c.result) << c.what;
    EXPECT_EQ(sample.context.chosenCount, c.chosenCount) << c.what;
  }
}

TEST_F(NormalizePanelTest, CancelledClicksStayInChosen) {
  ContextSample sample({"a", "b", "c"});
  EXPECT_EQ(runNormalize(sample, {A::click(2), A::click(0), A::cancel()}), 0);
  EXPECT_EQ(sample.choice(), (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(NormalizePanelTest, ConfirmedWithNoMapsGivesMinusOne) {
  for (int32_t mapCount : {0, -3}) {
    ContextSample sample({});
    sample.context.mapCount = mapCount;
    EXPECT_EQ(runNormalize(sample, {A::click(0), A::key('q'), A::confirm()}), -1) << mapCount;
    EXPECT_EQ(sample.context.chosenCount, -7);
  }
}

TEST_F(NormalizePanelTest, KeysItHandlesAndDeclines) {
  struct Case {
    uint16_t key;
    bool handled;
  } cases[] = {{13, true},  {100, true}, {113, true}, {119, true}, {49, false}, {50, false}, {51, false},
               {81, false}, {68, false}, {87, false}, {27, false}, {0, false},  {0xFFFF, false}, {113 + 256, false}};
  for (const Case& c : cases) {
    ContextSample sample({"a", "b"});
    bool answered = !c.handled;
    toolkit.enqueue([&](modeler::OpenPanel& panel) { answered = panel.pressKey(c.key); });
    chooseWeightMaps(global(), &sample.context, 2600);
    EXPECT_EQ(answered, c.handled) << "key " << c.key;
    if (!c.handled) {
      EXPECT_EQ(sample.choice(), (std::vector<int32_t>{0, 0})) << "key " << c.key << " changed nothing";
    }
  }
}

TEST_F(NormalizePanelTest, BuildsThePanelAsLaidOut) {
  ContextSample sample({"a"});
  EXPECT_EQ(runNormalize(sample, {A::cancel()}), 0);
  const modeler::PanelRecord& panel = *toolkit.lastPanel();
  EXPECT_TRUE(panel.destroyed);
  EXPECT_EQ(panel.title, "Normalize Weight Maps");
  EXPECT_EQ(panel.openFlags, 3);
  EXPECT_EQ(panel.width, 230);
  EXPECT_EQ(panel.height, 352);
  EXPECT_EQ(panel.x, centre().x);
  EXPECT_EQ(panel.y, centre().y);
  EXPECT_TRUE(panel.writes.back().tag == PAN_X && panel.writes.back().whileOpen);
  ASSERT_EQ(panel.controls.size(), 3u);
  EXPECT_EQ(panel.controls[0].typeName, "MultiListBoxControl");
  EXPECT_EQ(panel.controls[0].x, 3);
  EXPECT_EQ(panel.controls[0].y, 20);
  EXPECT_EQ(panel.controls[0].width, 226);
  EXPECT_EQ(panel.controls[0].visibleRows, 17);
  EXPECT_EQ(panel.controls[0].userData, toolkit.functions());
  EXPECT_EQ(panel.controls[1].x, 157);
  EXPECT_EQ(panel.controls[2].x, 203);
  EXPECT_EQ(panel.controls[1].width, 46);
  EXPECT_TRUE(panel.controls[0].shown);
}

TEST_F(NormalizePanelTest, NotShownWithoutTheToolkitOrAPanel) {
  ContextSample sample({"a"});
  GlobalFunc* none = [](const char*, int32_t) -> void* { return nullptr; };
  EXPECT_EQ(chooseWeightMaps(none, &sample.context, 2600), 0);
  static LWPanelFuncs refusing;
  refusing = *toolkit.functions();
  refusing.create = [](const char*, void*) -> LWPanelID { return nullptr; };
  GlobalFunc* refusingGlobal = [](const char*, int32_t) -> void* { return &refusing; };
  EXPECT_EQ(chooseWeightMaps(refusingGlobal, &sample.context, 2600), 0);
  EXPECT_EQ(testheap::state().requests, 0u);
  EXPECT_EQ(sample.context.chosenCount, -7);
}

TEST_F(NormalizePanelTest, ListTextsOutOfMemoryGiveMinusTwoAndHoldNothing) {
  ContextSample sample({"a", "b"});
  for (std::size_t k = 1; k <= 2; ++k) {
    testheap::reset();
    testheap::state().failAt = k;
    toolkit.beginActivation();
    EXPECT_EQ(chooseWeightMaps(global(), &sample.context, 2600), -2) << "request " << k;
    EXPECT_EQ(testheap::state().held.size(), 0u) << "request " << k;
    EXPECT_TRUE(toolkit.lastPanel()->destroyed);
    EXPECT_EQ(toolkit.lastPanel()->opens, 0);
  }
}

}  // namespace
}  // namespace panels_test
