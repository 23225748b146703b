#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

constexpr const char* selectAllUtf8 = "\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E";  // 全選択
constexpr const char* clearAllUtf8 = "\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4";   // 全解除
constexpr const char* selectAllShiftJis = "\x91\x53\x91\x49\x91\xF0";
constexpr const char* clearAllShiftJis = "\x91\x53\x89\xF0\x8F\x9C";

class ButtonLabels : public PanelTest {
 protected:
  std::vector<modeler::ButtonView> labelsOf(bool transfer, int build) {
    CatalogSample catalog({"w"}, {}, {});
    ContextSample context({"w"});
    modeler::PanelView view = viewAfter({}, [&] {
      if (transfer)
        chooseCatalogMaps(global(), &catalog.catalog, build);
      else
        chooseWeightMaps(global(), &context.context, build);
    });
    return view.buttons;
  }
};

TEST_F(ButtonLabels, EncodingFollowsEachPanelsBuildRange) {
  struct Case {
    int build;
    bool transferUtf8, normalizeUtf8;
  } cases[] = {{0, false, false},     {1539, false, false}, {1540, true, true},    {2000, true, true},
               {2518, true, true},    {2519, true, false},  {2600, true, false},   {2722, true, false},
               {2723, false, false},  {2800, false, false}, {4095, false, false}};
  for (const Case& c : cases) {
    for (bool transfer : {true, false}) {
      bool utf8 = transfer ? c.transferUtf8 : c.normalizeUtf8;
      const char* panel = transfer ? "transfer" : "normalization";
      std::vector<modeler::ButtonView> buttons = labelsOf(transfer, c.build);
      ASSERT_EQ(buttons.size(), 2u);
      EXPECT_EQ(buttons[0].label.bytes, utf8 ? selectAllUtf8 : selectAllShiftJis) << panel << " at " << c.build;
      EXPECT_EQ(buttons[1].label.bytes, utf8 ? clearAllUtf8 : clearAllShiftJis) << panel << " at " << c.build;
      EXPECT_EQ(buttons[0].label.encoding, utf8 ? modeler::TextEncoding::utf8 : modeler::TextEncoding::shiftJis);
      // Either way the user reads the same words.
      EXPECT_EQ(buttons[0].label.shown, selectAllUtf8) << panel << " at " << c.build;
      EXPECT_EQ(buttons[1].label.shown, clearAllUtf8) << panel << " at " << c.build;
    }
  }
}

}  // namespace
}  // namespace panels_test
