#include "cli/run_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/hints.h"
#include "cli/layer_choice.h"
#include "cli/map_choice.h"
#include "cli/partners.h"
#include "cli/report.h"
#include "cli/scene_setup.h"
#include "cli/transfer_run.h"
#include "cli/unmatched_points.h"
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

bool usesPanel(const std::string& server) { return server == "Brackwen" || server == "NormalizeWghtMap"; }

// The maps of the object that a command could read, as the hints name them.
std::vector<std::string> usableMaps(const modeler::Object& object, bool weightsOnly) {
  std::vector<std::string> maps;
  for (const modeler::VertexMap& map : object.maps) {
    const std::string type = modeler::typeText(map.type());
    const bool usable = weightsOnly ? type == "WGHT"
                                    : type == "WGHT" || type == "PICK" || type == "MNVW" || type == "MORF" ||
                                          type == "SPOT" || type == "TXUV";
    if (usable) maps.push_back(type + " \"" + map.name() + "\"");
  }
  return maps;
}

}  // namespace

int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases) {
  auto reportFailure = [&](const std::string& what, int status) {
    streams.err << "brackwen: " << what << "\n";
    return status;
  };
  PhaseClock clock(phases);
  const bool isTransfer = server == "Brackwen";
  try {
    if (isTransfer) checkLayerOptions(options);
    if (options.tolerance) checkNearTolerance(*options.tolerance);
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  }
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
  std::vector<NamedLayer> sourceBackground;  // the --from object's layers taken, in its own numbering
  std::optional<lwo::FileReplacement> output;  // prepared before any work, so that a bad target costs nothing
  try {
    if (options.output || options.inPlace) {
      output.emplace(lwo::prepareObjectFile(options.output.value_or(options.object), options.object, {options.inPlace}));
      for (const std::string& notice : output->notices()) streams.err << "brackwen: " << notice << "\n";
    }
    loaded = lwo::readObject(options.object);
    if (options.from) {
      lwo::LoadedObject source = lwo::readObject(*options.from);
      sourceBackground = sourceLayers(source.object, options.fromLayers.value_or(""), *options.from);
      if (!options.fg.empty()) findLayers(loaded.object, parseLayerNumbers(options.fg));  // the target's, not the source's
      extent = appendAsBackground(loaded.object, source.object);
    }
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  }
  clock.lap(&RunPhases::read);

  modeler::Modeler host(std::move(loaded.object));
  host.settings().recordCalls = options.recordCalls;
  SceneChoice scene;
  TransferRun transfer;  // what the command line works out around the transfer
  ChoiceWords words;
  const bool json = options.report == "json";
  try {
    if (!options.fg.empty()) scene.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) scene.background = parseLayerNumbers(options.bg);
    if (extent) {
      for (const NamedLayer& layer : sourceBackground)
        scene.background.push_back(host.object().layers[extent->layers + layer.index].number + 1);
    }
    scene.selection = parseSelection(options.select);
    scene.weightMap = options.weightMap;
    scene.uvMap = options.uvMap;
    scene.morphMap = options.morphMap;
    applyScene(host.object(), host.settings(), scene);
    words = parseChoiceWords(options.choices, options.cancel, isTransfer);
    const bool chosen = !options.choices.empty() || options.cancel;
    if (!chosen && usesPanel(server) && streams.terminalInput < 0)
      throw UsageError(std::string("say what to choose on the panel with --choose (weight:NAME, morph:NAME, uv:NAME, "
                                   "KIND:*, ") +
                       (isTransfer ? "all: the maps the source holds on the matched points, every: every map listed"
                                   : "all") +
                       ") or --cancel, or run in a terminal to choose on the panel itself");
    modeler::PanelDriver terminal;
    if (!chosen && usesPanel(server))
      terminal = modeler::terminalDriver(streams.terminalInput, streams.terminalOutput);
    if (isTransfer) {
      auto warn = [&streams, json](const std::string& line) {
        if (!json) streams.err << "brackwen: warning: " << line << "\n";
      };
      prepareTransfer(transfer, host, options.tolerance, scene.foreground.empty(), options.from, sourceBackground,
                      words, terminal, warn);
    } else if (chosen) {
      host.panels().enqueue(modeler::choiceDriver(words.rest));
    } else if (terminal) {
      host.panels().enqueue(terminal);
    }
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what(), exitUsage);
  }
  host.settings().version = {options.hostBuild, options.hostMajor};

  clock.lap(&RunPhases::setup);

  RunSummary summary;
  summary.server = server;
  const PartnerReport& partners = transfer.partners;
  const std::vector<std::uint32_t>& withoutPartner = partners.withoutPartner;
  // Whether the unmatched set is to be written, once the run has paired its points.
  const bool markUnmatched = isTransfer && options.unmatchedSet && !withoutPartner.empty();
  auto unmatchedJson = [&](bool written) {
    if (options.unmatchedSet)
      summary.extra["unmatchedSet"] = {{"name", *options.unmatchedSet}, {"points", withoutPartner.size()},
                                       {"written", written}};
  };
  // The object as the file keeps it: positions as they were, the source's layers gone.
  auto writeResult = [&](bool withSet) -> int {
    loaded.object = std::move(host.object());
    putBack(loaded.object, transfer.placements);
    if (extent) cutBackTo(loaded.object, *extent);
    if (withSet) markPoints(loaded.object, *options.unmatchedSet, withoutPartner);
    try {
      lwo::writeObjectFile(loaded, *output);
      summary.written = options.output.value_or(options.object);
      return exitSuccess;
    } catch (const lwo::Error& failure) {
      summary.note = "nothing written";
      return reportFailure(failure.what(), exitFile);
    }
  };

  if (isTransfer && noPointPaired(host.object(), partners)) {
    // Nothing can be copied: say so before the panel, and keep the points if asked to.
    streams.err << "brackwen: "
                << noPartnerText(host.object(), *transfer.pairing, partners, transfer.layers,
                                 extent ? std::uint32_t(extent->points) : 0);
    addTransferJson(summary.extra, transfer, true);
    int status = exitStopped;
    summary.note = "no selected point has a partner; ";
    if (!options.unmatchedSet) {
      summary.note += "nothing written";
    } else if (!output) {
      summary.note += "nothing written: give -o OUT.lwo or --in-place to keep the set";
    } else {
      summary.note.clear();
      if (writeResult(true) != exitSuccess) status = exitFile;
    }
    unmatchedJson(summary.written.has_value());
    if (json) {
      streams.out << summaryJson(summary).dump(2) << "\n";
    } else {
      printTransferReport(streams.out, transfer, true);
      if (summary.written) streams.out << "wrote " << *summary.written << "\n";
      else streams.out << summary.note << "\n";
    }
    return status;
  }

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

  summary.result = result;
  summary.journal = &journal;
  HintContext hints{server, isTransfer ? &transfer.layers : nullptr, 0, options.from.has_value(), words.sourceMaps,
                    usableMaps(host.object(), server == "NormalizeWghtMap")};
  hints.selected = isTransfer ? partners.selected : selectedForegroundCount(host.object());
  bool stopped = false;
  for (const auto& message : journal.messages) {
    if (message.channel != modeler::Channel::info) stopped = true;
    const std::string hint = hintFor(message.text, hints).value_or("");
    summary.hints.push_back(hint);
    if (json) continue;
    std::ostream& stream = message.channel == modeler::Channel::info ? streams.out : streams.err;
    stream << messageLine(message) << "\n";
    if (!hint.empty()) stream << "hint: " << hint << "\n";
  }
  // The module pairs only on a confirmed choice; a message means it stopped before.
  const bool paired = isTransfer && !stopped && result == 0 && !host.misuse();
  const bool transferred = paired && std::any_of(journal.edits.begin(), journal.edits.end(),
                                                 [](const modeler::EditRecord& edit) { return edit.doneCode == 0; });
  if (isTransfer) addTransferJson(summary.extra, transfer, paired);
  const bool writeSet = transferred && markUnmatched;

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
  } else if (!anyValueChanged(journal) && !writeSet) {
    summary.note = "nothing changed; nothing written";
  } else if (!options.output && !options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    status = writeResult(writeSet);
    clock.lap(&RunPhases::write);
  }
  if (isTransfer) unmatchedJson(writeSet && summary.written.has_value());

  if (json) {
    streams.out << summaryJson(summary).dump(2) << "\n";
  } else {
    if (isTransfer) printTransferReport(streams.out, transfer, paired);
    printChanges(streams.out, journal);
    if (transferred && options.unmatchedSet) {
      if (withoutPartner.empty())
        streams.out << "every selected point found a partner; no set \"" << *options.unmatchedSet << "\" written\n";
      else
        streams.out << "PICK \"" << *options.unmatchedSet << "\": " << withoutPartner.size()
                    << (withoutPartner.size() == 1 ? " point" : " points") << " without a partner"
                    << (summary.written ? "" : ", not written") << "\n";
    }
    if (summary.written) streams.out << "wrote " << *summary.written << "\n";
    else if (!summary.note.empty()) streams.out << summary.note << "\n";
  }
  return status;
}

}  // namespace cli
