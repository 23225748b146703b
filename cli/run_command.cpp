#include "cli/run_command.h"

#include <new>
#include <string>
#include <vector>

#include "cli/missing_uvs.h"
#include "cli/json_report.h"
#include "cli/names.h"
#include "cli/partners.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/scene_setup.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
#include "modeler/listing.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"
#include "modeler/terminal_panel.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Adds the time since the last lap to one phase.
class PhaseClock {
 public:
  explicit PhaseClock(RunPhases* phases) : phases_(phases) {}
  void lap(RunPhases::Duration RunPhases::*phase) {
    Clock::time_point now = Clock::now();
    if (phases_ != nullptr) phases_->*phase += now - last_;
    last_ = now;
  }

 private:
  RunPhases* phases_;
  Clock::time_point last_ = Clock::now();
};

// The selection set name holds exactly points, replacing what a set of that name held.
void markPoints(modeler::Object& object, const std::string& name, const std::vector<std::uint32_t>& points) {
  modeler::VertexMap* set = object.findMap(modeler::typeCode("PICK"), name);
  if (set == nullptr) set = &object.addMap(modeler::typeCode("PICK"), name, 0);
  std::vector<std::uint32_t> held;
  set->forEachPointValue([&](std::uint32_t p, const float*) { held.push_back(p); });
  for (std::uint32_t p : held) set->remove(p);
  for (std::uint32_t p : points) set->set(p, nullptr);
  set->modified = true;
}

bool usesPanel(const std::string& server) { return server == "Brackwen" || server == "NormalizeWghtMap"; }

}  // namespace

