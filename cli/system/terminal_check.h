// Whether the standard streams are terminals, on POSIX systems and Windows alike.
#pragma once

namespace cli {

bool stderrIsTerminal();
bool stdoutIsTerminal();
bool stdinIsTerminal();

}  // namespace cli
