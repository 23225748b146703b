// brackwen: a headless Modeler that runs the module's commands on LWO2 and LWO3 objects.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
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
  const char* code;
};

// What failed outside the module and the object files: exit 4 is the module's;
// memory running out is 3, any other failure of brackwen's own 5.
Failure failureOf(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    return {outOfMemoryText, exitFile, errorMemory};
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
    return {std::string("out of memory: the object is too large to hold (") + failure.what() + ")", exitFile,
            errorMemory};
  return {std::string("brackwen failed: ") + failure.what(), exitInternal, errorInternal};
}

// `brackwen servers`: the module's servers, class and name, as the Modeler finds them.
int listServers(const std::string& modulePath, bool json, const std::function<int(const Failure&)>& fail) {
  std::optional<modeler::LoadedModule> module;
  try {
    module.emplace(modeler::LoadedModule::open(modulePath));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    return fail({failure.what(), exitModule, errorModuleUnloadable});
  }
  nlohmann::json list = nlohmann::json::array();
  for (const ServerRecord* record = module->descriptor().serverDefs; record && record->name; ++record) {
    if (!json) std::cout << record->className << "  " << record->name << "\n";
    nlohmann::json server = nlohmann::json::object();
    putText(server, "class", record->className);
    putText(server, "name", record->name);
    list.push_back(std::move(server));
  }
  if (json) {
    nlohmann::json report = reportHeader("servers", exitSuccess);
    // Its name alone: the same report on every system, wherever the module lies. Through char8_t, as UTF-8 on Windows too.
    const std::u8string name =
        std::filesystem::path(std::u8string(modulePath.begin(), modulePath.end())).filename().u8string();
    putText(report, "module", std::string(name.begin(), name.end()));
    report["servers"] = std::move(list);
    std::cout << reportText(report);
  }
  return exitSuccess;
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
  auto reportFailure = [&](const Failure& failure) {
    std::cerr << "brackwen: " << failure.text << "\n";
    if (failuresInJson)
      std::cout << reportText(failureReport(requested.command, failure.status, failure.text, failure.code));
    return failure.status;
  };
  try {
    app.parse(int(argumentTexts.size()), argumentTexts.data());
  } catch (const CLI::ParseError& error) {
    const char* code = parseFailureCode(app, error);
    if (std::optional<std::string> text = parseFailureText(app, error)) return reportFailure({*text, exitUsage, code});
    int status = app.exit(error);
    if (status == 0) return exitSuccess;
    if (failuresInJson) std::cout << reportText(failureReport(requested.command, exitUsage, error.what(), code));
    return exitUsage;
  }

  try {
    std::FILE* progress = !line.quiet && stderrIsTerminal() ? stderr : nullptr;
    if (*line.help) return printHelp(app, line.helpTopic, std::cout, std::cerr);
    if (*line.info) {
      InfoDetail detail;
      if (!line.infoLayers.empty()) detail.layers = parseLayerNumbers(line.infoLayers);
      detail.values = line.infoValues;
      detail.map = line.infoMap;
      detail.names = line.infoNames;
      return runInfoCommand(line.infoObject, line.inJson(), detail, progress, std::cout, std::cerr);
    }
    if (*line.servers) return listServers(line.modulePath, line.inJson(), reportFailure);
    if (*line.show) return runShowCommand(line.showOptions, line.inJson(), std::cout, std::cerr, progress);
    line.runOptions.json = line.inJson();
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
    return reportFailure({failure.what(), exitFile, fileErrorCode(failure, false)});
  } catch (const std::invalid_argument& failure) {
    return reportFailure({failure.what(), exitUsage, errorBadValue});
  } catch (const UsageError& failure) {
    return reportFailure({failure.what(), exitUsage, failure.code()});
  } catch (const std::exception& failure) {
    return reportFailure(failureOf(failure));
  }
}
