#include <windows.h>

#include <deque>
#include <iterator>
#include <string>

#include "modeler/terminal_device.h"
#include "modeler/wide_text_win32.h"

namespace modeler {
namespace {

// The key decoding reads the console's own numbers.
static_assert(console::vkTab == VK_TAB && console::vkReturn == VK_RETURN && console::vkEscape == VK_ESCAPE &&
              console::vkSpace == VK_SPACE && console::vkPrior == VK_PRIOR && console::vkNext == VK_NEXT &&
              console::vkEnd == VK_END && console::vkHome == VK_HOME && console::vkLeft == VK_LEFT &&
              console::vkUp == VK_UP && console::vkRight == VK_RIGHT && console::vkDown == VK_DOWN &&
              console::vkShift == VK_SHIFT && console::vkControl == VK_CONTROL && console::vkMenu == VK_MENU);
static_assert(console::shiftPressed == SHIFT_PRESSED && console::leftCtrlPressed == LEFT_CTRL_PRESSED &&
              console::rightCtrlPressed == RIGHT_CTRL_PRESSED && console::leftAltPressed == LEFT_ALT_PRESSED &&
              console::rightAltPressed == RIGHT_ALT_PRESSED);

ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
  return {record.bKeyDown != FALSE, record.wRepeatCount, record.wVirtualKeyCode,
          static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

}  // namespace

std::vector<KeyPress> keysOfConsoleRecord(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: return decodeConsoleKey(keyEventOf(record.Event.KeyEvent));
    case WINDOW_BUFFER_SIZE_EVENT: return {{Key::resized}};
    default: return {};  // the mouse, focus and menus are not the panel's
  }
}

namespace {

// Ctrl-Break or the console window closed while a panel is shown: the
// console gets its input mode and its screen back before the program ends.
// The handler reaches only static storage, written while it is not installed.
struct ControlGuard {
  HANDLE in = nullptr, out = nullptr;
  DWORD inMode = 0;
  bool installed = false;
};
ControlGuard controlGuard;

BOOL WINAPI giveConsoleBack(DWORD) {
  SetConsoleMode(controlGuard.in, controlGuard.inMode);
  SetConsoleActiveScreenBuffer(controlGuard.out);
  return FALSE;  // and then what would have happened without the panel
}

ScreenSize windowOf(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return {};
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return {};
  return {columns, rows};
}

// The panel's screen is a screen buffer of its own, the size of the window,
// made active while the panel is shown, so that the console's text and its
// scrollback stay as they were. Each line goes to its row by the console's
// own calls: no VT sequence, which not every console reads, and nothing
// that could wrap or scroll.
class ConsoleTerminal final : public TerminalDevice {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out) : in_(in), out_(out) {}
  ~ConsoleTerminal() override {
    end();
    CloseHandle(in_);
    CloseHandle(out_);
  }
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  void begin() override {
    inModeSaved_ = GetConsoleMode(in_, &savedIn_) != FALSE;
    // Keys as records, Ctrl-C among them; size changes as records too.
    if (inModeSaved_) SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (savedIn_ & ENABLE_QUICK_EDIT_MODE));
    screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) screen_ = nullptr;
    if (screen_ != nullptr) {
      SetConsoleMode(screen_, ENABLE_PROCESSED_OUTPUT);  // no wrap at the end of a row
      CONSOLE_CURSOR_INFO cursor{1, FALSE};
      SetConsoleCursorInfo(screen_, &cursor);
      fitToWindow(windowOf(out_));
      SetConsoleActiveScreenBuffer(screen_);
    }
    if (!controlGuard.installed) {  // one panel at a time
      controlGuard = {in_, out_, savedIn_, true};
      guarding_ = SetConsoleCtrlHandler(giveConsoleBack, TRUE) != FALSE;
      controlGuard.installed = guarding_;
    }
  }

  void end() override {
    if (screen_ != nullptr) {
      SetConsoleActiveScreenBuffer(out_);
      CloseHandle(screen_);
      screen_ = nullptr;
    }
    if (inModeSaved_) SetConsoleMode(in_, savedIn_);
    inModeSaved_ = false;
    if (guarding_) {
      SetConsoleCtrlHandler(giveConsoleBack, FALSE);
      controlGuard.installed = false;
    }
    guarding_ = false;
  }

  ScreenSize size() override { return windowOf(screen_ != nullptr ? screen_ : out_); }

  void draw(const std::vector<std::string>& lines) override {
    if (screen_ == nullptr) return;
    const ScreenSize window = windowOf(screen_);
    fitToWindow(window);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    const SHORT left = info.srWindow.Left, top = info.srWindow.Top;
    for (int row = 0; row < window.rows; ++row) {
      const COORD start{left, SHORT(top + row)};
      DWORD done = 0;
      if (std::size_t(row) < lines.size() && !lines[std::size_t(row)].empty()) {
        const std::wstring text = wideText(lines[std::size_t(row)]);
        SetConsoleCursorPosition(screen_, start);
        WriteConsoleW(screen_, text.data(), DWORD(text.size()), &done, nullptr);
      }
      // The rest of the row, from where the line ended.
      CONSOLE_SCREEN_BUFFER_INFO after{};
      COORD from = start;
      if (done > 0 && GetConsoleScreenBufferInfo(screen_, &after) && after.dwCursorPosition.Y == start.Y)
        from = after.dwCursorPosition;
      const int rest = window.columns - (from.X - left);
      if (rest > 0) FillConsoleOutputCharacterW(screen_, L' ', DWORD(rest), from, &done);
    }
  }

  KeyPress readKey() override {
    while (keys_.empty()) {
      INPUT_RECORD records[16];
      DWORD read = 0;
      if (!ReadConsoleInputW(in_, records, DWORD(std::size(records)), &read)) return {Key::inputEnded};
      for (DWORD i = 0; i < read; ++i)
        for (const KeyPress& key : keysOfConsoleRecord(records[i])) keys_.push_back(key);
    }
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  // The panel's buffer exactly the window's size: no scroll bar, and the
  // window never shows anything but the panel.
  void fitToWindow(ScreenSize window) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    if (info.dwSize.X == window.columns && info.dwSize.Y == window.rows) return;
    SetConsoleScreenBufferSize(screen_, COORD{SHORT(window.columns), SHORT(window.rows)});
  }

  HANDLE in_, out_;
  HANDLE screen_ = nullptr;
  DWORD savedIn_ = 0;
  bool inModeSaved_ = false, guarding_ = false;
  std::deque<KeyPress> keys_;
};

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace

std::shared_ptr<TerminalDevice> openConsoleTerminal() {
  HANDLE in = openConsole(L"CONIN$");
  if (in == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE out = openConsole(L"CONOUT$");
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return nullptr;
  }
  return std::make_shared<ConsoleTerminal>(in, out);
}

std::shared_ptr<TerminalDevice> openUserTerminal() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return nullptr;  // standard input is no console
  return openConsoleTerminal();
}

}  // namespace modeler
