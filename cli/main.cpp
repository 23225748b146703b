// brackwen: a headless Modeler that runs the module's commands on LWO2 objects.
#include <climits>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/object_info.h"
#include "cli/platform.h"
#include "cli/run_command.h"
#include "cli/show_command.h"
#include "lwo/reader.h"
#include "modeler/modeler.h"

namespace {

using namespace cli;

constexpr const char* exitStatusHelp =
    "Exit status: 0 done (or nothing to change), 1 the command stopped with a message and nothing was written,\n"
    "2 usage error, 3 an object file could not be read or written, 4 the module could not be loaded, could\n"
    "not start (a host service or mesh edit was missing) or misused the host.";

void addRunOptions(CLI::App* command, RunOptions& options, bool takesArgument) {
  command->add_option("object", options.object, "the LWO2 object to work on")->required();
  command->add_option("--fg", options.fg, "foreground layers as the Modeler numbers them, e.g. 1,3-4 (default: the first)");
  command->add_option("--bg", options.bg, "background layers, e.g. 2");
  command->add_option("--select", options.select, "selected points: all, none, set:NAME (a selection set), points:I,J,... (point numbers as in the file, from 0)")
      ->capture_default_str();
  command->add_option("--weight-map", options.weightMap, "the current weight map (created by the first write if missing)");
  command->add_option("--uv-map", options.uvMap, "the current UV map");
  command->add_option("--morph-map", options.morphMap, "the current morph map");
  if (takesArgument) command->add_option("--arg", options.argument, "the command's argument text");
  command->add_option("--host-build", options.hostBuild, "the Modeler build to emulate")->capture_default_str()->check(CLI::Range(0, 4095));
  command->add_option("--host-major", options.hostMajor, "the Modeler major version to emulate")->capture_default_str()->check(CLI::Range(0, 15));
  auto* out = command->add_option("-o,--output", options.output, "write the result here");
  command->add_flag("--in-place", options.inPlace, "replace the object file itself")->excludes(out);
  command->add_option("--report", options.report, "text or json")->check(CLI::IsMember({"text", "json"}))->capture_default_str();
}

void addChoiceOptions(CLI::App* command, RunOptions& options) {
  command->add_option("--choose", options.choices,
                      "what to tick on the panel: weight:NAME, morph:NAME, uv:NAME, KIND:* or all; repeat as needed "
                      "(without it, and in a terminal, the panel is shown there)");
  command->add_flag("--cancel", options.cancel, "cancel the panel (after any --choose clicks)");
}

int reportFailure(const std::string& what, int status) {
  std::cerr << "brackwen: " << what << "\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  StandardStreams standardStreams;
  const std::vector<std::string> arguments = commandArguments(argc, argv);
  std::vector<const char*> argumentTexts;
  for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
  CLI::App app{"brackwen: runs the Brackwen module's vertex-map commands on LWO2 objects, as the Modeler would."};
  app.footer(exitStatusHelp);
  app.require_subcommand(1);
  app.fallthrough();  // --module may also follow the subcommand
  std::string modulePath = besideProgram("Brackwen.p");
  app.add_option("--module", modulePath, "the module file (default: Brackwen.p beside this program)");

  std::string infoObject;
  bool infoJson = false;
  auto* info = app.add_subcommand("info", "list an object's layers and vertex maps");
  info->add_option("object", infoObject, "the LWO2 object")->required();
  info->add_flag("--json", infoJson, "print JSON");

  bool serversJson = false;
  auto* servers = app.add_subcommand("servers", "list the module's servers");
  servers->add_flag("--json", serversJson, "print JSON");

  RunOptions runOptions;
  std::string server;
  auto* run = app.add_subcommand("run", "run any of the module's servers on an object");
  run->add_option("server", server, "the server's name, e.g. SetWgtByDist")->required();
  addRunOptions(run, runOptions, true);
  addChoiceOptions(run, runOptions);

  auto* falloff = app.add_subcommand("falloff", "SetWgtByDist: a linear falloff from the first selected point into the current weight map");
  addRunOptions(falloff, runOptions, true);
  falloff->add_flag("--squared", runOptions.squared, "by squared distance (the argument SQRT)");

  auto* transfer = app.add_subcommand("transfer", "Brackwen: copy maps from background layers onto coincident selected points");
  addRunOptions(transfer, runOptions, false);
  transfer->add_option("--from", runOptions.from, "take the background layers from this second object; only the target is written");
  addChoiceOptions(transfer, runOptions);
  transfer->add_option("--unmatched-set", runOptions.unmatchedSet, "write the selected points without a partner into this selection set of the output");

  auto* normalize = app.add_subcommand("normalize", "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point");
  addRunOptions(normalize, runOptions, false);
  addChoiceOptions(normalize, runOptions);

  ShowOptions showOptions;
  auto* show = addShowCommand(app, showOptions);

  try {
    app.parse(int(argumentTexts.size()), argumentTexts.data());
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? exitSuccess : exitUsage;
  }

  try {
    if (*info) {
      lwo::LoadedObject loaded = lwo::readObject(infoObject);
      if (infoJson) std::cout << cli::objectInfoJson(loaded.object).dump(2) << "\n";
      else cli::printObjectInfo(std::cout, loaded.object);
      return exitSuccess;
    }
    if (*servers) {
      modeler::LoadedModule module = modeler::LoadedModule::open(modulePath);
      nlohmann::json list = nlohmann::json::array();
      for (const ServerRecord* record = module.descriptor().serverDefs; record && record->name; ++record) {
        if (serversJson) list.push_back({{"class", record->className}, {"name", record->name}});
        else std::cout << record->className << "  " << record->name << "\n";
      }
      if (serversJson) std::cout << list.dump(2) << "\n";
      return exitSuccess;
    }
    if (*show) return runShowCommand(showOptions, std::cout, std::cerr);
    if (*falloff) server = "SetWgtByDist";
    if (*transfer) server = "Brackwen";
    if (*normalize) server = "NormalizeWghtMap";
    PanelTerminal terminal = panelTerminal();
    return runCommand(modulePath, server, runOptions,
                      {std::cout, std::cerr, terminal.input, terminal.output, terminal.unavailable});
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  } catch (const std::invalid_argument& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const std::exception& failure) {
    return reportFailure(failure.what(), exitModule);
  }
}
