// brackwen: a headless Modeler that runs the module's commands on LWO2 objects.
#include <algorithm>
#include <climits>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/options/help.h"
#include "cli/options/json_report.h"
#include "cli/system/large_blocks.h"
#include "cli/info/object_info.h"
#include "cli/system/platform.h"
#include "cli/system/progress.h"
#include "cli/run/report.h"
#include "cli/run/driver.h"
#include "cli/run/scene.h"
#include "cli/show/show_command.h"
#include "cli/system/terminal_check.h"
#include "lwo/reader.h"
#include "modeler/modeler.h"
#include "modeler/terminal_device.h"

namespace {

using namespace cli;

constexpr const char* exitStatusHelp =
    "Exit status: 0 done (or nothing to change), 1 the command stopped with a message and nothing was written\n"
    "(or, for a transfer in which no selected point has a partner, only the --unmatched-set), 2 usage error,\n"
    "3 an object file could not be read or written, or memory ran out, 4 the module could not be loaded, could\n"
    "not start (a host service or mesh edit was missing) or misused the host, 5 brackwen itself failed.\n"
    "--report json (info: also --json) prints the run as JSON, docs/report.md; a map name that is not UTF-8 is\n"
    "given as hex: and its bytes, e.g. --choose weight:hex:536368756c7465725fe4.";

void addRunOptions(CLI::App* command, RunOptions& options, bool takesArgument) {
  command->add_option("object", options.object, "the LWO2 object to work on")->required();
  command->add_option("--fg", options.fg, "foreground layers as the Modeler numbers them, e.g. 1,3-4 (default: the first)");
  command->add_option("--bg", options.bg, "background layers of this object, e.g. 2");
  command->add_option("--select", options.select, "selected points: all, none, set:NAME (a selection set), points:12-15,20 (point numbers as in the file, from 0)")
      ->capture_default_str();
  command->add_option("--weight-map", options.weightMap, "the current weight map (created by the first write if missing); a name or hex:BYTES");
  command->add_option("--uv-map", options.uvMap, "the current UV map");
  command->add_option("--morph-map", options.morphMap, "the current morph map");
  if (takesArgument) command->add_option("--arg", options.argument, "the command's argument text");
  command->add_option("--host-build", options.hostBuild, "the Modeler build to emulate")->capture_default_str()->check(CLI::Range(0, 4095))->group(emulationGroup);
  command->add_option("--host-major", options.hostMajor, "the Modeler major version to emulate")->capture_default_str()->check(CLI::Range(0, 15))->group(emulationGroup);
  auto* out = command->add_option("-o,--output", options.output, "write the result here");
  command->add_flag("--in-place", options.inPlace, "replace the object file itself")->excludes(out);
  command->add_option("--report", options.report, "text or json (docs/report.md)")->check(CLI::IsMember({"text", "json"}))->capture_default_str();
}

void addChoiceOptions(CLI::App* command, RunOptions& options, const char* all) {
  command->add_option("--choose", options.choices,
                      std::string("what to tick on the panel: weight:NAME, morph:NAME, uv:NAME, KIND:* (every map of "
                                  "a kind), ") +
                          all +
                          "; repeat as needed; a NAME that is not UTF-8 as hex:BYTES (without it, and in a terminal, "
                          "the panel is shown there)")
      ->allow_extra_args(false);  // one map per --choose, so that the object may follow it
  command->add_flag("--cancel", options.cancel, "cancel the panel (after any --choose clicks)");
}

struct RunFailure {
  std::string text;
  int status;
};

// What failed outside the module and the object files: exit 4 is the module's;
// memory running out is 3, any other failure of brackwen's own 5.
RunFailure runFailure(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    return {"out of memory: the run needed more memory than the system would give", exitFile};
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
    return {std::string("out of memory: the object is too large to hold (") + failure.what() + ")", exitFile};
  return {std::string("brackwen failed: ") + failure.what(), exitInternal};
}


// The subcommands whose --report json is a report of docs/report.md.
const std::vector<std::string> reportingCommands{"info", "run", "falloff", "transfer", "normalize"};

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  StandardStreams standardStreams;
  const std::vector<std::string> arguments = commandArguments(argc, argv);
  std::vector<const char*> argumentTexts;
  for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
  CLI::App app{"brackwen: runs the Brackwen module's vertex-map commands on LWO2 objects, as the Modeler would.",
               "brackwen"};
  app.footer(exitStatusHelp);
  app.set_version_flag("--version", std::string("brackwen ") + BRACKWEN_VERSION);
  app.require_subcommand(1);
  app.fallthrough();  // --module may also follow the subcommand
  std::string modulePath = besideProgram("Brackwen.p");
  app.add_option("--module", modulePath, "the module file (default: Brackwen.p beside this program)");
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "no progress line on the terminal during a long run");

  std::string infoObject;
  bool infoJson = false;
  std::string infoReport = "text";
  auto* info = app.add_subcommand("info", "list an object's layers, vertex maps and surfaces");
  info->add_option("object", infoObject, "the LWO2 object")->required();
  info->add_option("--report", infoReport, "text or json (docs/report.md)")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  info->add_flag("--json", infoJson, "the same as --report json");
  std::string infoLayers;
  InfoDetail infoDetail;
  info->add_option("--layer", infoLayers, "tell only of these layers, as the Modeler numbers them, e.g. 1,3-4");
  info->add_flag("--values", infoDetail.values, "list each map's values on the layers' points, point by point");

  bool serversJson = false;
  auto* servers = app.add_subcommand("servers", "list the module's servers");
  servers->add_flag("--json", serversJson, "print JSON");

  RunOptions runOptions;
  std::string server;
  auto* run = app.add_subcommand("run", "run any of the module's servers on an object");
  run->add_option("server", server, "the server's name, e.g. SetWgtByDist")->required();
  addRunOptions(run, runOptions, true);
  addChoiceOptions(run, runOptions, "all or every (every map the panel lists)");

  auto* falloff = app.add_subcommand("falloff", "SetWgtByDist: a linear falloff from the first selected point into the current weight map");
  addRunOptions(falloff, runOptions, true);
  falloff->add_flag("--squared", runOptions.squared, "by squared distance (the argument SQRT)");

  auto* transfer = app.add_subcommand("transfer", "Brackwen: copy maps from background layers onto coincident selected points");
  addRunOptions(transfer, runOptions, false);
  transfer->add_option("--from", runOptions.from, "take the background layers from this second object (not with --bg); only the target is written");
  transfer->add_option("--from-layers", runOptions.fromLayers, "the --from object's layers to take, in its own numbering, e.g. 1,3-4 (default: all)");
  addChoiceOptions(transfer, runOptions,
                   "all (the maps the source holds values in on the matched points: copy everything) or every "
                   "(every map the panel lists, maps only on the target too, which the copy empties)");
  transfer->add_option("--unmatched-set", runOptions.unmatchedSet, "write the selected points without a partner into this selection set of the output (whenever there are some)");
  transfer->add_option("--tolerance", runOptions.tolerance, "pair a selected point without a partner at its place with its nearest background point within this distance (object units); positions in the output stay as they were");
  transfer->add_flag("--add-missing-uvs", runOptions.addMissingUvs,
                     "let chosen UV maps reach points and polygons that have no value of them yet, seams included; "
                     "values the copy cannot carry are not added");

  auto* normalize = app.add_subcommand("normalize", "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point");
  addRunOptions(normalize, runOptions, false);
  addChoiceOptions(normalize, runOptions, "all or every (every map the panel lists)");

  ShowOptions showOptions;
  auto* show = addShowCommand(app, showOptions);
  std::string helpTopic;
  auto* help = addHelpCommand(app, helpTopic);
  addExamples(app);

  const RequestedReport requested =
      requestedReport(std::vector<std::string>(arguments.begin() + std::min<std::ptrdiff_t>(std::ssize(arguments), 1),
                                               arguments.end()),
                      commandNames(app));
  // The commands that report in JSON answer so even when their command line is wrong, as does one naming no command.
  const bool failuresInJson =
      requested.json && (requested.command.empty() || std::find(reportingCommands.begin(), reportingCommands.end(),
                                                                requested.command) != reportingCommands.end());
  auto reportFailure = [&](const std::string& what, int status) {
    std::cerr << "brackwen: " << what << "\n";
    if (failuresInJson) std::cout << reportText(failureReport(requested.command, status, what));
    return status;
  };
  try {
    app.parse(int(argumentTexts.size()), argumentTexts.data());
  } catch (const CLI::ParseError& error) {
    if (std::optional<std::string> text = parseFailureText(app, error)) return reportFailure(*text, exitUsage);
    int status = app.exit(error);
    if (status == 0) return exitSuccess;
    if (failuresInJson) std::cout << reportText(failureReport(requested.command, exitUsage, error.what()));
    return exitUsage;
  }

  try {
    std::FILE* progress = !quiet && stderrIsTerminal() ? stderr : nullptr;
    if (*help) return printHelp(app, helpTopic, std::cout, std::cerr);
    if (*info) {
      if (!infoLayers.empty()) infoDetail.layers = parseLayerNumbers(infoLayers);
      return runInfoCommand(infoObject, infoJson || infoReport == "json", infoDetail, progress, std::cout, std::cerr);
    }
    if (*servers) {
      std::optional<modeler::LoadedModule> module;
      try {
        module.emplace(modeler::LoadedModule::open(modulePath));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& failure) {
        return reportFailure(failure.what(), exitModule);
      }
      nlohmann::json list = nlohmann::json::array();
      for (const ServerRecord* record = module->descriptor().serverDefs; record && record->name; ++record) {
        if (serversJson) list.push_back({{"class", record->className}, {"name", record->name}});
        else std::cout << record->className << "  " << record->name << "\n";
      }
      if (serversJson) std::cout << cli::reportText(list);
      return exitSuccess;
    }
    if (*show) return runShowCommand(showOptions, std::cout, std::cerr, progress);
    if (*falloff) server = "SetWgtByDist";
    if (*transfer) server = "Brackwen";
    if (*normalize) server = "NormalizeWghtMap";
    for (const CLI::App* chosen : {falloff, transfer, normalize})
      if (*chosen) runOptions.command = chosen->get_name();
    return runCommand(modulePath, server, runOptions, {std::cout, std::cerr, modeler::openUserTerminal(), progress});
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  } catch (const std::invalid_argument& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const std::exception& failure) {
    const RunFailure failed = runFailure(failure);
    return reportFailure(failed.text, failed.status);
  }
}
