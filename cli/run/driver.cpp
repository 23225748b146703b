#include "cli/run/driver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/commands.h"
#include "cli/options/json_report.h"
#include "cli/options/names.h"
#include "cli/options/streams.h"
#include "cli/run/choices.h"
#include "cli/run/hints.h"
#include "cli/run/report.h"
#include "cli/run/scene.h"
#include "cli/system/module_file.h"
#include "cli/system/progress.h"
#include "cli/tools/mirror_partners.h"
#include "cli/transfer/hooks.h"
#include "cli/transfer/pairing_report.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
#include "modeler/listing.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"
#include "modeler/terminal_panel.h"
#include "module/messages.h"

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
  void keep(const std::optional<modeler::CallTimes>& callTimes) {
    if (phases_ != nullptr && callTimes) phases_->callTimes = callTimes;
  }

 private:
  RunPhases* phases_;
  Clock::time_point last_ = Clock::now();
};

// A run that ends before the command has an outcome to tell: why, its exit status and its code.
struct RunFailure {
  std::string what;
  int status;
  const char* code;

  static RunFailure of(const UsageError& failure) { return {failure.what(), exitUsage, failure.code()}; }
  static RunFailure of(const lwo::Error& failure, bool output) {
    return {failure.what(), exitFile, fileErrorCode(failure, output)};
  }
};

// The maps of the object of the types a command works on (every type for a server without a record), as
// the hints name them.
std::vector<std::string> usableMaps(const mesh::Object& object, const CommandRecord* record, const NameReading& names) {
  static const std::vector<std::string_view> everyType = {"WGHT", "PICK", "MNVW", "MORF", "SPOT", "TXUV"};
  const std::vector<std::string_view>& types = record != nullptr ? record->mapTypes : everyType;
  std::vector<std::string> maps;
  for (const mesh::VertexMap& map : object.maps) {
    const std::string type = mesh::typeText(map.type());
    if (std::find(types.begin(), types.end(), type) != types.end())
      maps.push_back(type + " " + describedName(map.name(), names));
  }
  return maps;
}

bool transfers(const CommandRecord* record) { return record != nullptr && record->panel == PanelKind::transfer; }

// The argument text the server runs with: a command's own options make it,
// else its flag's fixed text, else --arg (run takes --arg alone).
std::string argumentText(const RunOptions& options, const CommandRecord* record) {
  if (record != nullptr && record->argumentOf != nullptr && options.command == record->word)
    return record->argumentOf(options);
  if (options.argumentFlag && record != nullptr && record->argumentFlag) return std::string(record->argumentFlag->text);
  return options.argument.value_or("");
}

// An object as the command line names it: a file, or "-" for standard input.
lwo::LoadedObject readObjectArgument(const std::string& path, const lwo::ReadProgress& progress) {
  return isStream(path) ? lwo::readObjectFromStandardInput(standardInputName, {}, progress)
                        : lwo::readObject(path, {}, progress);
}

PairingChoice pairingChoiceOf(const RunOptions& options) {
  PairingChoice choice{options.tolerance, options.sample == "surface", options.maxDistance, std::nullopt,
                       options.maxAngle.has_value() || options.smoothInpainted.has_value()};
  if (options.inpaint)
    choice.inpaint = InpaintChoice{options.maxDistance, options.maxAngle.value_or(defaultMaxAngle),
                                   options.smoothInpainted.value_or(0)};
  return choice;
}

// The share of the source read so far, kept while the target's reading is
// shown and told from the reading thread once the source's phase is.
class SourceTelling {
 public:
  lwo::ReadProgress telling(Progress& progress) {
    return [this, &progress](std::uint64_t parsed, std::uint64_t size) {
      size_.store(size, std::memory_order_relaxed);
      parsed_.store(parsed, std::memory_order_relaxed);
      if (shown_.load(std::memory_order_acquire)) progress.tell(parsed, size);
    };
  }
  void show(Progress& progress) {
    shown_.store(true, std::memory_order_release);
    progress.tell(parsed_.load(std::memory_order_relaxed), size_.load(std::memory_order_relaxed));
  }

