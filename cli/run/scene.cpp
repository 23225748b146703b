/*
 * Prepares an object for a command by giving its layers their roles, selecting points and naming
 * the current maps, and can append a second object as background layers. Roles come before the
 * selection, because only foreground points can be selected. An append returns the target's extent
 * from before it, and cutBackTo takes such an extent to shorten the tables again. The rest checks
 * the layer options and reports the layers used, from the roles or from the source's own list.
 */
#include "cli/run/scene.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "cli/options/exit_status.h"
#include "cli/options/json_report.h"
#include "cli/options/map_words.h"
#include "cli/options/names.h"
#include "modeler/listing.h"

namespace cli {
namespace {

using mesh::LayerRole;
using mesh::Object;
using mesh::typeCode;
using mesh::VertexMap;

// The point numbers of the foreground layers, as runs: "points 12-23", "no points".
std::string foregroundPointsText(const Object& object) {
  // With ten runs the first eight are written out and the text ends in "and 2 more runs", which
  // keeps an error message short on a scattered object.
  std::string text;
  std::size_t runs = 0;
  constexpr std::size_t runsTold = 8;
  // The loop header does not advance p: the body steps over one background point or jumps past a
  // whole run.
  for (std::uint32_t p = 0; p < object.points.size();) {
    if (object.layers[object.points[p].layer].role != LayerRole::foreground) {
      ++p;
      continue;
    }
    std::uint32_t last = p;
    while (last + 1 < object.points.size() && object.layers[object.points[last + 1].layer].role == LayerRole::foreground)
      ++last;
    if (runs++ < runsTold) text += (text.empty() ? "" : ", ") + std::to_string(p) + (last > p ? "-" + std::to_string(last) : "");
    p = last + 1;
  }
  if (runs > runsTold) text += " and " + std::to_string(runs - runsTold) + " more runs";
  return text.empty() ? "no points" : "points " + text;
}

}  // namespace

// The set name and the point numbers are checked before any flag is written, so a UsageError
// leaves the object's selection as it was. After that every point's flag is set anew, and nothing
// of an earlier selection remains.
void applySelection(Object& object, const Selection& selection, const NameReading& names) {
  auto inForeground = [&](std::uint32_t point) {
    return object.layers[object.points[point].layer].role == LayerRole::foreground;
  };
  const VertexMap* set = nullptr;
  if (selection.kind == Selection::Kind::set) {
    const std::string name = currentMapName(object, selection.setName, "--select", {typeCode("PICK")}, names);
    set = object.findMap(typeCode("PICK"), name);
    // findMaps is called for its exception alone. The loop further down reads set without a null
    // check and relies on this.
    if (set == nullptr) findMaps(object, {"selection", {typeCode("PICK")}, false, nameArgument(name)}, names);  // throws
  }
  std::vector<bool> listed;
  if (selection.kind == Selection::Kind::points) {
    listed.assign(object.points.size(), false);
    auto mark = [&](std::uint32_t first, std::uint32_t last) {
      // The counter is 64 bits wide because a range may end at 4294967295, where a 32-bit one
      // would wrap to 0 and never pass last. The bound is tested before inForeground, which
      // indexes the point table.
      for (std::uint64_t p = first; p <= last; ++p) {
        if (p >= object.points.size() || !inForeground(std::uint32_t(p)))
          throw UsageError(errorPointUnknown, "point " + std::to_string(p) + " is not a point of the foreground layers; they hold " +
                           foregroundPointsText(object));
        listed[p] = true;
      }
    };
    for (std::uint32_t point : selection.points) mark(point, point);
    for (const PointRange& range : selection.ranges) mark(range.first, range.last);
  }
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    bool chosen = false;
    switch (selection.kind) {
      case Selection::Kind::all: chosen = true; break;
      case Selection::Kind::none: chosen = false; break;
      case Selection::Kind::set: chosen = set->has(p); break;
      case Selection::Kind::points: chosen = listed[p]; break;
    }
    // Even "all" reaches only foreground points; those of background layers and of layers without
    // a role are deselected.
    object.points[p].selected = chosen && inForeground(p);
  }
}

// applyScene calls this ahead of everything else, since picking a default foreground layer needs a
// layer to pick.
void checkHasLayers(const Object& object) {
  if (object.layers.empty()) throw UsageError("the object has no layers");
}

