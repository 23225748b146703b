// A failed parse of a command's options told in the command line's own
// words, "brackwen COMMAND: ...", naming the option and what it takes, in
// place of the option parser's ("object is required", "Could not convert:
// --tolerance = abc").
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace cli {

inline constexpr const char* oneMapEachText = "each --choose names one map: --choose weight:A --choose uv:B";

// The text after "brackwen COMMAND: " for a failure of command's parse.
std::string commandUsageText(CLI::App& command, const CLI::ParseError& error);

}  // namespace cli
