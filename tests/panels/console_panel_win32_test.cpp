// The panels on a real Windows console: made-up key records go into the
// console's input queue before the panel opens, and each time the panel
// waits for its next key the screen is read back from the console's active
// screen buffer, row by row, beside what the panel drew. All on the panel's
// thread: wine's console blocks other threads' console calls while one waits
// for input. A process without a console skips them; scripts/test-windows
// runs them again under wine inside tmux, which gives wine's console a
// terminal, with BRACKWEN_CONSOLE_TESTS=required, where a skip is a failure.
#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "modeler/terminal_panel.h"
#include "modeler/wide_text_win32.h"
#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

using modeler::KeyPress;
using modeler::ScreenSize;

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// The rows of the window of the screen buffer shown now, without their trailing blanks.
std::vector<std::string> shownRows() {
  HANDLE active = openConsole(L"CONOUT$");  // CONOUT$ is whichever buffer is active
  std::vector<std::string> rows;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (active != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(active, &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      std::wstring row(std::size_t(columns), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(active, row.data(), DWORD(columns), COORD{info.srWindow.Left, y}, &read);
      row.resize(read);
      row.erase(row.find_last_not_of(L' ') + 1);
      rows.push_back(modeler::utf8Text(row));
    }
  }
  if (active != INVALID_HANDLE_VALUE) CloseHandle(active);
  return rows;
}

// One screen as the panel drew it and as the console showed it when the panel waited for its next key.
struct Screen {
  std::vector<std::string> drawn, shown;
  ScreenSize size;
};

// The console device, keeping each screen beside what the console showed of it.
class ObservedConsole final : public modeler::TerminalDevice {
 public:
  explicit ObservedConsole(std::shared_ptr<modeler::TerminalDevice> console) : console_(std::move(console)) {}
  void begin() override { console_->begin(); }
  void end() override { console_->end(); }
  ScreenSize size() override { return console_->size(); }
  void draw(const std::vector<std::string>& lines) override {
    drawn_ = lines;
    console_->draw(lines);
  }
  KeyPress readKey() override {
    screens.push_back({drawn_, shownRows(), console_->size()});
    return console_->readKey();
  }

  std::vector<Screen> screens;

 private:
  std::shared_ptr<modeler::TerminalDevice> console_;
  std::vector<std::string> drawn_;
};

INPUT_RECORD keyDown(WORD virtualKey, WCHAR character = 0, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

INPUT_RECORD character(char c) { return keyDown(WORD(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c), WCHAR(c)); }

std::string rowWith(const std::vector<std::string>& rows, std::string_view text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return row;
  return "";
}

constexpr std::string_view check = "\xE2\x9C\x93";
constexpr std::string_view bar = " \xE2\x94\x82 \xE2\x96\xAA ";  // between the mark and a map's name
// The module's labels as the user reads them, each with what it does in English.
constexpr std::string_view selectAll = "[\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E] select all";
constexpr std::string_view clearAll = "[\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4] clear all";

class ConsolePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    testheap::reset();
    std::shared_ptr<modeler::TerminalDevice> console = modeler::openConsoleTerminal();
    in_ = openConsole(L"CONIN$");
    if (console == nullptr || in_ == INVALID_HANDLE_VALUE) {
      const char* required = std::getenv("BRACKWEN_CONSOLE_TESTS");
      if (required != nullptr && std::string_view(required) == "required") FAIL() << "this process has no console";
      GTEST_SKIP() << "this process has no console";
    }
    FlushConsoleInputBuffer(in_);
    observed = std::make_shared<ObservedConsole>(console);
  }
  void TearDown() override {
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
    EXPECT_EQ(testheap::state().held.size(), 0u);
  }

  // The records as typed ahead, for the panel to read one by one.
  void type(std::vector<INPUT_RECORD> records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in_, records.data(), DWORD(records.size()), &written));
    ASSERT_EQ(written, DWORD(records.size()));
  }

  template <typename Call>
  int show(Call call) {
    modeler::PanelToolkit toolkit;
    toolkit.beginActivation();
    toolkit.enqueue(modeler::terminalDriver(observed));
    int result = call(modeler::PanelToolkit::global());
    toolkit.endActivation();
    EXPECT_FALSE(toolkit.misuse().has_value());
    return result;
  }

  // The console shows what the panel drew, row for row, in the window's rows (nothing wrapped, scrolled or
  // left over): the title, the buttons and the list's headings on top, the key line at the bottom.
  static void expectFrame(const Screen& screen, std::string_view title, std::string_view heading,
                          const std::string& when) {
    ASSERT_EQ(screen.shown.size(), std::size_t(screen.size.rows)) << when;
    ASSERT_GE(screen.shown.size(), 5u) << when;
    std::vector<std::string> drawn = screen.drawn;
    drawn.resize(screen.shown.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(screen.shown[i], drawn[i]) << when << ", row " << i;
    EXPECT_EQ(screen.shown[0], title) << when;
    EXPECT_NE(screen.shown[1].find(std::string(selectAll) + "  " + std::string(clearAll)), std::string::npos)
        << "the buttons' labels as the user reads them, " << when << ": " << screen.shown[1];
    EXPECT_EQ(screen.shown[2].substr(0, 2 + check.size()), "  " + std::string(check)) << when;
    EXPECT_NE(screen.shown[2].find(heading), std::string::npos) << when << ": " << screen.shown[2];
    EXPECT_NE(screen.shown.back().find("Esc cancel"), std::string::npos) << when << ": " << screen.shown.back();
  }

  std::shared_ptr<ObservedConsole> observed;

 private:
  HANDLE in_ = INVALID_HANDLE_VALUE;
};