void applyScene(Object& object, modeler::HostSettings& settings, const SceneChoice& choice) {
  checkHasLayers(object);
  // Roles left from the file or an earlier scene are cleared, so that only the layers chosen below
  // take part.
  for (auto& layer : object.layers) layer.role = LayerRole::none;
  std::vector<std::uint32_t> foreground;
  if (choice.foreground.empty()) {
    foreground = {defaultLayer(object, choice.names)};
  } else {
    foreground = findLayers(object, choice.foreground, choice.names);
  }
  // Background roles go in first so that the next loop can notice a layer named on both sides. A
  // layer named twice in the foreground is no conflict, as it then already has the foreground
  // role.
  for (std::uint32_t index : findLayers(object, choice.background, choice.names))
    object.layers[index].role = LayerRole::background;
  for (std::uint32_t index : foreground) {
    if (object.layers[index].role == LayerRole::background)
      throw UsageError(errorConflict, "layer " + std::to_string(object.layers[index].number + 1) +
                       " cannot be in the foreground and the background at once");
    object.layers[index].role = LayerRole::foreground;
  }
  // Must follow the roles, which decide what points can be selected.
  applySelection(object, choice.selection, choice.names);

  // Without a name the setting for that kind keeps its present value.
  auto current = [&](int kind, mesh::TypeCode type, const std::optional<std::string>& name) {
    if (name) settings.currentMaps[kind] = modeler::CurrentMap{type, *name};
  };
  current(0, typeCode("WGHT"), choice.weightMap);
  current(1, typeCode("TXUV"), choice.uvMap);
  // SPOT is taken only when the name exists as an absolute morph and not as a relative one. A name
  // found as both, or as neither, gives MORF.
  bool absolute = choice.morphMap && !object.findMap(typeCode("MORF"), *choice.morphMap) &&
                  object.findMap(typeCode("SPOT"), *choice.morphMap);
  current(2, absolute ? typeCode("SPOT") : typeCode("MORF"), choice.morphMap);
}

namespace {

// The source's tables appended; a source that is not const has each let go
// once it is taken, so that the object is held once and a half at most, not
// twice. A const one (a batch's, which every run appends) stays as it is.
template <typename Source>
TargetExtent appendTables(Object& target, Source& source, SampledLayerRoom room) {
  // Source is deduced as const Object for the const overload and as plain Object for the other, so
  // one body serves both and the lines that empty the source are compiled only where it may
  // change.
  constexpr bool letGo = !std::is_const_v<Source>;
  // Taken before anything is added; it is what cutBackTo later needs.
  const TargetExtent extent = target.extent();
  // The source's indexes count from zero in its own tables, so each is shifted by what the target
  // already holds: with 100 target points, source corner 2 becomes 102. All three bases must be
  // read before the tables grow.
  const auto layerBase = std::uint32_t(target.layers.size());
  const auto pointBase = std::uint32_t(target.points.size());
  const auto polygonBase = std::uint32_t(target.polygons.size());
  // The source's layers are numbered on from the target's highest: target numbers 0 and 3 give 4,
  // 5 and so on, so that no appended layer shares a number with a target layer.
  std::int32_t nextNumber = 0;
  for (const auto& layer : target.layers) nextNumber = std::max(nextNumber, layer.number + 1);
  for (auto layer : source.layers) {
    layer.number = nextNumber++;
    // A parent refers to the source's own layers and would mean a different layer here.
    layer.parent.reset();
    layer.role = LayerRole::background;
    target.layers.push_back(std::move(layer));
  }
  // A sampled layer is at most the target again; its room reserved now spares moving the whole table then.
  const std::size_t copies = room == SampledLayerRoom::reserve ? 2 : 1;
  // With 100 target points and 40 source points this reserves 240, or 140 without room for a
  // sampled layer.
  target.points.reserve(target.points.size() * copies + source.points.size());
  for (auto point : source.points) {
    point.layer += layerBase;
    point.selected = false;
    target.points.push_back(point);
  }
  // Swapping with an empty vector gives the memory back, which clear() would not have to do.
  if constexpr (letGo) std::vector<mesh::Point>().swap(source.points);
  target.polygons.reserve(target.polygons.size() * copies + source.polygons.size(),
                          target.polygons.cornerCount() * copies + source.polygons.cornerCount());
  std::vector<std::uint32_t> corners;
  for (const mesh::PolygonTable::View polygon : source.polygons) {
    corners.assign(polygon.corners.begin(), polygon.corners.end());
    for (auto& corner : corners) corner += pointBase;
    target.polygons.add(polygon.type, polygon.flags, polygon.layer + layerBase, corners);
  }
  if constexpr (letGo) source.polygons = {};
  for (auto& map : source.maps) {
    // A map of the same type and name is shared: the source's values join the target's map behind
    // its own, under shifted point and polygon numbers. Otherwise a new map is added.
    VertexMap* into = target.findMap(map.type(), map.name());
    if (into == nullptr) into = &target.addMap(map.type(), map.name(), map.dimension());
    // Another dimension is not the same map, whatever its name.
    if (into->dimension() == map.dimension()) into->appendShifted(map, pointBase, polygonBase);
    // Drops the values but keeps type, name and dimension, so the source still lists its maps.
    if constexpr (letGo) map = VertexMap(map.type(), map.name(), map.dimension());
  }
  return extent;
}

}  // namespace

