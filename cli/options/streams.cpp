#include "cli/options/streams.h"

#include "cli/options/exit_status.h"
#include "cli/system/terminal_check.h"

namespace cli {

void checkStreamsAreNoTerminal(bool readsInput, bool writesOutput) {
  if (readsInput && stdinIsTerminal())
    throw UsageError(errorTerminalStream, "\"-\" reads the object from standard input, which is a terminal: pipe the "
                                          "object in (brackwen COMMAND - ... < OBJECT.lwo)");
  if (writesOutput && stdoutIsTerminal())
    throw UsageError(errorTerminalStream, "-o - writes the result's bytes to standard output, which is a terminal: "
                                          "redirect it to a file or a pipe (> OUT), or give -o OUT");
}

}  // namespace cli
