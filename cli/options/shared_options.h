// The options more than one command takes, and the checks their values share.
#pragma once

#include <string>

#include "cli/options/command_line.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace cli {

// The help group of the options that choose the Modeler to emulate.
inline constexpr const char* emulationGroup = "Modeler emulation";

inline constexpr const char* layerList = "layer numbers, e.g. 1,3-4";

inline constexpr const char* splitLinksHelp =
    "replace the target even when it has other names (hard links); they keep the old object";

// --json, --report and --strict, which every command but help takes.
void addReportOptions(CLI::App* command, CommandLine& line);
// --names: how names that are not UTF-8 read.
void addNamesOption(CLI::App* command, std::string& names);
// A check that refuses an empty word where expected belongs.
CLI::Validator givenNumber(const std::string& expected);
// The objects, one or several, and -j.
void addObjectsOption(CLI::App* command, CommandLine& line);
// What every command that runs a module server takes: the objects, the
// scene, the Modeler to emulate, where the result goes; --arg with takesArgument.
void addRunOptions(CLI::App* command, CommandLine& line, bool takesArgument);
// --choose and --cancel; all tells what --choose all and every tick.
void addChoiceOptions(CLI::App* command, RunOptions& options, const char* all);

}  // namespace cli
