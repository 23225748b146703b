// One record for each command the command line runs by a word of its own on
// a server of a module (`brackwen transfer` runs Brackwen): everything that
// tells the command apart. The option tables, the help, main, the driver and
// the hints read it; so do the tests of the JSON schema's command lists and
// the whole-command fuzz target. Adding such a command is one record here and
// the room of its own work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options/command_line.h"

namespace CLI {
class App;
}

namespace cli {

// The panel a command shows before it runs.
enum class PanelKind {
  none,
  // Maps of every kind on tabs, with the subpatch entry and --choose all for
  // the source's maps; the run is the transfer's, with its hooks (cli/transfer/hooks.h).
  transfer,
  weights,  // a chooser of the object's weight maps
  maps,     // the weight, selection, subpatch and morph maps on two tabs (the mirror's)
};

// A flag that gives the command a fixed argument text: falloff's --squared, SQRT.
struct ArgumentFlag {
  std::string_view name, help, text;
};

struct CommandRecord {
  std::string_view word;        // the subcommand: "transfer"
  std::string_view moduleFile;  // the module whose server runs, where brackwen finds it (system/module_file.h)
  std::string_view server;      // the CommandSequence server: "Brackwen"
  PanelKind panel = PanelKind::none;
  std::vector<std::string_view> mapTypes;  // the types of map it works on, as the hints list the object's
  bool argumentText = false;               // takes --arg TEXT
  std::optional<ArgumentFlag> argumentFlag;
  // Its own options, added after those every module command takes (shared_options.h).
  void (*addOptions)(CLI::App& command, CommandLine& line) = nullptr;
  // The argument text its own options make (the weight tools': limit --max 4 is "4"); null: --arg or the flag's.
  std::string (*argumentOf)(const RunOptions& options) = nullptr;
  bool mirrors = false;       // the report tells the selected points with and without a partner across the side
  // A run that writes nothing found nothing to change (prune: no weight at or below the threshold): unchanged,
  // exit 0, where for the others it is nothing done, exit 1.
  bool mayFindNothing = false;
  std::string_view summary;   // the help's line: "Brackwen: copy maps ..."
  std::string_view examples;  // the worked examples under its help, on arm.lwo
};

// In the order the help lists them.
const std::vector<CommandRecord>& moduleCommands();
// The record of a command word or of a server name; null for none.
const CommandRecord* commandOfWord(std::string_view word);
const CommandRecord* commandOfServer(std::string_view server);

}  // namespace cli