int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases) {
  const bool json = options.report == "json";
  Progress progress(streams.progress);
  auto complain = [&](const std::string& what) { streams.err << "brackwen: " << what << "\n"; };
  // A run that ends with no outcome of the command to tell: the message, and in JSON the reason.
  auto reportFailure = [&](const std::string& what, int status) {
    progress.hold();
    complain(what);
    if (json) {
      nlohmann::json report = failureReport(options.command, status, what);
      report["server"] = server;
      putText(report, "object", options.object);
      streams.out << reportText(report);
    }
    return status;
  };
  PhaseClock clock(phases);
  std::optional<modeler::LoadedModule> module;
  try {
    module.emplace(modeler::LoadedModule::open(modulePath));
  } catch (const std::bad_alloc&) {
    throw;  // the run's failure, not the module's
  } catch (const std::exception& failure) {
    return reportFailure(failure.what(), exitModule);
  }

  if (module->find("CommandSequence", server) == nullptr) {
    std::vector<const char*> servers;
    for (const ServerRecord* record = module->descriptor().serverDefs; record && record->name; ++record)
      servers.push_back(record->name);
    const std::string names = modeler::cappedList(servers.size(), [&](std::size_t i) { return std::string(servers[i]); });
    return reportFailure("the module has no command \"" + server + "\"; its commands are " + names, exitUsage);
  }

  lwo::LoadedObject loaded;
  std::optional<TargetExtent> extent;
  std::optional<lwo::FileReplacement> output;  // prepared before any work, so that a bad target costs nothing
  // The source object is an input as the target is: -o never names it.
  if (options.from && options.output && lwo::sameFile(*options.from, *options.output))
    return reportFailure("-o " + *options.output + " is the source object " + *options.from +
                             " that --from reads; write the result to another file",
                         exitUsage);
  progress.phase("reading " + fileInPhase(options.object));
  try {
    if (options.output || options.inPlace) {
      output.emplace(lwo::prepareObjectFile(options.output.value_or(options.object), options.object, {options.inPlace}));
      progress.hold();
      for (const std::string& notice : output->notices()) streams.err << "brackwen: " << notice << "\n";
    }
    progress.resume();
    loaded = lwo::readObject(options.object);
    if (options.from) {
      progress.phase("reading " + fileInPhase(*options.from));
      lwo::LoadedObject source = lwo::readObject(*options.from);
      extent = appendAsBackground(loaded.object, source.object);
    }
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  }
  clock.lap(&RunPhases::read);
  progress.phase("running " + server);

  modeler::Modeler host(std::move(loaded.object));
  host.settings().recordCalls = options.recordCalls;
  SceneChoice scene;
  std::optional<std::string> unmatchedSet;
  try {
    if (!options.fg.empty()) scene.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) scene.background = parseLayerNumbers(options.bg);
    if (extent) {
      for (std::size_t i = extent->layers; i < host.object().layers.size(); ++i)
        scene.background.push_back(host.object().layers[i].number + 1);
    }
    scene.selection = parseSelection(options.select);
    auto named = [&](const std::optional<std::string>& argument) -> std::optional<std::string> {
      if (argument) return mapNameFromArgument(host.object(), *argument);
      return std::nullopt;
    };
    scene.weightMap = named(options.weightMap);
    scene.uvMap = named(options.uvMap);
    scene.morphMap = named(options.morphMap);
    applyScene(host.object(), host.settings(), scene);
    unmatchedSet = named(options.unmatchedSet);
    if (!options.choices.empty() || options.cancel) {
      host.panels().enqueue(modeler::choiceDriver(
          modeler::parsePanelChoice(choicesFromArguments(options.choices), options.cancel)));
    } else if (usesPanel(server)) {
      if (!streams.terminal)
        throw UsageError("say what to choose on the panel with --choose (weight:NAME, morph:NAME, uv:NAME, "
                         "KIND:*, all) or --cancel, or run in a terminal to choose on the panel itself");
      host.panels().enqueue(heldDuring(progress, modeler::terminalDriver(streams.terminal, modeler::valueCountsOf(host.object()))));
    }
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const LayerNumberClash& failure) {
    return reportFailure(options.object + ": " + failure.what(), exitFile);
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what() + byteFormHint(host.object()), exitUsage);
  }
  host.settings().version = {options.hostBuild, options.hostMajor};

  // The transfer's report tells how many selected points have a partner to copy from.
  const bool isTransfer = server == "Brackwen";
  std::vector<std::uint32_t> withoutPartner;
  std::size_t selectedCount = 0;
  if (isTransfer) {
    withoutPartner = pointsWithoutPartner(host.object());
    selectedCount = selectedForegroundCount(host.object());
  }
  // Last before the run: the placeholders go where the module will look, points placed as it sees them.
  const UvPlaceholders uvPlaceholders =
      isTransfer && options.addMissingUvs ? addUvPlaceholders(host.object()) : UvPlaceholders{};
  clock.lap(&RunPhases::setup);

  std::string argument = options.squared ? "SQRT" : options.argument.value_or("");
  std::int32_t result = 0;
  try {
    result = host.run(*module, server, argument.c_str());
  } catch (const std::invalid_argument& refused) {
    return reportFailure(options.object + ": " + refused.what(), exitFile);
  }
  clock.lap(&RunPhases::command);
  progress.hold();
  const std::vector<AddedUvs> addedUvs = takeBackUvPlaceholders(host.object(), uvPlaceholders);
  const modeler::Journal& journal = host.journal();
  try {
    host.panels().rethrowDriverFailure();
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what() + byteFormHint(host.object()), exitUsage);
  }

  RunSummary summary;
  summary.command = options.command;
  summary.server = server;
  summary.object = options.object;
  summary.journal = &journal;
  if (isTransfer)
    summary.extra = {{"selectedPoints", selectedCount},
                     {"matched", selectedCount - withoutPartner.size()},
                     {"unmatched", withoutPartner.size()}};
  if (options.addMissingUvs) summary.extra["addedUvs"] = addedUvsJson(addedUvs);
  bool stopped = false;
  for (const auto& message : journal.messages) {
    if (message.channel != modeler::Channel::info) stopped = true;
    if (!json) (message.channel == modeler::Channel::info ? streams.out : streams.err) << messageLine(message) << "\n";
  }

  int status = exitSuccess;
  auto fail = [&](const std::string& what, int failure) {
    complain(what);
    summary.error = what;
    status = failure;
  };
  if (host.misuse()) {
    fail("the module misused the host: " + host.misuse()->operation + ": " + host.misuse()->what, exitModule);
    summary.note = "host misuse; nothing written";
  } else if (result == 2) {
    fail("the command could not start: a host service or its mesh edit was missing", exitModule);
    summary.note = "could not start; nothing written";
  } else if (stopped) {
    status = exitStopped;
    summary.note = "the command stopped with a message; nothing written";
  } else if (journal.changes.empty()) {
    const modeler::PanelRecord* panel = host.panels().lastPanel();
    bool cancelled = panel != nullptr && panel->opens > 0 && panel->openResult == 0;
    summary.note = cancelled ? "cancelled; nothing written" : "nothing changed; nothing written";
  } else if (!options.output && !options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    loaded.object = std::move(host.object());
    if (extent) cutBackTo(loaded.object, *extent);
    if (unmatchedSet) markPoints(loaded.object, *unmatchedSet, withoutPartner);
    std::string target = options.output.value_or(options.object);
    progress.phase("writing " + fileInPhase(target));
    try {
      lwo::writeObjectFile(loaded, *output);
      summary.written = target;
    } catch (const lwo::Error& failure) {
      fail(failure.what(), exitFile);
      summary.note = "nothing written";
    }
    clock.lap(&RunPhases::write);
  }
  progress.finish();

  summary.status = status;
  if (json) {
    streams.out << reportText(summaryJson(summary));
  } else {
    if (isTransfer)
      streams.out << selectedCount - withoutPartner.size() << " of " << selectedCount
                  << " selected points found a partner; " << withoutPartner.size() << " did not\n";
    printChanges(streams.out, journal);
    printAddedUvs(streams.out, addedUvs);
    if (summary.written) streams.out << "wrote " << *summary.written << "\n";
    else if (!summary.note.empty()) streams.out << summary.note << "\n";
  }
  return status;
}

}  // namespace cli
