// The command line's tables: every command, its options and their help, and
// where the values go. main.cpp parses into a CommandLine and runs the
// command it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options/run_options.h"

namespace CLI {
class App;
}

namespace cli {

// `brackwen show`, as given on the command line (of a batch, for one object).
struct ShowOptions {
  std::string object, fg, map, view = "persp", size = "800x600", names = "auto";
  std::optional<std::string> compare, compareFg, output;
  bool splitLinks = false;
};

struct CommandLine {
  std::string modulePath;  // --module; empty: cli::moduleFile looks in the usual places
  bool quiet = false;
  bool json = false;            // --json, which every command but help takes
  std::string report = "text";  // --report text|json, the same
  bool inJson() const { return json || report == "json"; }

  // The objects of info, show, run, falloff, transfer and normalize: one, or
  // several for a batch; "-" is standard input.
  std::vector<std::string> objects;
  unsigned jobs = 0;  // -j: the batch's objects run at once; 0: as many as the machine has cores

  CLI::App* info = nullptr;
  std::string infoLayers, infoNames = "auto";
  std::optional<std::string> infoMap;
  bool infoValues = false;

  CLI::App* servers = nullptr;

  // run, falloff, transfer and normalize, which run a server of the module.
  CLI::App *run = nullptr, *falloff = nullptr, *transfer = nullptr, *normalize = nullptr;
  std::string server;
  RunOptions runOptions;

  CLI::App* show = nullptr;
  ShowOptions showOptions;

  CLI::App* help = nullptr;
  std::string helpTopic;
};

// Adds every command to app, its values going into line; with the help's
// worked examples, once every command is there.
void addCommands(CLI::App& app, CommandLine& line);

// The subcommands whose --json is a report of docs/report.md: every one but help.
std::vector<std::string> reportingCommands();

}  // namespace cli
