// The console panel's keys from console input records as Windows lays them
// out, made up here (under wine in CI).
#if defined(_WIN32)
#include <gtest/gtest.h>
#include <windows.h>

#include "modeler/terminal_device.h"

namespace modeler {
namespace {

INPUT_RECORD keyRecord(BOOL down, WORD repeat, WORD virtualKey, WCHAR character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = 0x51;  // the decoding goes by the virtual key, never the scan code
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

TEST(ConsoleRecords, KeysSizeChangesAndOtherRecords) {
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = {120, 40};
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  mouse.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;

  struct Case {
    const char* what;
    INPUT_RECORD record;
    std::vector<KeyPress> keys;
  };
  const Case cases[] = {
      {"PageDown held for two", keyRecord(TRUE, 2, VK_NEXT, 0, NUMLOCK_ON), {{Key::pageDown}, {Key::pageDown}}},
      {"Shift+Up with Caps Lock on", keyRecord(TRUE, 1, VK_UP, 0, SHIFT_PRESSED | CAPSLOCK_ON | ENHANCED_KEY),
       {{Key::shiftUp}}},
      {"End on the number pad", keyRecord(TRUE, 1, VK_END, 0, 0), {{Key::end}}},
      {"q", keyRecord(TRUE, 1, 'Q', L'q', 0), {{Key::other, 'q'}}},
      {"q let go", keyRecord(FALSE, 1, 'Q', L'q', 0), {}},
      {"Ctrl-C, which the panel's console mode hands over as a key", keyRecord(TRUE, 1, 'C', 3, LEFT_CTRL_PRESSED),
       {{Key::interrupt}}},
      {"Esc", keyRecord(TRUE, 1, VK_ESCAPE, 27, 0), {{Key::escape, 27}}},
      {"Enter", keyRecord(TRUE, 1, VK_RETURN, L'\r', 0), {{Key::other, 13}}},
      {"a size change", resized, {{Key::resized}}},
      {"a mouse click", mouse, {}},
      {"focus", focus, {}},
  };
  for (const Case& test : cases) {
    std::vector<KeyPress> keys = keysOfConsoleRecord(test.record);
    EXPECT_TRUE(keys == test.keys) << test.what;
  }
}

}  // namespace
}  // namespace modeler
#endif
