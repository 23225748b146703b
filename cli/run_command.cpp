#include "cli/run_command.h"

#include <string>
#include <vector>

#include "cli/partners.h"
#include "cli/report.h"
#include "cli/scene_setup.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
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
  auto reportFailure = [&](const std::string& what, int status) {
    streams.err << "brackwen: " << what << "\n";
    return status;
  };
  PhaseClock clock(phases);
  std::optional<modeler::LoadedModule> module;
  try {
    module.emplace(modeler::LoadedModule::open(modulePath));
  } catch (const std::exception& failure) {
    return reportFailure(failure.what(), exitModule);
  }

  if (module->find("CommandSequence", server) == nullptr) {
    std::string names;
    for (const ServerRecord* record = module->descriptor().serverDefs; record && record->name; ++record)
      names += (names.empty() ? "" : ", ") + std::string(record->name);
    return reportFailure("the module has no command \"" + server + "\"; its commands are " + names, exitUsage);
  }

  lwo::LoadedObject loaded;
  std::optional<TargetExtent> extent;
  std::optional<lwo::FileReplacement> output;  // prepared before any work, so that a bad target costs nothing
  try {
    if (options.output || options.inPlace) {
      output.emplace(lwo::prepareObjectFile(options.output.value_or(options.object), options.object, {options.inPlace}));
      for (const std::string& notice : output->notices()) streams.err << "brackwen: " << notice << "\n";
    }
    loaded = lwo::readObject(options.object);
    if (options.from) {
      lwo::LoadedObject source = lwo::readObject(*options.from);
      extent = appendAsBackground(loaded.object, source.object);
    }
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  }
  clock.lap(&RunPhases::read);

  modeler::Modeler host(std::move(loaded.object));
  host.settings().recordCalls = options.recordCalls;
  SceneChoice scene;
  try {
    if (!options.fg.empty()) scene.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) scene.background = parseLayerNumbers(options.bg);
    if (extent) {
      for (std::size_t i = extent->layers; i < host.object().layers.size(); ++i)
        scene.background.push_back(host.object().layers[i].number + 1);
    }
    scene.selection = parseSelection(options.select);
    scene.weightMap = options.weightMap;
    scene.uvMap = options.uvMap;
    scene.morphMap = options.morphMap;
    applyScene(host.object(), host.settings(), scene);
    if (!options.choices.empty() || options.cancel) {
      host.panels().enqueue(modeler::choiceDriver(modeler::parsePanelChoice(options.choices, options.cancel)));
    } else if (usesPanel(server)) {
      if (!streams.panelUnavailable.empty()) throw UsageError(streams.panelUnavailable);
      if (streams.terminalInput < 0)
        throw UsageError("say what to choose on the panel with --choose (weight:NAME, morph:NAME, uv:NAME, "
                         "KIND:*, all) or --cancel, or run in a terminal to choose on the panel itself");
      host.panels().enqueue(modeler::terminalDriver(streams.terminalInput, streams.terminalOutput));
    }
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what(), exitUsage);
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
  clock.lap(&RunPhases::setup);

  std::string argument = options.squared ? "SQRT" : options.argument.value_or("");
  std::int32_t result = 0;
  try {
    result = host.run(*module, server, argument.c_str());
  } catch (const std::invalid_argument& refused) {
    return reportFailure(options.object + ": " + refused.what(), exitFile);
  }
  clock.lap(&RunPhases::command);
  const modeler::Journal& journal = host.journal();
  try {
    host.panels().rethrowDriverFailure();
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what(), exitUsage);
  }

  RunSummary summary;
  summary.server = server;
  summary.result = result;
  summary.journal = &journal;
  if (isTransfer)
    summary.extra = {{"selectedPoints", selectedCount},
                     {"matched", selectedCount - withoutPartner.size()},
                     {"unmatched", withoutPartner.size()}};
  bool json = options.report == "json";
  bool stopped = false;
  for (const auto& message : journal.messages) {
    if (message.channel != modeler::Channel::info) stopped = true;
    if (!json) (message.channel == modeler::Channel::info ? streams.out : streams.err) << messageLine(message) << "\n";
  }

  int status = exitSuccess;
  if (host.misuse()) {
    status = reportFailure("the module misused the host: " + host.misuse()->operation + ": " + host.misuse()->what,
                           exitModule);
    summary.note = "host misuse; nothing written";
  } else if (result == 2) {
    status = reportFailure("the command could not start: a host service or its mesh edit was missing", exitModule);
    summary.note = "could not start; nothing written";
  } else if (stopped) {
    status = exitStopped;
    summary.note = "the command stopped with a message; nothing written";
  } else if (journal.changes.empty()) {
    summary.note = "nothing changed; nothing written";
  } else if (!options.output && !options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    loaded.object = std::move(host.object());
    if (extent) cutBackTo(loaded.object, *extent);
    if (options.unmatchedSet) markPoints(loaded.object, *options.unmatchedSet, withoutPartner);
    std::string target = options.output.value_or(options.object);
    try {
      lwo::writeObjectFile(loaded, *output);
      summary.written = target;
    } catch (const lwo::Error& failure) {
      status = reportFailure(failure.what(), exitFile);
      summary.note = "nothing written";
    }
    clock.lap(&RunPhases::write);
  }

  if (json) {
    streams.out << summaryJson(summary).dump(2) << "\n";
  } else {
    if (isTransfer)
      streams.out << selectedCount - withoutPartner.size() << " of " << selectedCount
                  << " selected points found a partner; " << withoutPartner.size() << " did not\n";
    printChanges(streams.out, journal);
    if (summary.written) streams.out << "wrote " << *summary.written << "\n";
    else if (!summary.note.empty()) streams.out << summary.note << "\n";
  }
  return status;
}

}  // namespace cli
