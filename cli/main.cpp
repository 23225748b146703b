// brackwen: a headless Modeler that runs the module's commands on LWO2 and LWO3 objects.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/batch/result_paths.h"
#include "cli/info/object_info.h"
#include "cli/options/commands.h"
#include "cli/options/exit_status.h"
#include "cli/options/help.h"
#include "cli/options/json_report.h"
#include "cli/options/number_lists.h"
#include "cli/options/option_tables.h"
#include "cli/options/streams.h"
#include "cli/run/driver.h"
#include "cli/show/show_command.h"
#include "cli/system/large_blocks.h"
#include "cli/system/module_file.h"
#include "cli/system/platform.h"
#include "cli/system/terminal_check.h"
#include "cli/system/utf8_paths.h"
#include "cli/transfer/surface_sampling.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "modeler/modeler.h"
#include "modeler/terminal_device.h"

namespace {

using namespace cli;

struct Failure {
  std::string text;
  int status;
  const char* code;
  std::string command = {};  // told as "brackwen COMMAND: text" when set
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

// A module file that cannot be loaded: exit 4.
struct ModuleUnloadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

modeler::LoadedModule openModule(const std::string& path, std::string_view fileName = moduleFileName) {
  try {
    const std::string file = moduleFile(path, fileName);
    lwo::refusePlantedLinks(file);
    return modeler::LoadedModule::open(file);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    throw ModuleUnloadable(failure.what());
  }
}

using Telling = std::function<int(const Failure&)>;

// body's exit status, or that of what it throws, told through fail: the program's one ladder of failures.
int guarded(const std::function<int()>& body, const Telling& fail) {
  try {
    return body();
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const lwo::Error& failure) {
    return fail({failure.what(), exitFile, fileErrorCode(failure, false)});
  } catch (const std::invalid_argument& failure) {
    return fail({failure.what(), exitUsage, errorBadValue});
  } catch (const UsageError& failure) {
    return fail({failure.what(), exitUsage, failure.code()});
  } catch (const ModuleUnloadable& failure) {
    return fail({failure.what(), exitModule, errorModuleUnloadable});
  } catch (const std::exception& failure) {
    const int status = fail(failureOf(failure));
    keepReserve();
    return status;
  }
}

// Where one object's run tells what it did.
struct ObjectStreams {
  std::ostream& out;
  std::ostream& err;
  std::FILE* progress;
  bool alone;  // the call's one object, which may show a panel on the terminal; false in a batch
};
// One object's run of the command: the object, the -o its result takes.
using OneObject =
    std::function<ObjectEnd(const std::string& object, const std::optional<std::string>& output, const ObjectStreams&)>;

// The command on each object: alone, or as a batch (batch/batch.h). With -o -
// the report goes to standard error, a JSON report on one line.
int runObjects(const CommandLine& line, const std::string& command, const std::vector<std::optional<std::string>>& outputs,
               std::FILE* progress, const OneObject& one) {
  const bool json = line.inJson();
  auto telling = [&](std::ostream& out, std::ostream& err, const std::string& object) -> Telling {
    return [&, object](const Failure& failure) {
      err << "brackwen: " << failure.text << "\n";
      if (json) {
        nlohmann::json report = failureReport(command, failure.status, failure.text, failure.code);
        putText(report, "object", object);
        out << reportText(report);
      }
      return failure.status;
    };
  };
  auto guardedRun = [&](std::size_t index, const ObjectStreams& streams) {
    ObjectEnd end;
    const Telling tell = telling(streams.out, streams.err, line.objects[index]);
    end.status = guarded([&] { return (end = one(line.objects[index], outputs[index], streams)).status; },
                         [&](const Failure& failure) {
                           end.error = failure.text;
                           end.errorCode = failure.code;
                           return tell(failure);
                         });
    return end;
  };
  if (line.objects.size() == 1) {
    if (!outputs.front() || !isStream(*outputs.front()))
      return guardedRun(0, {std::cout, std::cerr, progress, true}).status;
    // Standard output carries the result alone.
    std::ostringstream report;
    const int status = guardedRun(0, {json ? report : std::cerr, std::cerr, progress, true}).status;
    std::cerr << asReportLines(report.str());
    return status;
  }
  BatchSetting setting;
  setting.command = command;
  setting.json = json;
  setting.jobs = line.jobs > 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency());
  setting.progress = progress;
  setting.oneTerminal = stdoutIsTerminal() && stderrIsTerminal();
  keepHeapsFor(setting.jobs);
  return runBatch(
      line.objects, setting,
      [&](std::size_t index, std::ostream& out, std::ostream& err) { return guardedRun(index, {out, err, nullptr, false}); },
      std::cout, std::cerr);
}

// The --from object of a batch, read once for all its runs.
lwo::LoadedObject sharedSource(const std::string& path) {
  return isStream(path) ? lwo::readObjectFromStandardInput(standardInputName) : lwo::readObject(path);
}

// transfer, normalize, falloff and run on each object.
int runServer(CommandLine& line, const std::string& server, std::FILE* progress) {
  RunOptions& options = line.runOptions;
  for (const std::string& object : line.objects) {
    options.object = object;
    checkRunOptions(server, options);
  }
  if (std::optional<std::string> stray = strayMapWordsText(line.objects, !options.choices.empty()))
    throw UsageError(errorBadValue, *stray);
  const bool batch = line.objects.size() > 1;
  if (batch && usesPanel(server) && options.choices.empty() && !options.cancel)
    throw UsageError(errorNoChoice, "with several objects no panel is shown, one per object at once: tick its maps "
                                    "with --choose (all, every, KIND:NAME), or give --cancel");
  const std::vector<std::optional<std::string>> outputs = resultsOf(line.objects, options.output, options.inPlace);
  // Loaded once before the runs, which each load it again as the Modeler
  // does: a module that cannot be loaded fails the batch once, and each
  // run's loading finds the file mapped already.
  std::optional<modeler::LoadedModule> module;
  const CommandRecord* record = commandOfServer(server);
  if (batch) module.emplace(openModule(line.modulePath, record != nullptr ? record->moduleFile : moduleFileName));
  std::optional<lwo::LoadedObject> source;
  if (batch && options.from) source.emplace(sharedSource(*options.from));
  return runObjects(line, options.command, outputs, progress,
                    [&](const std::string& object, const std::optional<std::string>& output, const ObjectStreams& to) {
                      RunOptions own = options;
                      own.object = object;
                      own.output = output;
                      ObjectEnd end;
                      runCommand(line.modulePath, server, own,
                                 {to.out, to.err, to.alone ? modeler::openUserTerminal() : nullptr, to.progress},
                                 nullptr, {source ? &*source : nullptr, &end});
                      return end;
                    });
}

// `brackwen servers`: the module's servers, class and name, as the Modeler finds them.
int listServers(const std::string& modulePath, bool json) {
  const modeler::LoadedModule module = openModule(modulePath);
  nlohmann::json list = nlohmann::json::array();
  for (const ServerRecord* record = module.descriptor().serverDefs; record && record->name; ++record) {
    if (!json) std::cout << record->className << "  " << record->name << "\n";
    nlohmann::json server = nlohmann::json::object();
    putText(server, "class", record->className);
    putText(server, "name", record->name);
    list.push_back(std::move(server));
  }
  if (json) {
    nlohmann::json report = reportHeader("servers", exitSuccess);
    // Its name alone: the same report on every system, wherever the module lies.
    putText(report, "module", modulePath.empty() ? moduleFileName : utf8OfPath(pathOfUtf8(modulePath).filename()));
    report["servers"] = std::move(list);
    std::cout << reportText(report);
  }
  return exitSuccess;
}

// The whole run but its streams' end; bytesOut: whether standard output carries a result's bytes (-o -).
int brackwen(std::vector<std::string> arguments, bool& bytesOut) {
  // "/?" and "-?", as Windows programs take them, ask for the help of the program or of the command before them.
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == "/?" || arguments[i] == "-?") arguments[i] = "--help";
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
  bytesOut = requested.toStream;
  // The commands that report in JSON answer so even when their command line is wrong, as does one naming no command.
  const std::vector<std::string> reporting = reportingCommands();
  const bool failuresInJson =
      requested.json &&
      (requested.command.empty() || std::find(reporting.begin(), reporting.end(), requested.command) != reporting.end());
  // With -o - standard output carries the result alone: a report goes to standard error, as a line. A
  // batch's documents are lines, as is its failure before any object.
  auto tellReport = [&](const nlohmann::json& report) {
    if (requested.toStream) std::cerr << reportLine(report);
    else std::cout << (line.objects.size() > 1 ? reportLine(report) : reportText(report));
  };
  auto reportFailure = [&](const Failure& failure) {
    std::cerr << "brackwen" << (failure.command.empty() ? "" : " " + failure.command) << ": " << failure.text << "\n";
    if (failuresInJson) tellReport(failureReport(requested.command, failure.status, failure.text, failure.code));
    return failure.status;
  };
  try {
    app.parse(int(argumentTexts.size()), argumentTexts.data());
  } catch (const CLI::ParseError& error) {
    const char* code = parseFailureCode(app, error);
    const std::string command = app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name();
    if (error.get_exit_code() != 0)
      if (std::optional<std::string> text = parseFailureText(app, error))
        return reportFailure({*text, exitUsage, code, command});
    int status = app.exit(error);
    if (status == 0) return exitSuccess;
    if (failuresInJson) tellReport(failureReport(requested.command, exitUsage, error.what(), code));
    return exitUsage;
  }

