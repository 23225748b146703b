/*
 * Reports what an object file holds, as text or as JSON. The command checks the streams, reads the
 * object, settles how its names are to be read and passes both on to one of two builders, which
 * share the counts per layer and the filters for layers and maps. The listing is gathered in
 * memory and reaches the output once it is complete. The failures caught on the way go through one
 * helper, which writes the message, fills the caller's record and returns the exit status.
 */
#include "cli/info/object_info.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include <set>
#include <sstream>

#include "cli/options/error_codes.h"
#include "cli/options/json_report.h"
#include "cli/options/map_words.h"
#include "cli/options/names.h"
#include "cli/options/number_lists.h"
#include "cli/options/exit_status.h"
#include "cli/options/streams.h"
#include "lwo/reader.h"
#include "cli/info/layer_contents.h"
#include "cli/system/progress.h"

namespace cli {
namespace {

struct LayerCounts {
  std::size_t points = 0;
  // An ordered map, so that the types come out in the same order each time, whatever the order of
  // the polygons.
  std::map<std::string, std::size_t> polygonsByType;
};

std::vector<LayerCounts> countByLayer(const mesh::Object& object) {
  // Indexed by position in Object::layers, as points and polygons refer to their layer, not by the
  // layer's own number.
  std::vector<LayerCounts> counts(object.layers.size());
  for (const auto& point : object.points) ++counts[point.layer].points;
  for (const auto& polygon : object.polygons) ++counts[polygon.layer].polygonsByType[mesh::typeText(polygon.type)];
  return counts;
}

// [[first, last], ...], both included.
nlohmann::json pointNumbersJson(const std::vector<PointRange>& ranges) {
  nlohmann::json runs = nlohmann::json::array();
  for (const PointRange& range : ranges) runs.push_back({range.first, range.last});
  return runs;
}

std::vector<float> valuesAt(const mesh::VertexMap& map, std::uint32_t point, std::optional<std::uint32_t> polygon) {
  // One float per dimension, so a map of dimension 0 gives an empty list. The callers here ask
  // just for places that layerContents found a value at.
  std::vector<float> values(std::size_t(map.dimension()));
  if (polygon) map.getOnPolygon(point, *polygon, values.data());
  else map.get(point, values.data());
  return values;
}

// The shortest text that reads back as the same float.
std::string valuesText(const std::vector<float>& values) {
  std::string text;
  for (float value : values) {
    // Ample for the shortest form of a float: sign, nine digits, point and exponent stay well
    // below 32 characters. to_chars writes no closing zero, so the text is cut at end.
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text += (text.empty() ? "" : " ") + std::string(digits, error == std::errc() ? end : digits);
  }
  return text;
}

// The maps that --map names, or all of them.
class ShownMaps {
 public:
  ShownMaps(const mesh::Object& object, const InfoDetail& detail, const NameReading& names) {
    // Without --map the set stays empty, which shows() takes to mean all maps.
    if (!detail.map) return;
    for (const MapRef& map : findMaps(object, parseMapPattern(*detail.map, "--map"), names))
      only_.insert(object.findMap(map.type, map.name));
  }
  bool shows(const mesh::VertexMap& map) const { return only_.empty() || only_.count(&map) > 0; }

