// The command line's help beyond CLI11's own: the program's footer, a worked
// example under each command, `brackwen help COMMAND`, and the nearest
// command for a mistyped one.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

// The program's help beneath its commands, which each command's help repeats: map words, exit statuses,
// the standard streams and batches.
extern const char* const programFooter;

// The names of app's commands, in the order they were added.
std::vector<std::string> commandNames(CLI::App& app);
// `brackwen help [COMMAND]`; topic receives the command named.
CLI::App* addHelpCommand(CLI::App& app, std::string& topic);
// Puts a worked example above each command's footer; call once every command is added.
void addExamples(CLI::App& app);
// The help of the command named, or of the program when topic is empty; the exit status.
int printHelp(CLI::App& app, const std::string& topic, std::ostream& out, std::ostream& err);

// A plainer message than CLI11's for a failed parse: for a command's options
// the text after "brackwen COMMAND: " (usage_failures.h); without a command,
// a word where the command belongs (the nearest command, the commands there
// are) or none named. Nothing for the program's own other failures.
std::optional<std::string> parseFailureText(CLI::App& app, const CLI::ParseError& error);
// The maps after one --choose that took the places of objects: each object
// argument that is no file but reads as a map word, or all or every, with a
// --choose given. Then the text of the usage error that says so; else nothing.
std::optional<std::string> strayMapWordsText(const std::vector<std::string>& objects, bool choosing);
// The failed parse's error code (options/error_codes.h): a word where the
// command belongs, an unknown option, a missing value, options that exclude
// each other, or a value that is wrong.
const char* parseFailureCode(CLI::App& app, const CLI::ParseError& error);
}  // namespace cli