 private:
  std::atomic<bool> shown_{false};
  std::atomic<std::uint64_t> parsed_{0}, size_{0};
};

// What one run works out, stage by stage.
struct Run {
  Run(const std::string& command, const RunOptions& given, const RunStreams& to, RunPhases* phases,
      const InBatch& inBatch)
      : server(command), record(commandOfServer(command)), options(given), streams(to), batch(inBatch),
        json(given.json), transferring(transfers(record)), toStream(given.output && isStream(*given.output)),
        progress(to.progress), clock(phases) {
    summary.command = given.command;
    summary.server = command;
    summary.object = given.object;
  }

  const std::string& server;
  const CommandRecord* record;  // null for a server that has no command of its own
  const RunOptions& options;
  const RunStreams& streams;
  const InBatch& batch;
  const bool json, transferring;
  const bool toStream;  // -o -: the result goes to standard output

  // read
  std::optional<modeler::LoadedModule> module;
  lwo::LoadedObject loaded;
  std::optional<TargetExtent> extent;          // what the target held before the --from object was appended
  std::vector<NamedLayer> sourceBackground;    // the --from object's layers taken, in its own numbering
  std::optional<lwo::FileReplacement> output;  // prepared before any work, so that a bad target costs nothing
  NameReading names;                           // how the names of the object (and the source object) read
  // scene
  std::optional<modeler::Modeler> host;
  // After the host, so that the progress line's thread, which asks the host
  // how far the copy has come, ends before the host does.
  Progress progress;
  PhaseClock clock;
  LayerUse layers;
  std::optional<std::string> unmatchedSet;
  // prepare
  Choices choices;
  std::optional<TransferRun> transfer;
  bool nothingToCopy = false;  // a transfer in which no selected point has a partner: the module is not run
  std::optional<MirrorPartners> mirror;  // the mirror's pairing, counted as the module pairs
  bool mirrorTold = false;               // the module ran to its end, so the count is told
  // run
  std::int32_t result = 0;
  // tell
  TransferOutcome outcome;
  bool writing = false, withSet = false;
  RunSummary summary;
  int status = exitSuccess;

  mesh::Object& object() { return host->object(); }
  // A read's share, told to the progress line.
  lwo::ReadProgress telling() {
    return [this](std::uint64_t parsed, std::uint64_t size) { progress.tell(parsed, size); };
  }
  void complain(const std::string& what) { streams.err << "brackwen: " << what << "\n"; }
  void fail(const std::string& what, int failure, const char* code) {
    complain(what);
    summary.error = what;
    summary.errorCode = code;
    status = failure;
  }
};

