#include "cli/options/option_tables.h"

#include <CLI/CLI.hpp>

#include "cli/options/commands.h"
#include "cli/options/help.h"
#include "cli/options/shared_options.h"

namespace cli {
namespace {

CLI::App* addShowCommand(CLI::App& app, CommandLine& line) {
  ShowOptions& options = line.showOptions;
  CLI::App* show = app.add_subcommand("show", "draw a picture of a map on an object's layers as a PNG file");
  addObjectsOption(show, line);
  show->add_option("--fg", options.fg, "the layers to draw as the Modeler numbers them, e.g. 1,3-4 (default: the first)")->check(givenNumber(layerList));
  show->add_option("--map", options.map, "the map: KIND:NAME, e.g. weight:NAME, selection:NAME, morph:NAME, uv:NAME or a type such as PICK:NAME")->required();
  show->add_option("--view", options.view, "the view: front, back, top, bottom, left, right or persp")
      ->check(CLI::IsMember({"front", "back", "top", "bottom", "left", "right", "persp"}))
      ->capture_default_str();
  show->add_option("--size", options.size, "the picture's size in pixels, WIDTHxHEIGHT")->capture_default_str()->check(givenNumber("WIDTHxHEIGHT in pixels, e.g. 800x600"));
  show->add_option("--compare", options.compare,
                   "a second object, of either format, to draw beside the first through the same camera; a weight map also gets a "
                   "panel of the differences (second less first)");
  show->add_option("--compare-fg", options.compareFg, "the second object's layers (default: as --fg)")->check(givenNumber(layerList));
  show->add_option("-o,--output", options.output,
                   "the PNG file to write, a folder (DIR/: each picture named after its object, NAME.png, as for "
                   "several objects), or - for standard output")
      ->required();
  show->add_flag("--split-links", options.splitLinks, splitLinksHelp);
  addNamesOption(show, options.names);
  return show;
}

}  // namespace

void addCommands(CLI::App& app, CommandLine& line) {
  app.footer(programFooter);
  app.require_subcommand(1);
  app.fallthrough();  // --module may also follow the subcommand
  app.add_option("--module", line.modulePath,
                 "the module file (default: Brackwen.p beside this program, else in lib/brackwen beside its folder)");
  app.add_flag("-q,--quiet", line.quiet, "no progress line on the terminal during a long run");

  line.info = app.add_subcommand("info", "list an object's format, layers, vertex maps and surfaces");
  addObjectsOption(line.info, line);
  line.info->add_option("--layer", line.infoLayers, "tell only of these layers, as the Modeler numbers them, e.g. 1,3-4")->check(givenNumber(layerList));
  line.info->add_flag("--values", line.infoValues, "list each map's values on the layers' points, point by point");
  line.info->add_option("--map", line.infoMap, "tell only of this map, or of every map of a kind: KIND:NAME or KIND:* (as --choose names them)");
  addNamesOption(line.info, line.infoNames);

  line.servers = app.add_subcommand("servers", "list the module's servers");

  RunOptions& runOptions = line.runOptions;
  line.run = app.add_subcommand("run", "run any of the module's servers on an object");
  line.run->add_option("server", line.server, "the server's name, e.g. SetWgtByDist")->required();
  addRunOptions(line.run, line, true);
  addChoiceOptions(line.run, runOptions, "all or every (every map the panel lists)");

  for (const CommandRecord& record : moduleCommands()) {
    CLI::App* command = app.add_subcommand(std::string(record.word), std::string(record.summary));
    addRunOptions(command, line, record.argumentText);
    if (record.argumentFlag)
      command->add_flag(std::string(record.argumentFlag->name), runOptions.argumentFlag, std::string(record.argumentFlag->help));
    if (record.addOptions != nullptr) record.addOptions(*command, line);
    line.moduleCommands.push_back(command);
  }

  line.show = addShowCommand(app, line);
  std::vector<CLI::App*> reporting = {line.info, line.servers, line.run};
  reporting.insert(reporting.end(), line.moduleCommands.begin(), line.moduleCommands.end());
  reporting.push_back(line.show);
  for (CLI::App* command : reporting) addReportOptions(command, line);
  line.help = addHelpCommand(app, line.helpTopic);
  addExamples(app);
}

std::vector<std::string> reportingCommands() {
  std::vector<std::string> names = {"info", "servers", "run"};
  for (const CommandRecord& record : moduleCommands()) names.emplace_back(record.word);
  names.emplace_back("show");
  return names;
}

}  // namespace cli
