// brackwen: a headless Modeler that runs the module's commands on LWO2 and LWO3 objects.
#include <algorithm>
#include <climits>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/info/object_info.h"
#include "cli/options/exit_status.h"
#include "cli/options/help.h"
#include "cli/options/json_report.h"
#include "cli/options/number_lists.h"
#include "cli/options/option_tables.h"
#include "cli/run/driver.h"
#include "cli/show/show_command.h"
#include "cli/system/large_blocks.h"
#include "cli/system/module_file.h"
#include "cli/system/platform.h"
#include "cli/system/terminal_check.h"
#include "lwo/reader.h"
#include "modeler/modeler.h"
#include "modeler/terminal_device.h"

namespace {

using namespace cli;

struct Failure {
  std::string text;
  int status;
};

// What failed outside the module and the object files: exit 4 is the module's;
// memory running out is 3, any other failure of brackwen's own 5.
Failure failureOf(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    return {outOfMemoryText, exitFile};
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
    return {std::string("out of memory: the object is too large to hold (") + failure.what() + ")", exitFile};
  return {std::string("brackwen failed: ") + failure.what(), exitInternal};
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  StandardStreams standardStreams;
  const std::vector<std::string> arguments = commandArguments(argc, argv);
  std::vector<const char*> argumentTexts;
  for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
  CLI::App app{"brackwen: runs the Brackwen module's vertex-map commands on LWO2 and LWO3 objects, as the Modeler would.",
               "brackwen"};
  app.set_version_flag("--version", std::string("brackwen ") + BRACKWEN_VERSION);
  CommandLine line;
  addCommands(app, line);

  const RequestedReport requested =
      requestedReport(std::vector<std::string>(arguments.begin() + std::min<std::ptrdiff_t>(std::ssize(arguments), 1),
                                               arguments.end()),
                      commandNames(app));
  // The commands that report in JSON answer so even when their command line is wrong, as does one naming no command.
  const std::vector<std::string> reporting = reportingCommands();
  const bool failuresInJson =
      requested.json &&
      (requested.command.empty() || std::find(reporting.begin(), reporting.end(), requested.command) != reporting.end());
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
    std::FILE* progress = !line.quiet && stderrIsTerminal() ? stderr : nullptr;
    if (*line.help) return printHelp(app, line.helpTopic, std::cout, std::cerr);
    if (*line.info) {
      InfoDetail detail;
      if (!line.infoLayers.empty()) detail.layers = parseLayerNumbers(line.infoLayers);
      detail.values = line.infoValues;
      return runInfoCommand(line.infoObject, line.infoJson || line.infoReport == "json", detail, progress, std::cout,
                            std::cerr);
    }
    if (*line.servers) {
      std::optional<modeler::LoadedModule> module;
      try {
        module.emplace(modeler::LoadedModule::open(moduleFile(line.modulePath)));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& failure) {
        return reportFailure(failure.what(), exitModule);
      }
      nlohmann::json list = nlohmann::json::array();
      for (const ServerRecord* record = module->descriptor().serverDefs; record && record->name; ++record) {
        if (line.serversJson) list.push_back({{"class", record->className}, {"name", record->name}});
        else std::cout << record->className << "  " << record->name << "\n";
      }
      if (line.serversJson) std::cout << reportText(list);
      return exitSuccess;
    }
    if (*line.show) return runShowCommand(line.showOptions, std::cout, std::cerr, progress);
    std::string server = line.server;
    if (*line.falloff) server = "SetWgtByDist";
    if (*line.transfer) server = "Brackwen";
    if (*line.normalize) server = "NormalizeWghtMap";
    for (const CLI::App* chosen : {line.falloff, line.transfer, line.normalize})
      if (*chosen) line.runOptions.command = chosen->get_name();
    return runCommand(line.modulePath, server, line.runOptions,
                      {std::cout, std::cerr, modeler::openUserTerminal(), progress});
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  } catch (const std::invalid_argument& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const std::exception& failure) {
    const Failure failed = failureOf(failure);
    return reportFailure(failed.text, failed.status);
  }
}