// The named parameter is an lvalue, so the template sees a non-const Object and empties it.
// Afterwards the source keeps its layers and map headings but has no points, polygons or map
// values.
TargetExtent appendAsBackground(Object& target, Object&& source, SampledLayerRoom room) {
  return appendTables(target, source, room);
}
TargetExtent appendAsBackground(Object& target, const Object& source, SampledLayerRoom room) {
  return appendTables(target, source, room);
}

void cutBackTo(Object& object, const TargetExtent& extent) { object.cutBackTo(extent); }

std::size_t selectedForegroundCount(const Object& object) {
  std::size_t count = 0;
  // The condition is a bool and adds 0 or 1. Appended source points never count, being deselected
  // and in background layers.
  for (const mesh::Point& point : object.points)
    count += point.selected && object.layers[point.layer].role == LayerRole::foreground;
  return count;
}

void checkLayerOptions(const RunOptions& options) {
  if (options.from && !options.bg.empty())
    throw UsageError(errorConflict, "--bg names background layers of " + options.object + ", but with --from the background is " +
                     *options.from + ": pick its layers with --from-layers N,M (its own numbers; default all)");
  if (options.fromLayers && !options.from)
    throw UsageError(errorConflict, "--from-layers picks layers of the object given with --from; without --from, name the "
                     "background layers with --bg N,M");
}

// Empty numbers stand for every layer, in the table's order and without a lookup.
std::vector<NamedLayer> sourceLayers(const mesh::Object& source, const std::string& numbers,
                                     const std::string& file, const NameReading& names) {
  std::vector<NamedLayer> layers;
  if (numbers.empty()) {
    for (std::size_t i = 0; i < source.layers.size(); ++i)
      layers.push_back({i, source.layers[i].number + 1, source.layers[i].name});
    return layers;
  }
  std::vector<std::uint32_t> indexes;
  try {
    indexes = findLayers(source, parseLayerNumbers(numbers), names);
  } catch (const UsageError& failure) {
    // The inner failure's code is passed on, so a script sees the same code while the text gains
    // the option and the file.
    throw UsageError(failure.code(), "--from-layers: " + file + ": " + failure.what());
  }
  // The order typed does not matter and a layer named twice counts once; unique drops only
  // neighbours, hence the sort before it.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (std::uint32_t i : indexes) layers.push_back({i, source.layers[i].number + 1, source.layers[i].name});
  return layers;
}

// Reads the roles as they are now, so it must run after applyScene. With a source, background
// layers in object are passed over and the list given takes their place.
LayerUse layersInUse(const mesh::Object& object, bool defaultForeground, const std::optional<std::string>& source,
                     const std::vector<NamedLayer>& sourceBackground) {
  LayerUse use;
  use.defaultForeground = defaultForeground;
  use.source = source;
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const mesh::Layer& layer = object.layers[i];
    if (layer.role == mesh::LayerRole::foreground) use.foreground.push_back({i, layer.number + 1, layer.name});
    if (layer.role == mesh::LayerRole::background && !source)
      use.background.push_back({i, layer.number + 1, layer.name});
  }
  if (source) use.background = sourceBackground;
  return use;
}

std::string layerListText(const std::vector<NamedLayer>& layers, const NameReading& names,
                          const std::optional<std::string>& object) {
  if (layers.empty()) return "no layer";
  std::string text = layers.size() == 1 ? "layer " : "layers ";
  for (std::size_t i = 0; i < layers.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::to_string(layers[i].number) + " " + quotedName(layers[i].name, names);
  if (object) text += " of " + *object;
  return text;
}

// Only the background can carry " of " and a file, as the foreground lies in the target in every
// case.
void printLayers(std::ostream& out, const LayerUse& use, const NameReading& names) {
  out << "foreground: " << layerListText(use.foreground, names)
      << (use.defaultForeground ? " (the first layer, as no --fg was given)" : "") << "\n";
  out << "background: " << layerListText(use.background, names, use.source) << "\n";
}

nlohmann::json layersJson(const LayerUse& use, const NameReading& names) {
  auto list = [&names](const std::vector<NamedLayer>& layers) {
    nlohmann::json json = nlohmann::json::array();
    for (const NamedLayer& layer : layers) {
      nlohmann::json entry = {{"number", layer.number}};
      putName(entry, "name", layer.name, names);
      json.push_back(std::move(entry));
    }
    return json;
  };
  nlohmann::json json = {{"foreground", list(use.foreground)},
                         {"defaultForeground", use.defaultForeground},
                         {"background", list(use.background)},
                         {"backgroundObject", nullptr}};
  // A null here tells a script that the background layers are the target's own.
  if (use.source) putText(json, "backgroundObject", *use.source);
  return json;
}

}  // namespace cli
