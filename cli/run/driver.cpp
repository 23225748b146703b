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

// What a run is given, which every stage reads.
struct RunSetting {
  RunSetting(const std::string& command, const RunOptions& given, const RunStreams& to, const InBatch& inBatch)
      : server(command), record(commandOfServer(command)), options(given), streams(to), batch(inBatch),
        json(given.json), transferring(transfers(record)), toStream(given.output && isStream(*given.output)) {}

  const std::string& server;
  const CommandRecord* record;  // null for a server that has no command of its own
  const RunOptions& options;
  const RunStreams& streams;
  const InBatch& batch;
  const bool json, transferring;
  const bool toStream;  // -o -: the result goes to standard output

  void complain(const std::string& what) const { streams.err << "brackwen: " << what << "\n"; }
};

// What the stages show while they work and the time each takes.
struct Gauges {
  Progress& progress;
  PhaseClock& clock;
};

// The report as the stages fill it, and the exit status so far.
struct Verdict {
  RunSummary summary;
  int status = exitSuccess;

  void fail(const RunSetting& setting, const std::string& what, int failure, const char* code) {
    setting.complain(what);
    summary.error = what;
    summary.errorCode = code;
    status = failure;
  }
};

// The read stage's: the module, the object (with a --from object's layers
// appended as background) and where its result goes.
struct ReadObjects {
  modeler::LoadedModule module;
  lwo::LoadedObject loaded;
  std::optional<TargetExtent> extent;          // what the target held before the --from object was appended
  std::vector<NamedLayer> sourceBackground;    // the --from object's layers taken, in its own numbering
  std::optional<lwo::FileReplacement> output;  // prepared before any work, so that a bad target costs nothing
  NameReading names;                           // how the names of the object (and the source object) read
};

// The scene stage's: the layers a transfer names and the set it may write; the host is the caller's.
struct Scene {
  LayerUse layers;
  std::optional<std::string> unmatchedSet;
};

// The prepare stage's: the panel's answer, queued; the transfer's side.
struct Prepared {
  Choices choices;
  std::unique_ptr<TransferRun> transfer;  // where the panel's answer finds it, wherever the record moves
  std::optional<MirrorPartners> mirror;   // the mirror's pairing, counted as the module pairs
  bool mirrorTold = false;                // the module ran to its end, so the count is told
};

// The module stage's.
struct ModuleRun {
  bool ran = false;  // not when a transfer has nothing to copy
  std::int32_t result = 0;
};

// A read's share, told to the progress line.
lwo::ReadProgress tellingTo(Progress& progress) {
  return [&progress](std::uint64_t parsed, std::uint64_t size) { progress.tell(parsed, size); };
}

modeler::LoadedModule openModule(const RunSetting& setting, const std::string& modulePath) {
  try {
    const std::string file =
        moduleFile(modulePath, setting.record != nullptr ? setting.record->moduleFile : moduleFileName);
    lwo::refusePlantedLinks(file);
    return modeler::LoadedModule::open(file);
  } catch (const std::bad_alloc&) {
    throw;  // the run's failure, not the module's
  } catch (const std::exception& failure) {
    throw RunFailure{failure.what(), exitModule, errorModuleUnloadable};
  }
}

