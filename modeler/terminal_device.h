// The terminal a panel is shown on, as each platform has it: a POSIX
// terminal (terminal_device_posix.cpp) or a Windows console
// (terminal_device_win32.cpp). What is drawn and what a key does is the
// same on both (terminal_screen.h, terminal_keys.h, terminal_panel.h).
#pragma once

#include <memory>
#include <string>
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
  // One screen of drawPanelScreen's lines, each on its row from the top,
  // the rest of each row and of the screen cleared.
  virtual void draw(const std::vector<std::string>& lines) = 0;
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

// The console of this process (CONIN$ and CONOUT$), whatever standard input
// is; null when the process has none. The panel is drawn through the
// console's own calls on a screen buffer of its own, cell by cell, rather
// than by VT sequences, which not every console reads alike.
std::shared_ptr<TerminalDevice> openConsoleTerminal();
}  // namespace modeler
#endif
