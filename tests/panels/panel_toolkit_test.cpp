// The emulated toolkit itself: misuse it reports, and texts as it draws them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/callbacks.h"
#include "modeler/panel_toolkit.h"

namespace {

using modeler::PanelToolkit;
using modeler::showText;
using modeler::TextEncoding;

struct MisuseCase {
  const char* what;
  std::function<void(LWPanelFuncs&)> fault;
  const char* operation;
};

TEST(PanelToolkit, ReportsMisuse) {
  static LWMultiListDesc list = {
      LWT_MULTILIST, 226, 17, 0, [](void*) -> int32_t { return 2; },
      [](void*, int32_t, int32_t) -> const char* { return ""; }, [](void*, int32_t) -> int32_t { return 226; }};
  // A list whose texts the module forgot: drawing it asks for them.
  static LWMultiListDesc textless = {
      LWT_MULTILIST, 226, 17, 0, [](void*) -> int32_t { return 2; },
      [](void*, int32_t, int32_t) -> const char* { return nullptr; }, [](void*, int32_t) -> int32_t { return 226; }};
  static LWButtonDesc button = {LWT_BUTTON, 46, 0};
  MisuseCase cases[] = {
      {"a panel used after destroy",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.destroy(panel);
         int32_t x = 3;
         f.set(panel, PAN_X, &x);
       },
       "set"},
      {"destroyed twice",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.destroy(panel);
         f.destroy(panel);
       },
       "destroy"},
      {"a control used after its panel is destroyed",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         LWControl* control = f.addControl(panel, "ButtonControl", &button, "b");
         f.destroy(panel);
         control->draw(control, DR_REFRESH);
       },
       "control.draw"},
      {"closed while not open",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.close(panel);
         f.destroy(panel);
       },
       "close"},
      {"an unknown panel tag",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         int32_t value = 0;
         f.get(panel, 5, &value);
         f.destroy(panel);
       },
       "get"},
      {"a value record of the wrong type",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         LWControl* control = f.addControl(panel, "MultiListBoxControl", &list, "");
         LWValue value = {};
         value.type = 3;
         value.intv = 1;
         control->set(control, CTL_VALUE, &value);
         f.destroy(panel);
       },
       "control.set"},
      {"a descriptor of another type",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.addControl(panel, "MultiListBoxControl", &button, "");
         f.destroy(panel);
       },
       "addControl"},
      {"a control type the toolkit does not make",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.addControl(panel, "SliderControl", &button, "");
         f.destroy(panel);
       },
       "addControl"},
      {"a panel never destroyed", [](LWPanelFuncs& f) { f.create("p", nullptr); }, "destroy"},
      {"a panel that was never made",
       [](LWPanelFuncs& f) {
         int32_t x = 0;
         f.set(reinterpret_cast<LWPanelID>(&x), PAN_X, &x);
       },
       "set"},
      {"a second open from inside the first",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.set(panel, PAN_USERDATA, &f);
         f.set(panel, PAN_USEROPEN, functionAsPointer<LWPanelOpenFunc>([](LWPanelID opened, void* data) {
                 static_cast<LWPanelFuncs*>(data)->open(opened, PANF_MODAL);
               }));
         f.open(panel, PANF_MODAL);
         f.destroy(panel);
       },
       "open"},
      {"controls added before user_data and globalFun were set",
       [](LWPanelFuncs& f) {
         f.user_data = nullptr;
         LWPanelID panel = f.create("p", nullptr);
         f.addControl(panel, "ButtonControl", &button, "b");
         f.destroy(panel);
       },
       "addControl"},
      {"user data written where the toolkit keeps its set function",
       [](LWPanelFuncs& f) {
         void* state = &f;
         std::memcpy(reinterpret_cast<unsigned char*>(&f) + 56, &state, sizeof state);
         f.destroy(f.create("p", nullptr));
       },
       "LWPanelFuncs.set"},
      {"the drawing record replaced", [](LWPanelFuncs& f) { f.drawFuncs = nullptr; }, "LWPanelFuncs.drawFuncs"},
      {"a call through a slot no command uses",
       [](LWPanelFuncs& f) { reinterpret_cast<void (*)(void*)>(f.nextControl)(nullptr); },
       "LWPanelFuncs.nextControl"},
      {"a call into the drawing record",
       [](LWPanelFuncs& f) { reinterpret_cast<void (*)(void*)>(static_cast<const HostSlot*>(f.drawFuncs)[2])(nullptr); },
       "LWPanelFuncs.drawFuncs[2]"},
      {"a list drawn that answers no cell text",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         LWControl* control = f.addControl(panel, "MultiListBoxControl", &textless, "");
         control->draw(control, DR_RENDER);
         f.destroy(panel);
       },
       "cell text"},
      {"destroyed while open",
       [](LWPanelFuncs& f) {
         LWPanelID panel = f.create("p", nullptr);
         f.set(panel, PAN_USERDATA, &f);
         f.set(panel, PAN_USEROPEN, functionAsPointer<LWPanelOpenFunc>([](LWPanelID opened, void* data) {
                 static_cast<LWPanelFuncs*>(data)->destroy(opened);
               }));
         f.open(panel, PANF_MODAL);
       },
       "destroy"},
  };
  for (const MisuseCase& c : cases) {
    PanelToolkit toolkit;
    toolkit.beginActivation();
    LWPanelFuncs& record = *toolkit.functions();
    record.user_data = &record;
    record.globalFun = PanelToolkit::global();
    c.fault(record);
    toolkit.endActivation();
    ASSERT_TRUE(toolkit.misuse()) << c.what;
    EXPECT_EQ(toolkit.misuse()->operation, c.operation) << c.what << ": " << toolkit.misuse()->what;
  }
}