 private:
  // Addresses of the object's own maps, so the object must outlive this filter and its maps must
  // not be moved meanwhile.
  std::set<const mesh::VertexMap*> only_;  // empty: every map
};

// {"point", "polygon" (when given), "value"} at list's end, built in place: a block refused on the way
// leaves no temporary tree to take apart, whose destructor would need blocks of its own.
void appendValue(nlohmann::json& list, const mesh::VertexMap& map, std::uint32_t point,
                 std::optional<std::uint32_t> polygon) {
  const std::vector<float> values = valuesAt(map, point, polygon);
  // A reference into the list, good until the list grows again; the entry is therefore finished
  // before the next call adds another.
  nlohmann::json& entry = list.emplace_back(nlohmann::json::object());
  entry["point"] = point;
  if (polygon) entry["polygon"] = *polygon;
  nlohmann::json& value = entry["value"] = nlohmann::json::array();
  for (float component : values) value.push_back(component);
}

nlohmann::json mapsOnLayerJson(const std::vector<MapOnLayer>& maps, bool withValues, const ShownMaps& shown,
                               const NameReading& names) {
  nlohmann::json list = nlohmann::json::array();
  const DismantledAtEnd listGoes(list);
  for (const MapOnLayer& on : maps) {
    if (!shown.shows(*on.map)) continue;
    nlohmann::json entry = {{"type", mesh::typeText(on.map->type())},
                            {"points", on.points},
                            {"polygonValues", on.polygonValues}};
    // The guards are declared right after the values they watch, so that they also act when an
    // allocation further down throws.
    const DismantledAtEnd entryGoes(entry);
    putName(entry, "name", on.map->name(), names);
    // When values are asked for, both arrays are present even if one is empty; otherwise both keys
    // are absent.
    if (withValues) {
      nlohmann::json values = nlohmann::json::array(), onPolygons = nlohmann::json::array();
      const DismantledAtEnd valuesGo(values), onPolygonsGo(onPolygons);
      for (std::uint32_t p : on.valuePoints) appendValue(values, *on.map, p, {});
      for (auto [p, q] : on.polygonValueKeys) appendValue(onPolygons, *on.map, p, q);
      entry["values"] = std::move(values);
      entry["valuesOnPolygons"] = std::move(onPolygons);
    }
    list.push_back(std::move(entry));
  }
  // Returning list directly could make it the result object itself, which its guard would then
  // take apart at the end of the function. Moving it into a second value keeps the result out of
  // the guard's reach.
  nlohmann::json told = std::move(list);  // list's guard takes apart what is left of it, nothing
  return told;
}

// Object::layers indexes of the layers asked for, in the object's order.
std::vector<std::size_t> shownLayers(const mesh::Object& object, const InfoDetail& detail, const NameReading& names) {
  std::vector<std::size_t> shown;
  if (detail.layers.empty()) {
    for (std::size_t i = 0; i < object.layers.size(); ++i) shown.push_back(i);
    return shown;
  }
  // Marking the layers and then walking the object puts them in the object's order and drops
  // repeats: indexes 2, 0, 2 give 0, 2.
  std::vector<bool> asked(object.layers.size(), false);
  for (std::uint32_t index : findLayers(object, detail.layers, names)) asked[index] = true;
  for (std::size_t i = 0; i < object.layers.size(); ++i)
    if (asked[i]) shown.push_back(i);
  return shown;
}

void printValues(std::ostream& out, const MapOnLayer& on) {
  const std::string indent = "          ";
  if (on.map->dimension() == 0) {  // a selection set: membership alone
    std::vector<PointRange> runs;
    for (std::uint32_t p : on.valuePoints) {
      if (!runs.empty() && runs.back().last + 1 == p) runs.back().last = p;
      else runs.push_back({p, p});
    }
    // The limit is the number of runs itself, so a listing of values is never cut short.
    if (!runs.empty()) out << indent << "points " << pointRangesText(runs, runs.size()) << "\n";
    return;
  }
  for (std::uint32_t p : on.valuePoints) out << indent << p << "  " << valuesText(valuesAt(*on.map, p, {})) << "\n";
  // The same point can appear in several lines here, once for each polygon on which it has a value
  // of its own.
  for (auto [p, q] : on.polygonValueKeys)
    out << indent << p << " on polygon " << q << "  " << valuesText(valuesAt(*on.map, p, q)) << "\n";
}

}  // namespace

nlohmann::json objectInfoJson(const mesh::Object& object, const InfoDetail& detail, const NameReading& names) {
  const ShownMaps shownMaps(object, detail, names);
  // Both cover all layers, shown or not, so that the index from shownLayers fits them directly.
  auto counts = countByLayer(object);
  auto contents = layerContents(object, detail.values);
  nlohmann::json layers = nlohmann::json::array();
  const DismantledAtEnd layersGo(layers);
  for (std::size_t i : shownLayers(object, detail, names)) {
    const auto& layer = object.layers[i];
    // Layer numbers and parents are stored from 0 and shown from 1: a layer stored as 2 with
    // parent 0 is told as 3 with parent 1.
    nlohmann::json entry = {{"number", layer.number + 1},
                           {"parent", layer.parent ? nlohmann::json(*layer.parent + 1) : nlohmann::json(nullptr)},
                           {"hidden", (layer.flags & 1) != 0},
                           {"pivot", {layer.pivot.x, layer.pivot.y, layer.pivot.z}},
                           {"points", counts[i].points},
                           {"polygons", counts[i].polygonsByType},
                           {"pointNumbers", pointNumbersJson(contents[i].pointNumbers)},
                           {"maps", nullptr}};
    const DismantledAtEnd entryGoes(entry);
    // Filled in once the guard stands, replacing the null put there above, so that the large part
    // of the entry is covered by it.
    entry["maps"] = mapsOnLayerJson(contents[i].maps, detail.values, shownMaps, names);
    putName(entry, "name", layer.name, names);
    layers.push_back(std::move(entry));
  }
  nlohmann::json maps = nlohmann::json::array();
  const DismantledAtEnd mapsGo(maps);
  // These totals are for the whole object: asking for certain layers does not narrow them, but
  // --map does.
  for (const auto& map : object.maps) {
    if (!shownMaps.shows(map)) continue;
    nlohmann::json entry = {{"type", mesh::typeText(map.type())},
                           {"dimension", map.dimension()},
                           {"points", map.pointValueCount()},
                           {"polygonValues", map.polygonValueCount()}};
    putName(entry, "name", map.name(), names);
    maps.push_back(std::move(entry));
  }
  nlohmann::json info = nlohmann::json::object();
  info["layers"] = std::move(layers);
  info["maps"] = std::move(maps);
  return info;
}

void printObjectInfo(std::ostream& out, const mesh::Object& object, const InfoDetail& detail,
                     const NameReading& names) {
  const ShownMaps shownMaps(object, detail, names);
  auto counts = countByLayer(object);
  auto contents = layerContents(object, detail.values);
  const std::vector<std::size_t> shown = shownLayers(object, detail, names);
  out << "layers:\n";
  for (std::size_t i : shown) {
    const auto& layer = object.layers[i];
    out << "  " << layer.number + 1 << "  " << quotedName(layer.name, names);
    if (layer.parent) out << "  parent " << *layer.parent + 1;
    if (layer.flags & 1) out << "  hidden";
    out << "  " << counts[i].points << " points";
    for (const auto& [type, n] : counts[i].polygonsByType) out << ", " << n << " " << type;
    out << "\n";
    // Cut after 20 runs, so that a scattered layer does not flood the listing: with 25 runs the
    // line ends in "and 5 more runs".
    if (!contents[i].pointNumbers.empty()) out << "      point numbers " << pointRangesText(contents[i].pointNumbers, 20) << "\n";
    // A map without a value on this layer has no line here; it still appears in the list of vertex
    // maps below.
    for (const MapOnLayer& on : contents[i].maps) {
      if (!shownMaps.shows(*on.map)) continue;
      out << "      " << mesh::typeText(on.map->type()) << " " << describedName(on.map->name(), names) << "  on "
          << on.points << " points";
      if (on.polygonValues > 0) out << ", " << on.polygonValues << " per-polygon values";
      out << "\n";
      if (detail.values) printValues(out, on);
    }
  }
  // "none" is said of the object, not of the filter.
  out << "vertex maps:" << (object.maps.empty() ? " none" : "") << "\n";
  for (const auto& map : object.maps) {
    if (!shownMaps.shows(map)) continue;
    out << "  " << mesh::typeText(map.type()) << " " << map.dimension() << "  " << describedName(map.name(), names)
        << "  "
        << map.pointValueCount() << " points";
    if (map.polygonValueCount() > 0) out << ", " << map.polygonValueCount() << " per-polygon values";
    out << "\n";
  }
}

int runInfoCommand(const std::string& path, bool json, const InfoDetail& detail, std::FILE* progress,
                   std::ostream& out, std::ostream& err, ObjectEnd* ended) {
  // Returns the status it was given, so that a caller can report and leave in one statement. With
  // JSON, standard output gets a failure document as well, so that a program reading it finds a
  // report in either case. The caller's record is filled on failure alone and may be null.
  auto fail = [&](const std::string& what, int status, const char* code) {
    err << "brackwen: " << what << "\n";
    if (ended != nullptr) *ended = {status, nullptr, std::nullopt, what, code};
    if (json) {
      nlohmann::json report = failureReport("info", status, what, code);
      putText(report, "object", path);
      out << reportText(report);
    }
    return status;
  };
  try {
    // Checked before anything is read, so that a refused call does not sit waiting for input.
    checkStreamsAreNoTerminal(isStream(path), false);
  } catch (const UsageError& failure) {
    return fail(failure.what(), exitUsage, failure.code());
  }
  lwo::LoadedObject loaded;
  try {
    Progress reading(progress);
    reading.phase("reading " + fileInPhase(shownObject(path)));
    // Holds a reference to reading, so it must not be used once this block ends; it is passed to
    // the read call within the block.
    auto telling = [&reading](std::uint64_t parsed, std::uint64_t size) { reading.tell(parsed, size); };
    loaded = isStream(path) ? lwo::readObjectFromStandardInput(standardInputName, {}, telling)
                            : lwo::readObject(path, {}, telling);
    reading.finish();
  } catch (const lwo::Error& failure) {
    return fail(failure.what(), exitFile, fileErrorCode(failure, false));
  }
  const std::vector<std::string>& surfaces = loaded.file.surfaces;
  const char* format = lwo::formatName(loaded.file.format);
  std::ostringstream told;  // whole, so that a usage error found on the way leaves no half a listing
  try {
    // These are views, so the object and the surface names must stay alive and unchanged while
    // they are used; both belong to loaded, which lasts to the end of the function.
    std::vector<std::string_view> allNames;
    addNamesOf(loaded.object, surfaces, allNames);
    // The names of the object and its surfaces are judged together, so that one reading serves the
    // whole listing.
    const NameReading names = nameReading(parseNamesAsked(detail.names), allNames);
    if (json) {
      nlohmann::json report = reportHeader("info", exitSuccess), info = objectInfoJson(loaded.object, detail, names);
      // Both trees are guarded from here on, as the steps below can still throw while they are
      // partly filled.
      const DismantledAtEnd reportGoes(report), infoGoes(info);
      putText(report, "object", path);
      report["format"] = format;
      // Lifts "layers" and "maps" to the top level of the report. The values are moved, not
      // copied, which leaves nulls in info.
      for (auto& [key, value] : info.items()) report[key] = std::move(value);
      nlohmann::json named = nlohmann::json::array();
      for (const std::string& name : surfaces) {
        nlohmann::json surface = nlohmann::json::object();
        putName(surface, "name", name, names);
        named.push_back(std::move(surface));
      }
      report["surfaces"] = std::move(named);
      report["names"] = encodingWord(names);
      told << reportText(report);
    } else {
      told << "format: " << format << "\n";
      printObjectInfo(told, loaded.object, detail, names);
      // A listing narrowed to certain maps leaves the surfaces out as text; the JSON report has
      // them in either case.
      if (!detail.map) {
        told << "surfaces:" << (surfaces.empty() ? " none" : "") << "\n";
        for (const std::string& name : surfaces) told << "  " << quotedName(name, names) << "\n";
      }
      if (const std::string note = readingNote(names); !note.empty()) told << note << "\n";
    }
  } catch (const UsageError& failure) {
    return fail(failure.what(), exitUsage, failure.code());
  } catch (const LayerNumberClash& failure) {
    // The fault lies in the object and not in the call, so this ends with the status for files.
    // The object's name is put in front here.
    return fail(shownObject(path) + ": " + failure.what(), exitFile, errorLayerClash);
  }
  out << told.str();
  return exitSuccess;
}

}  // namespace cli
