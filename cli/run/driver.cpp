#include "cli/run/driver.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cli/run/hints.h"
#include "cli/options/json_report.h"
#include "cli/run/layer_choice.h"
#include "cli/run/map_choice.h"
#include "cli/transfer/missing_uvs.h"
#include "cli/options/names.h"
#include "cli/transfer/partners.h"
#include "cli/system/progress.h"
#include "cli/run/report.h"
#include "cli/run/scene.h"
#include "cli/transfer/transfer_run.h"
#include "cli/transfer/unmatched_points.h"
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

bool usesPanel(const std::string& server) { return server == "Brackwen" || server == "NormalizeWghtMap"; }

// The maps of the object that a command could read, as the hints name them.
std::vector<std::string> usableMaps(const mesh::Object& object, bool weightsOnly) {
  std::vector<std::string> maps;
  for (const mesh::VertexMap& map : object.maps) {
    const std::string type = mesh::typeText(map.type());
    const bool usable = weightsOnly ? type == "WGHT"
                                    : type == "WGHT" || type == "PICK" || type == "MNVW" || type == "MORF" ||
                                          type == "SPOT" || type == "TXUV";
    if (usable) maps.push_back(type + " " + describedName(map.name()));
  }
  return maps;
}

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
  std::vector<NamedLayer> sourceBackground;  // the --from object's layers taken, in its own numbering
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
      sourceBackground = sourceLayers(source.object, options.fromLayers.value_or(""), *options.from);
      if (!options.fg.empty()) findLayers(loaded.object, parseLayerNumbers(options.fg));  // the target's, not the source's
      extent = appendAsBackground(loaded.object, source.object);
    }
  } catch (const lwo::Error& failure) {
    return reportFailure(failure.what(), exitFile);
  } catch (const UsageError& failure) {
    return reportFailure(failure.what(), exitUsage);
  } catch (const LayerNumberClash& failure) {
    return reportFailure(failure.what(), exitFile);
  }
  clock.lap(&RunPhases::read);
  progress.phase("running " + server);

  modeler::Modeler host(std::move(loaded.object));
  host.settings().recordCalls = options.recordCalls;
  SceneChoice scene;
  std::optional<std::string> unmatchedSet;
  TransferRun transfer;  // what the command line works out around the transfer
  ChoiceWords words;
  try {
    if (!options.fg.empty()) scene.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) scene.background = parseLayerNumbers(options.bg);
    if (extent) {
      for (const NamedLayer& layer : sourceBackground)
        scene.background.push_back(host.object().layers[extent->layers + layer.index].number + 1);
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
    words = parseChoiceWords(choicesFromArguments(options.choices), options.cancel, isTransfer);
    const bool chosen = !options.choices.empty() || options.cancel;
    if (!chosen && usesPanel(server) && !streams.terminal)
      throw UsageError(std::string("say what to choose on the panel with --choose (weight:NAME, morph:NAME, uv:NAME, "
                                   "KIND:*, ") +
                       (isTransfer ? "all: the maps the source holds on the matched points, every: every map listed"
                                   : "all") +
                       ") or --cancel, or run in a terminal to choose on the panel itself");
    modeler::PanelDriver terminal;
    if (!chosen && usesPanel(server))
      terminal = heldDuring(progress, modeler::terminalDriver(streams.terminal, modeler::valueCountsOf(host.object())));
    if (isTransfer) {
      auto warn = [&streams, &progress, json](const std::string& line) {
        if (json) return;
        progress.hold();
        streams.err << "brackwen: warning: " << line << "\n";
        progress.resume();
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
  } catch (const LayerNumberClash& failure) {
    return reportFailure(options.object + ": " + failure.what(), exitFile);
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what() + byteFormHint(host.object()), exitUsage);
  }
  host.settings().version = {options.hostBuild, options.hostMajor};

  // Last before the run: the placeholders go where the module will look, points placed as it sees them.
  const UvPlaceholders uvPlaceholders =
      isTransfer && options.addMissingUvs ? addUvPlaceholders(host.object()) : UvPlaceholders{};
  clock.lap(&RunPhases::setup);

  RunSummary summary;
  summary.command = options.command;
  summary.server = server;
  summary.object = options.object;
  const PartnerReport& partners = transfer.partners;
  const std::vector<std::uint32_t>& withoutPartner = partners.withoutPartner;
  // Whether the unmatched set is to be written, once the run has paired its points.
  const bool markUnmatched = isTransfer && unmatchedSet && !withoutPartner.empty();
  auto unmatchedJson = [&](bool written) {
    if (!unmatchedSet) return;
    nlohmann::json set = {{"points", withoutPartner.size()}, {"written", written}};
    putName(set, "name", *unmatchedSet);
    summary.extra["unmatchedSet"] = std::move(set);
  };
  int status = exitSuccess;
  auto fail = [&](const std::string& what, int failure) {
    complain(what);
    summary.error = what;
    status = failure;
  };
  // The object as the file keeps it: positions as they were, the source's layers gone.
  auto writeResult = [&](bool withSet) {
    loaded.object = std::move(host.object());
    putBack(loaded.object, transfer.placements);
    if (extent) cutBackTo(loaded.object, *extent);
    if (withSet) markPoints(loaded.object, *unmatchedSet, withoutPartner);
    std::string target = options.output.value_or(options.object);
    progress.phase("writing " + fileInPhase(target));
    try {
      lwo::writeObjectFile(loaded, *output);
      summary.written = target;
    } catch (const lwo::Error& failure) {
      progress.hold();
      fail(failure.what(), exitFile);
      summary.note = "nothing written";
    }
  };

  if (isTransfer && noPointPaired(*transfer.pairing, partners)) {
    // Nothing can be copied: say so before the panel, and keep the points if asked to.
    progress.hold();
    takeBackUvPlaceholders(host.object(), uvPlaceholders);
    streams.err << "brackwen: "
                << noPartnerText(host.object(), *transfer.pairing, partners, transfer.layers,
                                 extent ? std::uint32_t(extent->points) : 0);
    addTransferJson(summary.extra, transfer, true);
    summary.note = "no selected point has a partner; ";
    if (!unmatchedSet) {
      summary.note += "nothing written";
    } else if (!output) {
      summary.note += "nothing written: give -o OUT.lwo or --in-place to keep the set";
    } else {
      summary.note.clear();
      writeResult(true);
    }
    if (status == exitSuccess) status = exitStopped;
    progress.finish();
    unmatchedJson(summary.written.has_value());
    summary.status = status;
    if (json) {
      streams.out << reportText(summaryJson(summary));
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
  progress.hold();
  const std::vector<AddedUvs> addedUvs = takeBackUvPlaceholders(host.object(), uvPlaceholders);
  const modeler::Journal& journal = host.journal();
  try {
    host.panels().rethrowDriverFailure();
  } catch (const modeler::ChoiceError& failure) {
    return reportFailure(failure.what() + byteFormHint(host.object()), exitUsage);
  }

  summary.journal = &journal;
  if (options.addMissingUvs) summary.extra["addedUvs"] = addedUvsJson(addedUvs);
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

  if (host.misuse()) {
    fail("the module misused the host: " + host.misuse()->operation + ": " + host.misuse()->what, exitModule);
    summary.note = "host misuse; nothing written";
  } else if (result == 2) {
    fail("the command could not start: a host service or its mesh edit was missing", exitModule);
    summary.note = "could not start; nothing written";
  } else if (stopped) {
    status = exitStopped;
    summary.note = "the command stopped with a message; nothing written";
  } else if (!anyValueChanged(journal) && !writeSet) {
    const modeler::PanelRecord* panel = host.panels().lastPanel();
    bool cancelled = panel != nullptr && panel->opens > 0 && panel->openResult == 0;
    summary.note = cancelled ? "cancelled; nothing written" : "nothing changed; nothing written";
  } else if (!options.output && !options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    writeResult(writeSet);
    clock.lap(&RunPhases::write);
  }
  progress.finish();
  if (isTransfer) unmatchedJson(writeSet && summary.written.has_value());

  summary.status = status;
  if (json) {
    streams.out << reportText(summaryJson(summary));
  } else {
    if (isTransfer) printTransferReport(streams.out, transfer, paired);
    printChanges(streams.out, journal);
    printAddedUvs(streams.out, addedUvs);
    if (transferred && unmatchedSet) {
      if (withoutPartner.empty())
        streams.out << "every selected point found a partner; no set " << describedName(*unmatchedSet) << " written\n";
      else
        streams.out << "PICK " << describedName(*unmatchedSet) << ": " << withoutPartner.size()
                    << (withoutPartner.size() == 1 ? " point" : " points") << " without a partner"
                    << (summary.written ? "" : ", not written") << "\n";
    }
    if (summary.written) streams.out << "wrote " << *summary.written << "\n";
    else if (!summary.note.empty()) streams.out << summary.note << "\n";
  }
  return status;
}

}  // namespace cli
