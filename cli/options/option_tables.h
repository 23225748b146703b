// The command line's tables: every command, its options and their help, and
// where the values go. main.cpp parses into a CommandLine and runs the
// command it names.
#pragma once

#include <string>
#include <vector>

#include "cli/options/command_line.h"

namespace CLI {
class App;
}

namespace cli {

// Adds every command to app, its values going into line; with the help's
// worked examples, once every command is there.
void addCommands(CLI::App& app, CommandLine& line);

// The subcommands whose --json is a report of docs/report.md: every one but help.
std::vector<std::string> reportingCommands();

}  // namespace cli