  return guarded(
      [&] {
        std::FILE* progress = !line.quiet && stderrIsTerminal() ? stderr : nullptr;
        if (*line.help) return printHelp(app, line.helpTopic, std::cout, std::cerr);
        const bool json = line.inJson();
        if (*line.info) {
          InfoDetail detail;
          if (!line.infoLayers.empty()) detail.layers = parseLayerNumbers(line.infoLayers);
          detail.values = line.infoValues;
          detail.map = line.infoMap;
          detail.names = line.infoNames;
          return runObjects(line, "info", resultsOf(line.objects, std::nullopt, false), progress,
                            [&](const std::string& object, const std::optional<std::string>&, const ObjectStreams& to) {
                              ObjectEnd end;
                              end.status = runInfoCommand(object, json, detail, to.progress, to.out, to.err, &end);
                              return end;
                            });
        }
        if (*line.servers) return listServers(line.modulePath, json);
        if (*line.show) {
          const ShowOptions& options = line.showOptions;
          return runObjects(line, "show", resultsOf(line.objects, options.output, false, ".png"), progress,
                            [&](const std::string& object, const std::optional<std::string>& output, const ObjectStreams& to) {
                              ShowOptions own = options;
                              own.strict = line.strict;
                              own.object = object;
                              own.output = output;
                              ObjectEnd end;
                              end.status = runShowCommand(own, sampledWeights, json, to.out, to.err, to.progress, &end);
                              if (end.status == exitSuccess) end.written = output;
                              return end;
                            });
        }
        line.runOptions.json = json;
        line.runOptions.strict = line.strict;
        std::string server = line.server;
        for (std::size_t i = 0; i < line.moduleCommands.size(); ++i) {
          if (!*line.moduleCommands[i]) continue;
          server = moduleCommands()[i].server;
          line.runOptions.command = moduleCommands()[i].word;
        }
        return runServer(line, server, progress);
      },
      reportFailure);
}

// status, unless what the run wrote did not all reach its stream: then exit 3, told on the stream that
// works, but for a result's bytes, which take no text among them.
int checkedEnd(int status, StandardStreams& streams, bool bytesOut) {
  const StandardStreams::Losses lost = streams.finish();
  if (lost.out.empty() && lost.err.empty()) return status;
  if (lost.err.empty()) StandardStreams::tell(false, "brackwen: cannot write the report to standard output: " + lost.out + "\n");
  else if (lost.out.empty() && !bytesOut)
    StandardStreams::tell(true, "brackwen: cannot write the messages to standard error: " + lost.err + "\n");
  return std::max(status, int(exitFile));
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  StandardStreams streams;
  int status = exitFile;
  bool bytesOut = false;
  try {
    status = brackwen(commandArguments(argc, argv), bytesOut);
  } catch (const std::bad_alloc&) {
    // Past every command's own ladder: the arguments, the command line's parsing, a failure's own report.
    std::cerr << "brackwen: " << outOfMemoryText << "\n";
  }
  return checkedEnd(status, streams, bytesOut);
}
