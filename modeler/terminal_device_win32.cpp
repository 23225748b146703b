#include <windows.h>

#include <deque>
#include <iterator>
#include <string>

#include "modeler/terminal_device.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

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

constexpr char leaveScreen[] = "\x1b[?25h\x1b[?1049l";

// Ctrl-Break or the console window closed while a panel is shown: the
// console gets its modes and its screen back before the program ends. The
// handler reaches only static storage, written while it is not installed.
struct ControlGuard {
  HANDLE in = nullptr, out = nullptr;
  DWORD inMode = 0, outMode = 0;
  bool installed = false;
};
ControlGuard controlGuard;

BOOL WINAPI giveConsoleBack(DWORD) {
  SetConsoleMode(controlGuard.in, controlGuard.inMode);
  DWORD written = 0;
  WriteConsoleA(controlGuard.out, leaveScreen, DWORD(sizeof leaveScreen - 1), &written, nullptr);
  SetConsoleMode(controlGuard.out, controlGuard.outMode);
  return FALSE;  // and then what would have happened without the panel
}

class ConsoleTerminal final : public TerminalDevice {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out) : in_(in), out_(out) {}
  ~ConsoleTerminal() override {
    CloseHandle(in_);
    CloseHandle(out_);
  }
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  void begin() override {
    modesSaved_ = GetConsoleMode(in_, &savedIn_) != FALSE && GetConsoleMode(out_, &savedOut_) != FALSE;
    if (modesSaved_) {
      // Keys as records, Ctrl-C among them; size changes as records too.
      DWORD keys = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (savedIn_ & ENABLE_QUICK_EDIT_MODE);
      SetConsoleMode(in_, keys);
      SetConsoleMode(out_, savedOut_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
      if (!controlGuard.installed) {  // one panel at a time
        controlGuard = {in_, out_, savedIn_, savedOut_, true};
        guarding_ = SetConsoleCtrlHandler(giveConsoleBack, TRUE) != FALSE;
        controlGuard.installed = guarding_;
      }
    }
    write("\x1b[?1049h\x1b[?25l");  // a screen of its own, no cursor
  }

  void end() override {
    write(leaveScreen);
    if (modesSaved_) {
      SetConsoleMode(in_, savedIn_);
      SetConsoleMode(out_, savedOut_);
    }
    modesSaved_ = false;
    if (guarding_) {
      SetConsoleCtrlHandler(giveConsoleBack, FALSE);
      controlGuard.installed = false;
    }
    guarding_ = false;
  }

  ScreenSize size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns <= 0 || rows <= 0) return {};
    return {columns, rows};
  }

  void write(std::string_view text) override {
    if (text.empty()) return;
    int length = static_cast<int>(text.size());
    int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return;
    std::wstring utf16(std::size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, utf16.data(), wide);
    const wchar_t* next = utf16.data();
    DWORD left = DWORD(wide);
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(out_, next, left, &written, nullptr) || written == 0) return;
      next += written;
      left -= written;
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
  HANDLE in_, out_;
  DWORD savedIn_ = 0, savedOut_ = 0;
  bool modesSaved_ = false, guarding_ = false;
  std::deque<KeyPress> keys_;
};

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace

std::shared_ptr<TerminalDevice> openUserTerminal() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return nullptr;  // standard input is no console
  HANDLE in = openConsole(L"CONIN$");
  if (in == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE out = openConsole(L"CONOUT$");
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return nullptr;
  }
  return std::make_shared<ConsoleTerminal>(in, out);
}

}  // namespace modeler
