// The click rule of the lists, through the normalization panel's one list.
#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

struct ClickCase {
  const char* what;
  std::vector<int32_t> before;  // chosen when the panel opens
  std::vector<UserAction> actions;
  std::vector<int32_t> after;
};

class RowClicks : public PanelTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(RowClicks, ChangeChosenInPlace) {
  const ClickCase& c = GetParam();
  ContextSample sample({"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"});
  std::copy(c.before.begin(), c.before.end(), sample.chosen.begin());
  std::vector<UserAction> script = c.actions;
  script.push_back(UserAction::cancel());  // a cancelled panel keeps its clicks
  EXPECT_EQ(runNormalize(sample, script), 0);
  EXPECT_EQ(sample.choice(), c.after) << c.what;
  EXPECT_EQ(sample.chosen.back(), 0) << "the entry past the last stays zero";
}

using A = UserAction;
INSTANTIATE_TEST_SUITE_P(
    Panels, RowClicks,
    ::testing::Values(
        ClickCase{"a plain click flips its row", {}, {A::click(3), A::click(5), A::click(3)}, {0, 0, 0, 0, 0, 1, 0, 0}},
        ClickCase{"Shift copies the chosen anchor over a mixed range",
                  {},
                  {A::click(4), A::click(2), A::shiftClick(6)},
                  {0, 0, 1, 1, 1, 1, 1, 0}},
        ClickCase{"a Shift-click below the anchor copies the anchor's value up to it",
                  {},
                  {A::click(4), A::click(2), A::shiftClick(6), A::click(7), A::click(7), A::shiftClick(0)},
                  {0, 0, 0, 0, 0, 0, 0, 0}},
        ClickCase{"an anchor not chosen clears the range, the chosen clicked row too",
                  {},
                  {A::click(6), A::click(5), A::click(3), A::click(3), A::shiftClick(5)},
                  {0, 0, 0, 0, 0, 0, 1, 0}},
        ClickCase{"the first Shift-click ranges from row 0", {0, 1, 1, 1, 1}, {A::shiftClick(3)}, {0, 0, 0, 0, 1, 0, 0, 0}},
        ClickCase{"a Shift-click on the anchor changes nothing", {}, {A::click(2), A::shiftClick(2)}, {0, 0, 1, 0, 0, 0, 0, 0}},
        ClickCase{"rows out of range are clamped, and the anchor is the clamped row",
                  {},
                  {A::click(-1), A::click(8), A::shiftClick(5)},
                  {1, 0, 0, 0, 0, 1, 1, 1}},
        ClickCase{"far out of range", {}, {A::click(-40000), A::click(1 << 30)}, {1, 0, 0, 0, 0, 0, 0, 1}},
        ClickCase{"select-all and clear-all leave the anchor at the last click",
                  {},
                  {A::click(5), A::key('q'), A::click(1), A::key('w'), A::click(3), A::shiftClick(6)},
                  {0, 0, 0, 1, 1, 1, 1, 0}},
        ClickCase{"a Shift-click reaches past the end up to the last row",
                  {},
                  {A::click(4), A::shiftClick(99)},
                  {0, 0, 0, 0, 1, 1, 1, 1}},
        ClickCase{"any nonzero value reads as chosen; the panel writes only 1",
                  {7, 0, 0, 0, 0, 9},
                  {A::shiftClick(3), A::click(5)},
                  {7, 1, 1, 1, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ClickCase>& param) { return "case" + std::to_string(param.index); });

TEST_F(PanelTest, SetAllLeavesTheAnchorWhereTheLastClickPutIt) {
  ContextSample sample({"a", "b", "c", "d", "e", "f"});
  std::vector<int32_t> anchors;
  toolkit.enqueue([&](modeler::OpenPanel& panel) {
    auto anchor = [&] { return static_cast<NormalizePanel*>(toolkit.functions()->user_data)->anchor; };
    anchors.push_back(anchor());
    panel.clickRow(4);
    anchors.push_back(anchor());
    panel.clickButton(0);  // select all
    anchors.push_back(anchor());
    panel.pressKey('w');
    anchors.push_back(anchor());
    panel.clickRow(1, true);  // Shift: rows 2 .. 4 take row 4's value, 0
    anchors.push_back(anchor());
    panel.confirm();
  });
  EXPECT_EQ(chooseWeightMaps(global(), &sample.context, 2600), -1);
  EXPECT_EQ(anchors, (std::vector<int32_t>{0, 4, 4, 4, 1}));
}

TEST_F(PanelTest, ClicksOnAnEmptyListChangeNothing) {
  CatalogSample sample({"w"}, {}, {});
  std::vector<int32_t> anchors;
  toolkit.enqueue([&](modeler::OpenPanel& panel) {
    panel.chooseTab(1);
    panel.clickRow(0);
    panel.clickRow(3, true);
    panel.clickRow(-1);
    anchors.push_back(static_cast<TransferPanel*>(toolkit.functions()->user_data)->anchors[1]);
    panel.confirm();
  });
  EXPECT_EQ(chooseCatalogMaps(global(), &sample.catalog, 2600), -1);
  EXPECT_EQ(anchors, std::vector<int32_t>{0});
  EXPECT_EQ(sample.chosen[1], std::vector<int32_t>{0});
}

TEST_F(PanelTest, EachTransferListKeepsItsOwnAnchor) {
  CatalogSample sample({"w0", "w1", "w2", "w3"}, {"m0", "m1", "m2", "m3"}, {"u0", "u1", "u2", "u3"});
  EXPECT_EQ(runTransfer(sample, {A::click(1), A::tab(1), A::click(3), A::tab(2), A::shiftClick(2), A::tab(0),
                                 A::shiftClick(3), A::confirm()}),
            1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 1, 1, 1}));
  EXPECT_EQ(sample.choice(1), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0, 0, 0, 0})) << "the UV list's anchor was still row 0";
}

}  // namespace
}  // namespace panels_test
