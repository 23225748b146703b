// The terminal a panel is shown on, as each platform has it: a POSIX
// terminal (terminal_device_posix.cpp) or a Windows console
// (terminal_device_win32.cpp). What is drawn and what a key does is the
// same on both (terminal_screen.h, terminal_keys.h, terminal_panel.h).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modeler/terminal_keys.h"
#include "modeler/terminal_screen.h"

namespace modeler {

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Keys one by one as typed, the panel's own screen and no cursor, until
  // end() gives the terminal back as it was.
  virtual void begin() = 0;
  virtual void end() = 0;
  virtual ScreenSize size() = 0;
  virtual void write(std::string_view utf8) = 0;
  // The next key; Key::resized when the terminal's size changed while
  // waiting, Key::inputEnded when its input ended or it went away.
  virtual KeyPress readKey() = 0;
};

// The terminal of the user who runs the program, when standard input is a
// terminal: the controlling terminal itself (/dev/tty; the console's CONIN$
// and CONOUT$ on Windows), so that panels reach the user whatever standard
// output and standard error are redirected to. Null when there is none.
std::shared_ptr<TerminalDevice> openUserTerminal();

#ifndef _WIN32
// A terminal (or pipes) on descriptors the caller keeps open and closes.
std::shared_ptr<TerminalDevice> terminalOnDescriptors(int inFd, int outFd);
#endif

}  // namespace modeler

#ifdef _WIN32
struct _INPUT_RECORD;  // <windows.h>'s INPUT_RECORD
namespace modeler {
// What one console input record is to the panel: a key record's keys,
// Key::resized for a change of size, nothing for any other record.
std::vector<KeyPress> keysOfConsoleRecord(const _INPUT_RECORD& record);
}  // namespace modeler
#endif