TEST(PanelToolkit, SoundUseReportsNothingAndOpenAnswersByTheWayItClosed) {
  struct Case {
    std::vector<modeler::UserAction> script;
    int32_t result;
  } cases[] = {{{modeler::UserAction::confirm()}, 1},
               {{modeler::UserAction::cancel()}, 0},
               {{modeler::UserAction::key(13)}, 1},  // Enter, declined by a panel without a key handler
               {{modeler::UserAction::key(27)}, 0},
               {{}, 0}};
  for (const Case& c : cases) {
    PanelToolkit toolkit;
    toolkit.beginActivation();
    LWPanelFuncs& f = *toolkit.functions();
    LWPanelID panel = f.create("p", nullptr);
    toolkit.enqueue(c.script);
    EXPECT_EQ(f.open(panel, PANF_MODAL), c.result);
    f.destroy(panel);
    toolkit.endActivation();
    EXPECT_FALSE(toolkit.misuse());
    EXPECT_NO_THROW(toolkit.rethrowDriverFailure());
  }
}

TEST(PanelToolkit, ScriptedActionsLeftAfterThePanelClosedAreADriverFailure) {
  PanelToolkit toolkit;
  toolkit.beginActivation();
  LWPanelFuncs& f = *toolkit.functions();
  LWPanelID panel = f.create("p", nullptr);
  toolkit.enqueue({modeler::UserAction::confirm(), modeler::UserAction::button(0)});
  EXPECT_EQ(f.open(panel, PANF_MODAL), 1);
  EXPECT_THROW(toolkit.rethrowDriverFailure(), std::logic_error);

  toolkit.beginActivation();
  panel = f.create("p", nullptr);
  toolkit.enqueue({modeler::UserAction::button(0)});  // the panel has no button
  EXPECT_EQ(f.open(panel, PANF_MODAL), 0);
  EXPECT_THROW(toolkit.rethrowDriverFailure(), std::logic_error);
  f.destroy(panel);
}

TEST(ShownText, DrawsIconMarkupAndDecodesLabels) {
  struct Case {
    std::string bytes, shown, afterIcons;
    TextEncoding encoding;
    std::vector<int> icons;
  } cases[] = {
      {" \x03(i:17,5) arm", " \xE2\x96\xAA arm", "arm", TextEncoding::ascii, {17}},
      {" \x03(i:17,5)  two blanks", " \xE2\x96\xAA  two blanks", " two blanks", TextEncoding::ascii, {17}},
      {" \x03(i:17) Weight map", " \xE2\x96\xAA Weight map", "Weight map", TextEncoding::ascii, {17}},
      {"\x03(i:4)", "\xE2\x9C\x93", "", TextEncoding::ascii, {4}},
      {"type", "type", "type", TextEncoding::ascii, {}},
      {"", "", "", TextEncoding::ascii, {}},
      {"\x91\x53\x91\x49\x91\xF0", "\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E", "\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E",
       TextEncoding::shiftJis, {}},
      {" \x03(i:17,5) \x98\x72", " \xE2\x96\xAA \xE8\x85\x95", "\xE8\x85\x95", TextEncoding::shiftJis, {17}},  // 腕
      {"\xE5\x85\xA8", "\xE5\x85\xA8", "\xE5\x85\xA8", TextEncoding::utf8, {}},
      // Byte 3 without markup, and control bytes, never reach the screen.
      {"a\x03(x)b\x1b[2J", "a\xEF\xBF\xBD(x)b\xEF\xBF\xBD[2J", "a\xEF\xBF\xBD(x)b\xEF\xBF\xBD[2J", TextEncoding::ascii, {}},
      {"\x03(i:4", "\xEF\xBF\xBD(i:4", "\xEF\xBF\xBD(i:4", TextEncoding::ascii, {}},
      {"\xFF\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", TextEncoding::undecodable, {}},
  };
  for (const Case& c : cases) {
    modeler::ShownText text = showText(c.bytes);
    EXPECT_EQ(text.shown, c.shown) << c.bytes;
    EXPECT_EQ(text.afterIcons(), c.afterIcons) << c.bytes;
    EXPECT_EQ(text.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(text.icons, c.icons) << c.bytes;
    EXPECT_EQ(text.bytes, c.bytes);
  }
  EXPECT_EQ(modeler::displayWidth("\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E"), 6);
  EXPECT_EQ(modeler::displayWidth(" \xE2\x96\xAA arm"), 6);
}

}  // namespace
