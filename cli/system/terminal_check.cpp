#include "cli/system/terminal_check.h"

#if defined(_WIN32)
#include <windows.h>
#include <io.h>

#include <cstdio>
#else
#include <unistd.h>
#endif

namespace cli {

#if defined(_WIN32)
bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
// A console, not any character device: NUL, which _isatty counts, takes bytes as a file does.
bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
#else
bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool stdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }
#endif

}  // namespace cli