// The options checked, the module opened, the output prepared, the object
// read; with --from the source object read and appended as background layers.
ReadObjects read(const RunSetting& setting, const std::string& modulePath, Progress& progress) {
  const RunOptions& options = setting.options;
  NameReading names;
  try {
    checkRunOptions(setting.server, options);
    names.asked = parseNamesAsked(options.names);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
  ReadObjects read{openModule(setting, modulePath), {}, std::nullopt, {}, std::nullopt, names};
  if (read.module.find("CommandSequence", setting.server) == nullptr) {
    std::vector<const char*> servers;
    for (const ServerRecord* record = read.module.descriptor().serverDefs; record && record->name; ++record)
      servers.push_back(record->name);
    const std::string listed = modeler::cappedList(servers.size(), [&](std::size_t i) { return std::string(servers[i]); });
    throw RunFailure{"the module has no command \"" + setting.server + "\"; its commands are " + listed, exitUsage,
                     errorUnknownServer};
  }
  // The source object is an input as the target is: -o never names it.
  if (options.from && options.output && !setting.toStream && lwo::sameFile(*options.from, *options.output))
    throw RunFailure{"-o " + *options.output + " is the source object " + *options.from +
                         " that --from reads; write the result to another file",
                     exitUsage, errorConflict};

  progress.phase("reading " + fileInPhase(shownObject(options.object)));
  try {
    if ((options.output || options.inPlace) && !setting.toStream) {
      read.output.emplace(lwo::prepareObjectFile(options.output.value_or(options.object), options.object,
                                                 {options.inPlace, options.splitLinks}));
      progress.hold();
      for (const std::string& notice : read.output->notices()) setting.complain(notice);
    }
  } catch (const lwo::Error& failure) {
    throw RunFailure::of(failure, true);
  }
  try {
    progress.resume();
    // The source is read on a thread of its own while the target is read:
    // the two files cost the longer one's time. Its share read is shown once
    // the target is read and its phase begins. The target's failure is told
    // first, as when they were read in turn. A batch's source is read once,
    // before its runs.
    SourceTelling sourceTold;
    std::future<lwo::LoadedObject> sourceRead;
    if (options.from && setting.batch.source == nullptr)
      sourceRead = std::async(std::launch::async, [&options, &progress, &sourceTold] {
        lwo::LoadedObject source = readObjectArgument(*options.from, sourceTold.telling(progress));
        // Never written: its bytes go at once, for the target's tables and the appending to reuse.
        std::vector<std::uint8_t>().swap(source.file.bytes);
        return source;
      });
    read.loaded = readObjectArgument(options.object, tellingTo(progress));
    // Until the write, the file's bytes would only hold memory the run wants for its tables.
    if (options.output || options.inPlace)
      lwo::setBytesAside(read.loaded);
    else
      std::vector<std::uint8_t>().swap(read.loaded.file.bytes);
    std::vector<std::string_view> nameTexts;
    addNamesOf(read.loaded.object, read.loaded.file.surfaces, nameTexts);
    read.names = nameReading(read.names.asked, nameTexts);
    if (options.from) {
      checkHasLayers(read.loaded.object);  // before the source's layers would make the first of them its foreground
      lwo::LoadedObject own;
      if (setting.batch.source == nullptr) {
        progress.phase("reading " + fileInPhase(shownObject(*options.from)));
        sourceTold.show(progress);
        own = sourceRead.get();
      }
      const lwo::LoadedObject& source = setting.batch.source != nullptr ? *setting.batch.source : own;
      addNamesOf(source.object, source.file.surfaces, nameTexts);
      read.names = nameReading(read.names.asked, nameTexts);
      read.sourceBackground = sourceLayers(source.object, options.fromLayers.value_or(""), *options.from, read.names);
      if (!options.fg.empty())  // the target's, not the source's
        findLayers(read.loaded.object, parseLayerNumbers(options.fg), read.names);
      const SampledLayerRoom room = options.sample ? SampledLayerRoom::reserve : SampledLayerRoom::none;
      read.extent = setting.batch.source != nullptr
                        ? appendAsBackground(read.loaded.object, setting.batch.source->object, room)
                        : appendAsBackground(read.loaded.object, std::move(own.object), room);
    }
  } catch (const lwo::Error& failure) {
    throw RunFailure::of(failure, false);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  } catch (const LayerNumberClash& failure) {
    throw RunFailure{failure.what(), exitFile, errorLayerClash};
  }
  return read;
}

// The Modeler on the object: layers, selection and current maps, the layers
// a transfer names, the host to emulate.
Scene scene(const RunSetting& setting, ReadObjects& read, std::optional<modeler::Modeler>& host, Progress& progress) {
  const RunOptions& options = setting.options;
  progress.phase("running " + setting.server);
  host.emplace(std::move(read.loaded.object));
  mesh::Object& object = host->object();
  host->settings().recordCalls = options.recordCalls;
  host->settings().timeCalls = options.timeCalls;
  host->heap().failRequest(options.refusedHeapRequest);
  host->panels().setNameReading(read.names.text);
  Scene set;
  try {
    SceneChoice choice;
    choice.names = read.names;
    if (!options.fg.empty()) choice.foreground = parseLayerNumbers(options.fg);
    if (!options.bg.empty()) choice.background = parseLayerNumbers(options.bg);
    if (read.extent) {
      for (const NamedLayer& layer : read.sourceBackground)
        choice.background.push_back(object.layers[read.extent->layers + layer.index].number + 1);
    }
    choice.selection = parseSelection(options.select);
    using mesh::typeCode;
    auto named = [&](const std::optional<std::string>& argument, const char* option,
                     const std::vector<mesh::TypeCode>& types) -> std::optional<std::string> {
      if (argument) return currentMapName(object, *argument, option, types, read.names);
      return std::nullopt;
    };
    choice.weightMap = named(options.weightMap, "--weight-map", {typeCode("WGHT")});
    choice.uvMap = named(options.uvMap, "--uv-map", {typeCode("TXUV")});
    choice.morphMap = named(options.morphMap, "--morph-map", {typeCode("MORF"), typeCode("SPOT")});
    applyScene(object, host->settings(), choice);
    set.unmatchedSet = named(options.unmatchedSet, "--unmatched-set", {typeCode("PICK")});
    if (setting.transferring)
      set.layers = layersInUse(object, choice.foreground.empty(), options.from, read.sourceBackground);
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  } catch (const LayerNumberClash& failure) {
    throw RunFailure{shownObject(options.object) + ": " + failure.what(), exitFile, errorLayerClash};
  }
  host->settings().version = {options.hostBuild, options.hostMajor};
  host->settings().serviceNaming = options.hostServices;
  return set;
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
Prepared prepare(const RunSetting& setting, Scene&& set, modeler::Modeler& host, const NameReading& names,
                 Progress& progress) {
  const RunOptions& options = setting.options;
  Prepared prepared;
  try {
    prepared.choices = parseChoices(options.choices, options.cancel, setting.transferring);
    const bool panel = usesPanel(setting.server);
    if (panel) requireChoiceOrTerminal(prepared.choices, setting.transferring, setting.streams.terminal != nullptr);
    modeler::PanelDriver terminal;
    // Counted over the points the object holds now, source and target, not a sampled run's temporary layer.
    if (!prepared.choices.given && panel)
      terminal = heldDuring(progress, modeler::terminalDriver(setting.streams.terminal,
                                                              modeler::valueCountsOf(host.object(), host.object().points.size())));
    if (setting.transferring) {
      prepared.transfer = std::make_unique<TransferRun>(beforeTransfer(
          host.object(), pairingChoiceOf(options), options.addMissingUvs, set.unmatchedSet, prepared.choices.sourceMaps, names));
      prepared.transfer->layers = std::move(set.layers);
    }
    auto warn = [&setting, &progress](const std::string& line) {
      if (setting.json) return;
      progress.hold();
      setting.streams.err << "brackwen: warning: " << line << "\n";
      progress.resume();
    };
    // The transfer's copy knows its size once the maps are ticked: its writes, as forecast.
    TransferRun* transfer = prepared.transfer.get();
    auto copying = [transfer, &host, &progress](const std::vector<const modeler::ListedMap*>&) {
      if (transfer == nullptr) return;
      std::uint64_t writes = 0;
      for (const MapForecast& forecast : transfer->tickedForecasts) writes += forecast.writes;
      const std::size_t maps = transfer->tickedForecasts.size();
      progress.phase("copying " + std::to_string(maps) + (maps == 1 ? " map" : " maps"), [&host, writes] {
        return Progress::Share{host.valuesWritten(), writes};
      });
    };
    if (prepared.choices.given || terminal)
      host.panels().enqueue(panelAnswer(prepared.choices, std::move(terminal),
                                        {&host.object(), names, transfer, std::move(warn), std::move(copying)}));
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
  if (setting.record != nullptr && setting.record->mirrors)
    if (std::optional<std::string> side = mirrorSide(argumentText(options, setting.record)))
      prepared.mirror = countMirrorPartners(host.object(), *side);
  return prepared;
}

// The module's command, unless a transfer has nothing to copy; then the
// transfer's placeholders taken back.
ModuleRun runModule(const RunSetting& setting, const modeler::LoadedModule& module, modeler::Modeler& host,
                    Prepared& prepared, const Gauges& gauges) {
  const RunOptions& options = setting.options;
  ModuleRun ran;
  ran.ran = !(prepared.transfer && prepared.transfer->nothingToCopy());
  if (ran.ran) {
    const std::string argument = argumentText(options, setting.record);
    try {
      ran.result = host.run(module, setting.server, argument.c_str());
    } catch (const std::invalid_argument& refused) {
      throw RunFailure{shownObject(options.object) + ": " + refused.what(), exitFile, errorObjectDamaged};
    }
  }
  gauges.clock.lap(&RunPhases::command);
  if (ran.ran) gauges.clock.keep(host.journal().callTimes);
  gauges.progress.hold();
  if (prepared.transfer) {
    prepared.transfer->outcome.ran = ran.ran;
    afterTransfer(*prepared.transfer, host.object());
  }
  try {
    host.panels().rethrowDriverFailure();
  } catch (const UsageError& failure) {
    throw RunFailure::of(failure);
  }
  return ran;
}

// --strict: a run that did less than it was asked writes nothing and ends with exit 1, saying why; whether
// the run still writes.
bool holdToStrict(const RunSetting& setting, TransferRun* transfer, Verdict& verdict, bool writing) {
  const std::vector<std::string> shortfalls = transfer != nullptr ? strictShortfalls(*transfer) : std::vector<std::string>{};
  RunSummary& summary = verdict.summary;
  summary.extra["shortfalls"] = shortfalls;
  if (shortfalls.empty()) return writing;
  std::string why;
  for (const std::string& shortfall : shortfalls) why += (why.empty() ? "" : "; ") + shortfall;
  verdict.status = exitStopped;
  summary.outcome = outcomeIncomplete;
  summary.note = "incomplete (--strict): " + why + "; nothing written";
  if (transfer != nullptr) transfer->outcome.keepSet = false;
  if (!setting.json) setting.complain("incomplete (--strict): " + why);
  return false;
}

// Why nothing could be copied, or the module's messages with their hints;
// then what the run comes to: whether to write (the result), and the exit status.
bool tell(const RunSetting& setting, const ReadObjects& read, modeler::Modeler& host, Prepared& prepared,
          const ModuleRun& ran, Verdict& verdict) {
  RunSummary& summary = verdict.summary;
  TransferRun* transfer = prepared.transfer.get();
  const NameReading& names = read.names;
  if (transfer != nullptr && !ran.ran) {  // nothing to copy
    const LayerUse& layers = transfer->layers;
    const std::string background = layerListText(layers.background, names, layers.source);
    setting.streams.err << "brackwen: "
                        << noPartnerText(host.object(), transfer->pairing, background,
                                         read.extent ? std::uint32_t(read.extent->points) : 0);
    transfer->outcome.pairingTold = true;
    verdict.status = exitStopped;
    summary.note = "no selected point has a partner; ";
    if (!transfer->unmatchedSet) {
      summary.note += "nothing written";
    } else if (!read.output) {
      summary.note += "nothing written: give -o OUT.lwo or --in-place to keep the set";
    } else {
      summary.note.clear();
      transfer->outcome.keepSet = true;
      return true;
    }
    return false;
  }

  const modeler::Journal& journal = host.journal();
  summary.journal = &journal;
  HintContext hints{setting.record != nullptr ? setting.record->panel : PanelKind::none,
                    transfer != nullptr ? &transfer->layers : nullptr,
                    0,
                    setting.options.from.has_value(),
                    prepared.choices.sourceMaps,
                    usableMaps(host.object(), setting.record, names),
                    names};
  hints.selected = transfer != nullptr ? transfer->pairing.selected : selectedForegroundCount(host.object());
  bool stopped = false, outOfMemory = false;
  for (const auto& message : journal.messages) {
    if (message.channel != modeler::Channel::info) stopped = true;
    const std::string hint = hintFor(message.text, hints).value_or("");
    summary.hints.push_back(hint);
    // The module's word for a heap request refused: told as brackwen's own memory running out is.
    const bool memory = message.channel == modeler::Channel::error && message.text == message::outOfMemory;
    outOfMemory = outOfMemory || memory;
    if (setting.json || memory) continue;
    std::ostream& stream = message.channel == modeler::Channel::info ? setting.streams.out : setting.streams.err;
    stream << messageLine(message) << "\n";
    if (!hint.empty()) stream << "hint: " << hint << "\n";
  }
  prepared.mirrorTold = prepared.mirror && !stopped && ran.result == 0 && !host.misuse() &&
                        host.panels().lastPanel() != nullptr && host.panels().lastPanel()->openResult == 1;
  bool withSet = false;
  if (transfer != nullptr) {
    TransferOutcome& outcome = transfer->outcome;
    // The module pairs only on a confirmed choice; a message means it stopped before.
    outcome.pairingTold = !stopped && ran.result == 0 && !host.misuse();
    outcome.transferred =
        outcome.pairingTold && std::any_of(journal.edits.begin(), journal.edits.end(),
                                           [](const modeler::EditRecord& edit) { return edit.doneCode == 0; });
    withSet = outcome.keepSet = outcome.transferred && marksUnmatched(*transfer);
  }

  const modeler::PanelRecord* panel = host.panels().lastPanel();
  const bool cancelled = panel != nullptr && panel->opens > 0 && panel->openResult == 0;
  const bool confirmed = panel != nullptr && panel->opens > 0 && panel->openResult == 1;
  bool writing = false;
  if (host.misuse()) {
    verdict.fail(setting, "the module misused the host: " + host.misuse()->operation + ": " + host.misuse()->what,
                 exitModule, errorModuleMisuse);
    summary.note = "host misuse; nothing written";
  } else if (ran.result == 2) {
    verdict.fail(setting, "the command could not start: a host service or its mesh edit was missing", exitModule,
                 errorModuleFailed);
    summary.note = "could not start; nothing written";
  } else if (outOfMemory) {
    verdict.fail(setting, outOfMemoryText, exitFile, errorMemory);
    summary.note = "out of memory; nothing written";
  } else if (stopped) {
    verdict.status = exitStopped;
    summary.note = "the command stopped with a message; nothing written";
  } else if (cancelled) {
    verdict.status = exitStopped;
    summary.outcome = outcomeCancelled;
    summary.note = "cancelled; nothing written";
  } else if (confirmed && !anyValueWritten(journal) && !withSet &&
             !(setting.record != nullptr && setting.record->mayFindNothing)) {
    // Asked to copy (or rescale) maps, it wrote none of them: never a silent success.
    verdict.status = exitStopped;
    summary.outcome = outcomeNothingDone;
    const NothingCopied told = transfer != nullptr ? nothingCopied(*transfer)
                                                   : NothingCopied{"the command wrote no value of the chosen maps", ""};
    summary.note = "nothing done: " + told.why + (told.hint.empty() ? "" : " (" + told.hint + ")") + "; nothing written";
    if (!setting.json) {
      setting.complain("nothing done: " + told.why);
      if (!told.hint.empty()) setting.streams.err << "hint: " << told.hint << "\n";
    }
  } else if (!anyValueChanged(journal) && !withSet) {
    summary.outcome = outcomeUnchanged;
    summary.note = "nothing changed; nothing written";
  } else if (!setting.options.output && !setting.options.inPlace) {
    summary.note = "nothing written: give -o OUT.lwo or --in-place to keep the result";
  } else {
    writing = true;
  }
  if (setting.options.strict && verdict.status == exitSuccess) writing = holdToStrict(setting, transfer, verdict, writing);
  return writing;
}

// The object as the file keeps it: the source's layers gone, positions as
// they were, the unmatched set when it is to be kept.
void write(const RunSetting& setting, ReadObjects& read, modeler::Modeler& host, const Prepared& prepared,
           Verdict& verdict, const Gauges& gauges) {
  RunSummary& summary = verdict.summary;
  read.loaded.object = std::move(host.object());
  if (read.extent) cutBackTo(read.loaded.object, *read.extent);
  if (prepared.transfer) keepInFile(*prepared.transfer, read.loaded.object, prepared.transfer->outcome.keepSet);
  const std::string target = setting.options.output.value_or(setting.options.object);
  gauges.progress.phase("writing " + fileInPhase(setting.toStream ? standardOutputName : target));
  try {
    lwo::takeBytesBack(read.loaded);
    if (setting.toStream) {
      lwo::writeStandardOutput(lwo::writeObject(read.loaded), standardOutputName);
      summary.written = target;
      gauges.clock.lap(&RunPhases::write);
      return;
    }
    lwo::writeObjectFile(read.loaded, *read.output);
    summary.written = target;
    summary.splitNotice = read.output->splitNotice();
    if (!summary.splitNotice.empty()) {
      summary.splitNames = read.output->linkCount();
      gauges.progress.hold();
      setting.complain(summary.splitNotice);
    }
  } catch (const lwo::Error& failure) {
    gauges.progress.hold();
    verdict.fail(setting, failure.what(), exitFile, fileErrorCode(failure, true));
    summary.note = "nothing written";
  }
  gauges.clock.lap(&RunPhases::write);
}

// The report, as text or JSON; the exit status.
int report(const RunSetting& setting, const NameReading& names, const modeler::Modeler& host, Prepared& prepared,
           const ModuleRun& ran, Verdict& verdict, Progress& progress) {
  progress.finish();
  RunSummary& summary = verdict.summary;
  summary.status = verdict.status;
  TransferRun* transfer = prepared.transfer.get();
  if (transfer != nullptr) {
    transfer->outcome.setWritten = transfer->outcome.keepSet && summary.written.has_value();
    summary.extra["layers"] = layersJson(transfer->layers, names);
    addTransferJson(summary.extra, *transfer, transfer->outcome);
  }
  if (prepared.mirrorTold) summary.extra["mirror"] = mirrorPartnersJson(*prepared.mirror);
  std::ostream& out = setting.streams.out;
  if (setting.json) {
    out << reportText(summaryJson(summary));
    return verdict.status;
  }
  if (const std::string note = readingNote(names); !note.empty()) out << note << "\n";
  if (transfer != nullptr) {
    printLayers(out, transfer->layers, names);
    printTransferReport(out, *transfer, transfer->outcome);
  }
  if (prepared.mirrorTold) printMirrorPartners(out, *prepared.mirror);
  if (ran.ran) printChanges(out, host.journal(), names);
  if (transfer != nullptr) printTransferOutcome(out, *transfer, transfer->outcome);
  if (summary.written) out << "wrote " << (setting.toStream ? "the result to standard output" : *summary.written) << "\n";
  else if (!summary.note.empty()) out << summary.note << "\n";
  return verdict.status;
}

// The message and, in JSON, the reason; the exit status.
int reportFailure(const RunSetting& setting, const RunFailure& failure, Verdict& verdict, Progress& progress) {
  progress.hold();
  verdict.summary.error = failure.what;
  verdict.summary.errorCode = failure.code;
  setting.complain(failure.what);
  if (setting.json) {
    nlohmann::json report = failureReport(setting.options.command, failure.status, failure.what, failure.code);
    report["server"] = setting.server;
    putText(report, "object", setting.options.object);
    setting.streams.out << reportText(report);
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
  const RunSetting setting(server, options, streams, batch);
  Verdict verdict;
  verdict.summary.command = options.command;
  verdict.summary.server = server;
  verdict.summary.object = options.object;
  std::optional<ReadObjects> inputs;
  std::optional<modeler::Modeler> host;
  // After the host, so that the progress line's thread, which asks the host
  // how far the copy has come, ends before the host does.
  Progress progress(streams.progress);
  PhaseClock clock(phases);
  const Gauges gauges{progress, clock};
  int status = exitSuccess;
  try {
    inputs.emplace(read(setting, modulePath, progress));
    clock.lap(&RunPhases::read);
    verdict.summary.names = inputs->names;
    Scene set = scene(setting, *inputs, host, progress);
    Prepared prepared = prepare(setting, std::move(set), *host, inputs->names, progress);
    clock.lap(&RunPhases::setup);
    const ModuleRun ran = runModule(setting, inputs->module, *host, prepared, gauges);
    if (tell(setting, *inputs, *host, prepared, ran, verdict)) write(setting, *inputs, *host, prepared, verdict, gauges);
    status = report(setting, inputs->names, *host, prepared, ran, verdict, progress);
  } catch (const RunFailure& failure) {
    status = reportFailure(setting, failure, verdict, progress);
  }
  const RunSummary& summary = verdict.summary;
  if (batch.end != nullptr) *batch.end = {status, summary.outcome, summary.written, summary.error, summary.errorCode};
  return status;
}

}  // namespace cli
