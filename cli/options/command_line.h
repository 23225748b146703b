// What the command line's tables fill: the options of every command.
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
  bool strict = false;  // --strict: a warning is exit 1, nothing written
};

struct CommandLine {
  std::string modulePath;  // --module; empty: cli::moduleFile looks in the usual places
  bool quiet = false;
  bool json = false;            // --json, which every command but help takes
  std::string report = "text";  // --report text|json, the same
  bool inJson() const { return json || report == "json"; }
  bool strict = false;  // --strict, which every command but help takes: a run that falls short is exit 1

  // The objects of every command but servers and help: one, or several for
  // a batch; "-" is standard input.
  std::vector<std::string> objects;
  unsigned jobs = 0;  // -j: the batch's objects run at once; 0: as many as the machine has cores

  CLI::App* info = nullptr;
  std::string infoLayers, infoNames = "auto";
  std::optional<std::string> infoMap;
  bool infoValues = false;

  CLI::App* servers = nullptr;

  // run, and the commands of commands.h, which run a server of a module.
  CLI::App* run = nullptr;
  std::string server;
  std::vector<CLI::App*> moduleCommands;  // one for each of moduleCommands(), in its order
  RunOptions runOptions;

  CLI::App* show = nullptr;
  ShowOptions showOptions;

  CLI::App* help = nullptr;
  std::string helpTopic;
};

}  // namespace cli