// The options checked, the module opened, the output prepared, the object
// read; with --from the source object read and appended as background layers.
void read(Run& run, const std::string& modulePath) {
  const RunOptions& options = run.options;
  try {
    checkRunOptions(run.server, options);
    run.names.asked = parseNamesAsked(options.names);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
  try {
    const std::string file =
        moduleFile(modulePath, run.record != nullptr ? run.record->moduleFile : moduleFileName);
    lwo::refusePlantedLinks(file);
    run.module.emplace(modeler::LoadedModule::open(file));
  } catch (const std::bad_alloc&) {
    throw;  // the run's failure, not the module's
  } catch (const std::exception& failure) {
    throw RunFailure{failure.what(), exitModule, errorModuleUnloadable};
  }
  if (run.module->find("CommandSequence", run.server) == nullptr) {
    std::vector<const char*> servers;
    for (const ServerRecord* record = run.module->descriptor().serverDefs; record && record->name; ++record)
      servers.push_back(record->name);
    const std::string names = modeler::cappedList(servers.size(), [&](std::size_t i) { return std::string(servers[i]); });
    throw RunFailure{"the module has no command \"" + run.server + "\"; its commands are " + names, exitUsage,
                     errorUnknownServer};
  }
  // The source object is an input as the target is: -o never names it.
  if (options.from && options.output && !run.toStream && lwo::sameFile(*options.from, *options.output))
    throw RunFailure{"-o " + *options.output + " is the source object " + *options.from +
                         " that --from reads; write the result to another file",
                     exitUsage, errorConflict};

  run.progress.phase("reading " + fileInPhase(shownObject(options.object)));
  try {
    if ((options.output || options.inPlace) && !run.toStream) {
      run.output.emplace(lwo::prepareObjectFile(options.output.value_or(options.object), options.object,
                                                {options.inPlace, options.splitLinks}));
      run.progress.hold();
      for (const std::string& notice : run.output->notices()) run.complain(notice);
    }
  } catch (const lwo::Error& failure) {
    throw RunFailure::of(failure, true);
  }
  try {
    run.progress.resume();
    // The source is read on a thread of its own while the target is read:
    // the two files cost the longer one's time. Its share read is shown once
    // the target is read and its phase begins. The target's failure is told
    // first, as when they were read in turn. A batch's source is read once,
    // before its runs.
    SourceTelling sourceTold;
    std::future<lwo::LoadedObject> sourceRead;
    if (options.from && run.batch.source == nullptr)
      sourceRead = std::async(std::launch::async, [&options, &run, &sourceTold] {
        return readObjectArgument(*options.from, sourceTold.telling(run.progress));
      });
    run.loaded = readObjectArgument(options.object, run.telling());
    std::vector<std::string_view> names;
    addNamesOf(run.loaded.object, run.loaded.file.surfaces, names);
    run.names = nameReading(run.names.asked, names);
    if (options.from) {
      checkHasLayers(run.loaded.object);  // before the source's layers would make the first of them its foreground
      lwo::LoadedObject read;
      if (run.batch.source == nullptr) {
        run.progress.phase("reading " + fileInPhase(shownObject(*options.from)));
        sourceTold.show(run.progress);
        read = sourceRead.get();
      }
      const lwo::LoadedObject& source = run.batch.source != nullptr ? *run.batch.source : read;
      addNamesOf(source.object, source.file.surfaces, names);
      run.names = nameReading(run.names.asked, names);
      run.sourceBackground = sourceLayers(source.object, options.fromLayers.value_or(""), *options.from, run.names);
      if (!options.fg.empty())  // the target's, not the source's
        findLayers(run.loaded.object, parseLayerNumbers(options.fg), run.names);
      run.extent = run.batch.source != nullptr ? appendAsBackground(run.loaded.object, run.batch.source->object)
                                               : appendAsBackground(run.loaded.object, std::move(read.object));
    }
  } catch (const lwo::Error& failure) {
    throw RunFailure::of(failure, false);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  } catch (const LayerNumberClash& failure) {
    throw RunFailure{failure.what(), exitFile, errorLayerClash};
  }
  run.clock.lap(&RunPhases::read);
}

// The Modeler on the object: layers, selection and current maps, the layers
// a transfer names, the host to emulate.
void scene(Run& run) {
  const RunOptions& options = run.options;
  run.progress.phase("running " + run.server);
  run.host.emplace(std::move(run.loaded.object));
  run.host->settings().recordCalls = options.recordCalls;
  run.host->settings().timeCalls = options.timeCalls;
  run.host->heap().failRequest(options.refusedHeapRequest);
  run.host->panels().setNameReading(run.names.text);
  run.summary.names = run.names;
  try {
    SceneChoice scene;
    scene.names = run.names;
    if (!options.fg.empty()) scene.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) scene.background = parseLayerNumbers(options.bg);
    if (run.extent) {
      for (const NamedLayer& layer : run.sourceBackground)
        scene.background.push_back(run.object().layers[run.extent->layers + layer.index].number + 1);
    }
    scene.selection = parseSelection(options.select);
    using mesh::typeCode;
    auto named = [&](const std::optional<std::string>& argument, const char* option,
                     const std::vector<mesh::TypeCode>& types) -> std::optional<std::string> {
      if (argument) return currentMapName(run.object(), *argument, option, types, run.names);
      return std::nullopt;
    };
    scene.weightMap = named(options.weightMap, "--weight-map", {typeCode("WGHT")});
    scene.uvMap = named(options.uvMap, "--uv-map", {typeCode("TXUV")});
    scene.morphMap = named(options.morphMap, "--morph-map", {typeCode("MORF"), typeCode("SPOT")});
    applyScene(run.object(), run.host->settings(), scene);
    run.unmatchedSet = named(options.unmatchedSet, "--unmatched-set", {typeCode("PICK")});
    if (run.transferring)
      run.layers = layersInUse(run.object(), scene.foreground.empty(), options.from, run.sourceBackground);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  } catch (const LayerNumberClash& failure) {
    throw RunFailure{shownObject(options.object) + ": " + failure.what(), exitFile, errorLayerClash};
  }
  run.host->settings().version = {options.hostBuild, options.hostMajor};
  run.host->settings().serviceNaming = options.hostServices;
}