// The transfer panel's title, tabs, buttons and headings on top, as a terminal shows them, and its keys from
// console records; the console's own screen comes back when the panel closes.
TEST_F(ConsolePanel, TransferPanelShowsItsFrameAndTakesKeyRecords) {
  HANDLE out = openConsole(L"CONOUT$");
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  const std::wstring before = L"\r\nwritten before the panel\r\n";
  DWORD written = 0;
  WriteConsoleW(out, before.data(), DWORD(before.size()), &written, nullptr);
  CloseHandle(out);
  ASSERT_NE(rowWith(shownRows(), "written before the panel"), "");

  type({keyDown(VK_SPACE, L' '),                               // click row 0
        keyDown(VK_DOWN), keyDown(VK_DOWN), character('s'),     // Shift-click row 2: rows 0 to 2 take row 0's mark
        character('2'),                                         // the module's key for the morph tab
        character('q'),                                         // select all on the tab shown
        keyDown('Q', L'Q', SHIFT_PRESSED),                      // no key of the panel
        keyDown(VK_RIGHT, 0, ENHANCED_KEY),                     // the UV tab
        keyDown(VK_RETURN, L'\r')});
  CatalogSample sample({"SubPatch Weight", "arm", "leg", "sel"}, {"smile", "frown"}, {"uv"}, 3, 2, true);
  EXPECT_EQ(show([&](GlobalFunc* global) { return chooseCatalogMaps(global, &sample.catalog, 2600); }), 1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(sample.choice(1), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0}));

  const std::vector<Screen>& screens = observed->screens;
  ASSERT_EQ(screens.size(), 9u) << "a screen before each key";
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const char* heading = i < 5 ? "Weight map" : i < 8 ? "Morph map" : "UV map";  // the tab's own
    expectFrame(screens[i], "Brackwen(BGtoFG)", heading, "screen " + std::to_string(i));
    EXPECT_EQ(rowWith(screens[i].shown, "written before the panel"), "") << "the panel has a screen of its own";
  }
  const std::vector<std::string>& first = screens[0].shown;
  EXPECT_EQ(first[1], "[Weight]  Morph   UV   " + std::string(selectAll) + "  " + std::string(clearAll));
  EXPECT_NE(first[2].find("type"), std::string::npos) << first[2];
  EXPECT_EQ(first[3].substr(0, 2), "> ") << "the cursor starts on row 0: " << first[3];
  EXPECT_NE(first[3].find("SubPatch Weight"), std::string::npos) << first[3];
  EXPECT_NE(rowWith(screens[1].shown, std::string(check) + std::string(bar) + "SubPatch"), "");
  EXPECT_NE(rowWith(screens[4].shown, "> " + std::string(check) + std::string(bar) + "leg"), "");
  EXPECT_NE(rowWith(screens[4].shown, "arm").find(check), std::string::npos);
  EXPECT_EQ(rowWith(screens[4].shown, "\xE2\x96\xAA sel").find(check), std::string::npos);
  EXPECT_NE(screens[5].shown[1].find("[Morph]"), std::string::npos) << screens[5].shown[1];
  EXPECT_NE(rowWith(screens[6].shown, std::string(check) + std::string(bar) + "frown"), "");
  EXPECT_NE(rowWith(screens[7].shown, "\"Q\" does nothing here"), "");
  EXPECT_NE(screens[8].shown[1].find("[UV]"), std::string::npos) << screens[8].shown[1];

  const std::vector<std::string> after = shownRows();
  EXPECT_NE(rowWith(after, "written before the panel"), "") << "the console's own screen is back";
  EXPECT_EQ(rowWith(after, "Brackwen(BGtoFG)"), "");
}

// A panel without tabs: its title, buttons and headings, a size change drawn again, Esc cancelling.
TEST_F(ConsolePanel, NormalizePanelRedrawsOnASizeRecordAndEscCancels) {
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = {80, 25};
  type({keyDown(VK_DOWN), resized, keyDown(VK_SPACE, L' '), character('1'), keyDown(VK_ESCAPE, 27)});
  ContextSample sample({"arm", "\x98\x72"});  // the second name in Shift-JIS
  EXPECT_EQ(show([&](GlobalFunc* global) { return chooseWeightMaps(global, &sample.context, 2600); }), 0);
  EXPECT_EQ(sample.choice(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sample.context.chosenCount, -7);

  const std::vector<Screen>& screens = observed->screens;
  ASSERT_EQ(screens.size(), 5u) << "a screen before each key, and one after the size change";
  for (std::size_t i = 0; i < screens.size(); ++i) {
    expectFrame(screens[i], "Normalize Weight Maps", "Weight map", "screen " + std::to_string(i));
    EXPECT_EQ(rowWith(screens[i].shown, "Tab"), "") << "a panel without tabs offers none";
  }
  EXPECT_NE(rowWith(screens[3].shown, "> " + std::string(check) + std::string(bar) + "\xE8\x85\x95"), "");
  EXPECT_NE(rowWith(screens[4].shown, "\"1\" does nothing here"), "");
}

}  // namespace
}  // namespace panels_test
#endif
