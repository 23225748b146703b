// A whole command run on a small object from untrusted bytes, as the command
// line runs it: the object read, layers, selection, current maps, host and
// panel answers chosen by ChoiceStream, one of the commands of Brackwen.p's records
// (cli/options/commands.h) run on the built module in the emulated Modeler, the result written and
// read back. A misuse of the host or its panels, a result the file cannot
// hold or that reads back otherwise, a crash, a sanitizer report or a leak is
// a failure, and so is a placeholder UV of --add-missing-uvs left after the
// run; the reader refusing the input, the Modeler refusing the object,
// a choice the scene or panel cannot take, and the command's own messages are
// not.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options/commands.h"
#include "cli/run/scene.h"
#include "cli/system/module_file.h"
#include "cli/transfer/forecast.h"
#include "cli/transfer/missing_uvs.h"
#include "cli/transfer/pairing.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
#include "modeler/modeler.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"
#include "tests/fuzz/choice_stream.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/object_comparison.h"
#include "tests/fuzz/write_expectations.h"

namespace {

using fuzzing::ChoiceStream;
using fuzzing::fail;
using mesh::typeCode;

// Commands on larger objects are the benchmarks' business; here they must stay quick.
constexpr std::size_t maxPoints = 4096, maxPolygons = 4096, maxCorners = 16384;

// The commands of the records that run a server of the module fuzzed, by server name: the order the
// seeds' choices were drawn in.
const std::vector<const cli::CommandRecord*>& fuzzedCommands() {
  static const std::vector<const cli::CommandRecord*> commands = [] {
    std::vector<const cli::CommandRecord*> ofModule;
    for (const cli::CommandRecord& record : cli::moduleCommands())
      if (record.moduleFile == cli::moduleFileName) ofModule.push_back(&record);
    std::sort(ofModule.begin(), ofModule.end(), [](auto* a, auto* b) { return a->server < b->server; });
    return ofModule;
  }();
  return commands;
}

const modeler::LoadedModule& module() {
  static const modeler::LoadedModule loaded = modeler::LoadedModule::open(BRACKWEN_MODULE_FILE);
  return loaded;
}

// None, a name the object lacks, or the name of one of its maps of those types.
std::optional<std::string> mapNameOf(const mesh::Object& object, std::initializer_list<mesh::TypeCode> types,
                                     ChoiceStream& choices) {
  std::vector<std::string> names;
  for (const mesh::VertexMap& map : object.maps)
    if (std::find(types.begin(), types.end(), map.type()) != types.end()) names.push_back(map.name());
  switch (choices.below(4)) {
    case 0: return std::nullopt;
    case 1: return std::string("Fuzz New");
    default: return names.empty() ? std::nullopt : std::optional(choices.pick(names));
  }
}

// Each layer number in the foreground, the background or neither; the
// selection among the foreground's points; the current maps.
cli::SceneChoice chooseScene(const mesh::Object& object, ChoiceStream& choices) {
  cli::SceneChoice scene;
  std::vector<int> numbers;
  for (const mesh::Layer& layer : object.layers)
    if (std::find(numbers.begin(), numbers.end(), layer.number + 1) == numbers.end())
      numbers.push_back(layer.number + 1);
  for (int number : numbers) {
    switch (choices.below(3)) {
      case 0: scene.foreground.push_back(number); break;
      case 1: scene.background.push_back(number); break;
      default: break;
    }
  }
  switch (choices.below(5)) {
    case 0: scene.selection.kind = cli::Selection::Kind::all; break;
    case 1: scene.selection.kind = cli::Selection::Kind::none; break;
    case 2: {
      std::vector<std::string> sets;
      for (const mesh::VertexMap& map : object.maps)
        if (map.type() == typeCode("PICK")) sets.push_back(map.name());
      if (sets.empty()) break;
      scene.selection.kind = cli::Selection::Kind::set;
      scene.selection.setName = choices.pick(sets);
      break;
    }
    default: {
      // Without foreground layers the scene takes the lowest-numbered layer, as applyScene does.
      std::vector<int> foreground = scene.foreground;
      if (foreground.empty() && !numbers.empty())
        foreground.push_back(*std::min_element(numbers.begin(), numbers.end()));
      scene.selection.kind = cli::Selection::Kind::points;
      for (std::uint32_t index : cli::findLayers(object, foreground, cli::NameReading{}))
        for (std::uint32_t p = 0; p < object.points.size(); ++p)
          if (object.points[p].layer == index && choices.oneIn(2)) scene.selection.points.push_back(p);
      break;
    }
  }
  scene.weightMap = mapNameOf(object, {typeCode("WGHT")}, choices);
  scene.uvMap = mapNameOf(object, {typeCode("TXUV")}, choices);
  scene.morphMap = mapNameOf(object, {typeCode("MORF"), typeCode("SPOT")}, choices);
  return scene;
}

// Hosts on either side of the builds and versions where the module changes its ways.
void chooseHost(modeler::HostSettings& settings, ChoiceStream& choices) {
  static const std::vector<int> builds = {2600, 997, 998, 1539, 1540, 2722, 2723, 0, 4095};
  static const std::vector<int> majors = {11, 9, 10, 15, 0};
  if (choices.oneIn(2)) settings.version = {choices.pick(builds), choices.pick(majors)};
  static const std::vector<std::string> services = {"Info Messages 2", "LWM: State Query 3", "Scene Objects 4",
                                                    "Product Info", "LWPanelServices"};
  if (choices.oneIn(16)) settings.withheldServices.insert(choices.pick(services));
  if (choices.oneIn(16)) settings.refusedEdits.insert(1 + int(choices.below(3)));
  if (choices.oneIn(16)) settings.selectedPointCount = std::int32_t(choices.below(8)) - 1;
  if (choices.oneIn(16)) settings.allPointCount = std::int32_t(choices.below(8)) - 1;
  if (choices.oneIn(16))
    settings.unnamedMaps.insert({choices.pick(std::vector<mesh::TypeCode>{typeCode("WGHT"), typeCode("TXUV"),
                                                                             typeCode("MORF"), typeCode("PICK")}),
                                 int(choices.below(3))});
}

// The user at a panel: a choice of maps as the command line makes it, or a
// few raw clicks and keys.
modeler::PanelDriver choosePanelUser(const mesh::Object& object, ChoiceStream& choices) {
  if (choices.oneIn(2)) {
    modeler::PanelChoice choice;
    const std::uint32_t requests = choices.below(4);
    for (std::uint32_t i = 0; i < requests; ++i) {
      modeler::MapRequest request;
      switch (choices.below(4)) {
        case 0: request.everyMap = true; break;
        case 1:
          request.kind = modeler::MapKind(choices.below(3));
          request.everyMap = true;
          break;
        default:
          request.kind = modeler::MapKind(choices.below(3));
          if (!object.maps.empty()) request.name = object.maps[choices.below(std::uint32_t(object.maps.size()))].name();
          break;
      }
      choice.requests.push_back(request);
    }
    choice.cancel = choices.oneIn(4);
    return modeler::choiceDriver(choice);
  }
  static const std::vector<std::uint16_t> keys = {modeler::enterKey, modeler::escapeKey, ' ', 'a', 9, 0x1001, 0x1002};
  std::vector<modeler::UserAction> script;
  const std::uint32_t actions = 1 + choices.below(8);
  for (std::uint32_t i = 0; i < actions; ++i) {
    const int number = int(choices.below(6));
    switch (choices.below(7)) {
      case 0: script.push_back(modeler::UserAction::click(number)); break;
      case 1: script.push_back(modeler::UserAction::shiftClick(number)); break;
      case 2: script.push_back(modeler::UserAction::button(number)); break;
      case 3: script.push_back(modeler::UserAction::tab(number)); break;
      case 4: script.push_back(modeler::UserAction::key(choices.pick(keys))); break;
      case 5: script.push_back(modeler::UserAction::confirm()); break;
      default: script.push_back(modeler::UserAction::cancel()); break;
    }
  }
  return modeler::scriptDriver(std::move(script));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  module();  // loaded before the first input, so that its coverage counts from the start
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::vector<std::uint8_t> bytes(input.begin(), input.end());
  lwo::LoadedObject loaded;
  try {
    loaded = lwo::readObjectBytes(bytes, "input");
  } catch (const lwo::FormatError&) {
    return 0;
  }
  if (loaded.object.points.size() > maxPoints || loaded.object.polygons.size() > maxPolygons ||
      loaded.object.polygons.cornerCount() > maxCorners)
    return 0;
  ChoiceStream choices(fuzzing::bytesAfterForm(input, loaded.file.formEnd), input);

  const cli::CommandRecord& command = *fuzzedCommands()[choices.below(std::uint32_t(fuzzedCommands().size()))];
  const std::string server(command.server);
  const bool transferring = command.panel == cli::PanelKind::transfer;
  cli::SceneChoice scene;
  try {
    scene = chooseScene(loaded.object, choices);
  } catch (const cli::LayerNumberClash&) {
    return 0;  // refused, as the command line does
  }
  // The transfer from a second object: this one again, appended as background layers.
  std::optional<cli::TargetExtent> extent;
  if (transferring && choices.oneIn(4)) {
    extent = cli::appendAsBackground(loaded.object, lwo::readObjectBytes(bytes, "source").object);
    for (std::size_t i = extent->layers; i < loaded.object.layers.size(); ++i)
      scene.background.push_back(loaded.object.layers[i].number + 1);
  }

  modeler::Modeler host(std::move(loaded.object));
  try {
    cli::applyScene(host.object(), host.settings(), scene);
  } catch (const cli::UsageError&) {
    return 0;
  } catch (const cli::LayerNumberClash&) {
    return 0;
  }
  chooseHost(host.settings(), choices);
  const std::uint32_t panelUsers = choices.below(3);
  for (std::uint32_t i = 0; i < panelUsers; ++i) host.panels().enqueue(choosePanelUser(host.object(), choices));
  if (transferring) cli::pairSelectedPoints(host.object(), std::nullopt);

  static const std::vector<std::string> arguments = {"", "SQRT", "sqrt", "SQRT ", "x"};
  const std::string argument = choices.pick(arguments);
  // The command line's near partners, placed for the run and put back after it.
  cli::Pairing pairing;
  if (transferring) {
    static const double tolerances[] = {0, 1e-6, 1e-3, 1, std::numeric_limits<double>::infinity()};
    pairing = cli::pairSelectedPoints(host.object(), tolerances[choices.below(5)]);
    cli::forecastMaps(host.object(), pairing, false);
    cli::placeOnNearPartners(host.object(), pairing);
  }
  // Drawn last, so that the inputs kept from before this choice still run as they did.
  const cli::UvPlaceholders placeholders = transferring && choices.oneIn(2)
                                               ? cli::addUvPlaceholders(host.object(), pairing)
                                               : cli::UvPlaceholders{};
  try {
    host.run(module(), server, argument.c_str());
  } catch (const std::invalid_argument&) {
    return 0;  // the Modeler refuses the object, as the command line does
  }
  cli::takeBackUvPlaceholders(host.object(), placeholders);
  for (const cli::MapPlaceholders& placed : placeholders) {
    const mesh::VertexMap* map = host.object().findMap(typeCode("TXUV"), placed.name);
    if (map == nullptr) continue;
    auto isPlaceholder = [&](const float* value) {
      return std::memcmp(value, placed.value.data(), sizeof placed.value) == 0;
    };
    map->forEachPointValue([&](std::uint32_t point, const float* value) {
      if (isPlaceholder(value)) fail("a placeholder UV outlived the run on point " + std::to_string(point));
    });
    map->forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float* value) {
      if (isPlaceholder(value))
        fail("a placeholder UV outlived the run on point " + std::to_string(point) + " of polygon " +
             std::to_string(polygon));
    });
  }
  if (host.misuse()) fail(server + " misused the host: " + host.misuse()->operation + ": " + host.misuse()->what);
  if (host.panels().misuse())
    fail(server + " misused the panels: " + host.panels().misuse()->operation + ": " + host.panels().misuse()->what);

  loaded.object = std::move(host.object());
  cli::putBack(loaded.object, pairing);
  if (extent) cli::cutBackTo(loaded.object, *extent);
  if (auto unwritable = fuzzing::whyUnwritable(loaded))
    fail(server + " left what its file cannot hold: " + *unwritable);
  std::vector<std::uint8_t> written;
  try {
    written = lwo::writeObject(loaded);
  } catch (const lwo::Error& refusal) {
    fail(server + ": the result could not be written: " + refusal.what());
  }
  lwo::LoadedObject readBack;
  try {
    readBack = lwo::readObjectBytes(written, "written");
  } catch (const lwo::FormatError& error) {
    fail(server + ": the written result does not read: " + error.what());
  }
  if (auto difference = fuzzing::firstDifference(loaded.object, readBack.object))
    fail(server + ": the written result reads back otherwise: " + *difference);
  if (auto broken = fuzzing::brokenKeep(loaded, readBack.file))
    fail(server + ": the written result did not keep the file: " + *broken);
  return 0;
}
