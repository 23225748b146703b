#include "cli/system/terminal_check.h"

#if defined(_WIN32)
#include <io.h>

#include <cstdio>
#else
#include <unistd.h>
#endif

namespace cli {

#if defined(_WIN32)
bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
#endif

}  // namespace cli
