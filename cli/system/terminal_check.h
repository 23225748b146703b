// Whether the standard error stream is a terminal, on POSIX systems and Windows alike.
#pragma once

namespace cli {

bool stderrIsTerminal();

}  // namespace cli