// The side a mirror's argument text names, as the module reads it ("+X" when empty); none for a text it refuses.
std::optional<std::string> mirrorSide(const std::string& argument) {
  std::string side;
  for (char c : argument)
    if (c != ' ' && c != '\t') side += char(std::toupper(static_cast<unsigned char>(c)));
  if (side.empty()) return "+X";
  for (const char* valid : {"+X", "-X", "+Y", "-Y", "+Z", "-Z"})
    if (side == valid) return side;
  return std::nullopt;
}

// The panel's answer queued, from the words or on the terminal; a
// transfer's pairing, placed points, forecasts and placeholder UVs.
void prepare(Run& run) {
  const RunOptions& options = run.options;
  try {
    run.choices = parseChoices(options.choices, options.cancel, run.transferring);
    const bool panel = usesPanel(run.server);
    if (panel) requireChoiceOrTerminal(run.choices, run.transferring, run.streams.terminal != nullptr);
    modeler::PanelDriver terminal;
    // Counted over the points the object holds now, source and target, not a sampled run's temporary layer.
    if (!run.choices.given && panel)
      terminal = heldDuring(run.progress,
                            modeler::terminalDriver(run.streams.terminal,
                                                    modeler::valueCountsOf(run.object(), run.object().points.size())));
    if (run.transferring)
      run.transfer = beforeTransfer(run.object(), pairingChoiceOf(options), options.addMissingUvs, run.unmatchedSet,
                                    run.choices.sourceMaps, run.names);
    auto warn = [&run](const std::string& line) {
      if (run.json) return;
      run.progress.hold();
      run.streams.err << "brackwen: warning: " << line << "\n";
      run.progress.resume();
    };
    // The transfer's copy knows its size once the maps are ticked: its writes, as forecast.
    auto copying = [&run](const std::vector<const modeler::ListedMap*>&) {
      if (!run.transfer) return;
      std::uint64_t writes = 0;
      for (const MapForecast& forecast : run.transfer->tickedForecasts) writes += forecast.writes;
      const std::size_t maps = run.transfer->tickedForecasts.size();
      run.progress.phase("copying " + std::to_string(maps) + (maps == 1 ? " map" : " maps"), [&run, writes] {
        return Progress::Share{run.host->valuesWritten(), writes};
      });
    };
    if (run.choices.given || terminal)
      run.host->panels().enqueue(panelAnswer(
          run.choices, std::move(terminal),
          {&run.object(), run.names, run.transfer ? &*run.transfer : nullptr, std::move(warn), std::move(copying)}));
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
  run.nothingToCopy = run.transfer && run.transfer->pairing.nonePaired();
  if (run.record != nullptr && run.record->mirrors)
    if (std::optional<std::string> side = mirrorSide(argumentText(options, run.record)))
      run.mirror = countMirrorPartners(run.object(), *side);
  run.clock.lap(&RunPhases::setup);
}

// The module's command, unless a transfer has nothing to copy; then the
// transfer's placeholders taken back.
void runModule(Run& run) {
  run.outcome.ran = !run.nothingToCopy;
  if (run.outcome.ran) {
    const std::string argument = argumentText(run.options, run.record);
    try {
      run.result = run.host->run(*run.module, run.server, argument.c_str());
    } catch (const std::invalid_argument& refused) {
      throw RunFailure{shownObject(run.options.object) + ": " + refused.what(), exitFile, errorObjectDamaged};
    }
  }
  run.clock.lap(&RunPhases::command);
  if (run.outcome.ran) run.clock.keep(run.host->journal().callTimes);
  run.progress.hold();
  if (run.transfer) afterTransfer(*run.transfer, run.object());
  try {
    run.host->panels().rethrowDriverFailure();
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
}

// --strict: a run that did less than it was asked writes nothing and ends with exit 1, saying why.
void holdToStrict(Run& run) {
  const std::vector<std::string> shortfalls = run.transfer ? strictShortfalls(*run.transfer) : std::vector<std::string>{};
  run.summary.extra["shortfalls"] = shortfalls;
  if (shortfalls.empty()) return;
  std::string why;
  for (const std::string& shortfall : shortfalls) why += (why.empty() ? "" : "; ") + shortfall;
  run.status = exitStopped;
  run.summary.outcome = outcomeIncomplete;
  run.summary.note = "incomplete (--strict): " + why + "; nothing written";
  run.writing = run.withSet = false;
  if (!run.json) run.complain("incomplete (--strict): " + why);
}

// Why nothing could be copied, or the module's messages with their hints;
// then what the run comes to: whether to write, and the exit status.
void tell(Run& run) {
  RunSummary& summary = run.summary;
  if (run.nothingToCopy) {
    const std::string background = layerListText(run.layers.background, run.names, run.layers.source);
    run.streams.err << "brackwen: "
                    << noPartnerText(run.object(), run.transfer->pairing, background,
                                     run.extent ? std::uint32_t(run.extent->points) : 0);
    run.outcome.pairingTold = true;
    run.status = exitStopped;
    summary.note = "no selected point has a partner; ";
    if (!run.unmatchedSet) {
      summary.note += "nothing written";
    } else if (!run.output) {
      summary.note += "nothing written: give -o OUT.lwo or --in-place to keep the set";
    } else {
      summary.note.clear();
      run.writing = run.withSet = true;
    }
    return;
  }

  const modeler::Journal& journal = run.host->journal();
  summary.journal = &journal;
  HintContext hints{run.record != nullptr ? run.record->panel : PanelKind::none,
                    run.transferring ? &run.layers : nullptr,
                    0,
                    run.options.from.has_value(),
                    run.choices.sourceMaps,
                    usableMaps(run.object(), run.record, run.names),
                    run.names};
  hints.selected = run.transfer ? run.transfer->pairing.selected : selectedForegroundCount(run.object());
  bool stopped = false, outOfMemory = false;
  for (const auto& message : journal.messages) {
    if (message.channel != modeler::Channel::info) stopped = true;
    const std::string hint = hintFor(message.text, hints).value_or("");
    summary.hints.push_back(hint);
    // The module's word for a heap request refused: told as brackwen's own memory running out is.
    const bool memory = message.channel == modeler::Channel::error && message.text == message::outOfMemory;
    outOfMemory = outOfMemory || memory;
    if (run.json || memory) continue;
    std::ostream& stream = message.channel == modeler::Channel::info ? run.streams.out : run.streams.err;
    stream << messageLine(message) << "\n";
    if (!hint.empty()) stream << "hint: " << hint << "\n";
  }
  // The module pairs only on a confirmed choice; a message means it stopped before.
  run.outcome.pairingTold = run.transferring && !stopped && run.result == 0 && !run.host->misuse();
  run.mirrorTold = run.mirror && !stopped && run.result == 0 && !run.host->misuse() && run.host->panels().lastPanel() != nullptr &&
                   run.host->panels().lastPanel()->openResult == 1;
  run.outcome.transferred =
      run.outcome.pairingTold && std::any_of(journal.edits.begin(), journal.edits.end(),
                                             [](const modeler::EditRecord& edit) { return edit.doneCode == 0; });
  run.withSet = run.outcome.transferred && marksUnmatched(*run.transfer);

  const modeler::PanelRecord* panel = run.host->panels().lastPanel();
  const bool cancelled = panel != nullptr && panel->opens > 0 && panel->openResult == 0;
  const bool confirmed = panel != nullptr && panel->opens > 0 && panel->openResult == 1;
  if (run.host->misuse()) {
    run.fail("the module misused the host: " + run.host->misuse()->operation + ": " + run.host->misuse()->what,
             exitModule, errorModuleMisuse);
    summary.note = "host misuse; nothing written";
  } else if (run.result == 2) {
    run.fail("the command could not start: a host service or its mesh edit was missing", exitModule, errorModuleFailed);
    summary.note = "could not start; nothing written";
  } else if (outOfMemory) {
    run.fail(outOfMemoryText, exitFile, errorMemory);
    summary.note = "out of memory; nothing written";
  } else if (stopped) {
    run.status = exitStopped;
    summary.note = "the command stopped with a message; nothing written";
  } else if (cancelled) {
    run.status = exitStopped;
    summary.outcome = outcomeCancelled;
    summary.note = "cancelled; nothing written";
  } else if (confirmed && !anyValueWritten(journal) && !run.withSet &&
             !(run.record != nullptr && run.record->mayFindNothing)) {
    // Asked to copy (or rescale) maps, it wrote none of them: never a silent success.
    run.status = exitStopped;
    summary.outcome = outcomeNothingDone;
    const NothingCopied told = run.transfer ? nothingCopied(*run.transfer)
                                            : NothingCopied{"the command wrote no value of the chosen maps", ""};
    summary.note = "nothing done: " + told.why + (told.hint.empty() ? "" : " (" + told.hint + ")") + "; nothing written";
    if (!run.json) {
      run.complain("nothing done: " + told.why);
      if (!told.hint.empty()) run.streams.err << "hint: " << told.hint << "\n";
    }
  } else if (!anyValueChanged(journal) && !run.withSet) {
    summary.outcome = outcomeUnchanged;
    summary.note = "nothing changed; nothing written";
  } else if (!run.options.output && !run.options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    run.writing = true;
  }
  if (run.options.strict && run.status == exitSuccess) holdToStrict(run);
}

// The object as the file keeps it: the source's layers gone, positions as
// they were, the unmatched set when it is to be kept.
void write(Run& run) {
  if (!run.writing) return;
  run.loaded.object = std::move(run.object());
  if (run.extent) cutBackTo(run.loaded.object, *run.extent);
  if (run.transfer) keepInFile(*run.transfer, run.loaded.object, run.withSet);
  const std::string target = run.options.output.value_or(run.options.object);
  run.progress.phase("writing " + fileInPhase(run.toStream ? standardOutputName : target));
  try {
    if (run.toStream) {
      lwo::writeStandardOutput(lwo::writeObject(run.loaded), standardOutputName);
      run.summary.written = target;
      run.clock.lap(&RunPhases::write);
      return;
    }
    lwo::writeObjectFile(run.loaded, *run.output);
    run.summary.written = target;
    run.summary.splitNotice = run.output->splitNotice();
    if (!run.summary.splitNotice.empty()) {
      run.summary.splitNames = run.output->linkCount();
      run.progress.hold();
      run.complain(run.summary.splitNotice);
    }
  } catch (const lwo::Error& failure) {
    run.progress.hold();
    run.fail(failure.what(), exitFile, fileErrorCode(failure, true));
    run.summary.note = "nothing written";
  }
  run.clock.lap(&RunPhases::write);
}

// The report, as text or JSON; the exit status.
int report(Run& run) {
  run.progress.finish();
  RunSummary& summary = run.summary;
  summary.status = run.status;
  run.outcome.setWritten = run.withSet && summary.written.has_value();
  if (run.transfer) {
    summary.extra["layers"] = layersJson(run.layers, run.names);
    addTransferJson(summary.extra, *run.transfer, run.outcome);
  }
  if (run.mirrorTold) summary.extra["mirror"] = mirrorPartnersJson(*run.mirror);
  std::ostream& out = run.streams.out;
  if (run.json) {
    out << reportText(summaryJson(summary));
    return run.status;
  }
  if (const std::string note = readingNote(run.names); !note.empty()) out << note << "\n";
  if (run.transfer) {
    printLayers(out, run.layers, run.names);
    printTransferReport(out, *run.transfer, run.outcome);
  }
  if (run.mirrorTold) printMirrorPartners(out, *run.mirror);
  if (run.outcome.ran) printChanges(out, run.host->journal(), run.names);
  if (run.transfer) printTransferOutcome(out, *run.transfer, run.outcome);
  if (summary.written) out << "wrote " << (run.toStream ? "the result to standard output" : *summary.written) << "\n";
  else if (!summary.note.empty()) out << summary.note << "\n";
  return run.status;
}

// The message and, in JSON, the reason; the exit status.
int reportFailure(Run& run, const RunFailure& failure) {
  run.progress.hold();
  run.summary.error = failure.what;
  run.summary.errorCode = failure.code;
  run.complain(failure.what);
  if (run.json) {
    nlohmann::json report = failureReport(run.options.command, failure.status, failure.what, failure.code);
    report["server"] = run.server;
    putText(report, "object", run.options.object);
    run.streams.out << reportText(report);
  }
  return failure.status;
}

}  // namespace

bool usesPanel(const std::string& server) {
  const CommandRecord* record = commandOfServer(server);
  return record != nullptr && record->panel != PanelKind::none;
}

void checkRunOptions(const std::string& server, const RunOptions& options) {
  const bool transferring = transfers(commandOfServer(server));
  if (transferring) checkLayerOptions(options);
  if (transferring) checkPairingChoice(pairingChoiceOf(options));
  parseNamesAsked(options.names);
  parseSelection(options.select);
  parseChoices(options.choices, options.cancel, transferring);
  const bool fromInput = options.from && isStream(*options.from);
  if (isStream(options.object) && fromInput)
    throw UsageError(errorConflict, "the object and the --from object are both \"-\", and standard input holds one "
                                    "object: give one of them as a file");
  if (isStream(options.object) && options.inPlace)
    throw UsageError(errorConflict, "--in-place replaces the object's file, and \"-\" is standard input: write the "
                                    "result with -o OUT.lwo or -o -");
  checkStreamsAreNoTerminal(isStream(options.object) || fromInput, options.output && isStream(*options.output));
}

int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases, const InBatch& batch) {
  Run run(server, options, streams, phases, batch);
  int status = exitSuccess;
  try {
    read(run, modulePath);
    scene(run);
    prepare(run);
    runModule(run);
    tell(run);
    write(run);
    status = report(run);
  } catch (const RunFailure& failure) {
    status = reportFailure(run, failure);
  }
  if (batch.end != nullptr)
    *batch.end = {status, run.summary.outcome, run.summary.written, run.summary.error, run.summary.errorCode};
  return status;
}

}  // namespace cli
