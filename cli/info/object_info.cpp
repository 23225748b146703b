#include "cli/info/object_info.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "cli/options/json_report.h"
#include "cli/options/names.h"
#include "cli/options/number_lists.h"
#include "cli/options/exit_status.h"
#include "lwo/reader.h"
#include "cli/info/layer_contents.h"
#include "cli/system/progress.h"

namespace cli {
namespace {

struct LayerCounts {
  std::size_t points = 0;
  std::map<std::string, std::size_t> polygonsByType;
};

std::vector<LayerCounts> countByLayer(const mesh::Object& object) {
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
  std::vector<float> values(std::size_t(map.dimension()));
  if (polygon) map.getOnPolygon(point, *polygon, values.data());
  else map.get(point, values.data());
  return values;
}

// The shortest text that reads back as the same float.
std::string valuesText(const std::vector<float>& values) {
  std::string text;
  for (float value : values) {
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text += (text.empty() ? "" : " ") + std::string(digits, error == std::errc() ? end : digits);
  }
  return text;
}

nlohmann::json mapsOnLayerJson(const std::vector<MapOnLayer>& maps, bool withValues) {
  nlohmann::json list = nlohmann::json::array();
  for (const MapOnLayer& on : maps) {
    nlohmann::json entry = {{"type", mesh::typeText(on.map->type())},
                            {"points", on.points},
                            {"polygonValues", on.polygonValues}};
    putName(entry, "name", on.map->name());
    if (withValues) {
      nlohmann::json values = nlohmann::json::array(), onPolygons = nlohmann::json::array();
      for (std::uint32_t p : on.valuePoints) values.push_back({{"point", p}, {"value", valuesAt(*on.map, p, {})}});
      for (auto [p, q] : on.polygonValueKeys)
        onPolygons.push_back({{"point", p}, {"polygon", q}, {"value", valuesAt(*on.map, p, q)}});
      entry["values"] = values;
      entry["valuesOnPolygons"] = onPolygons;
    }
    list.push_back(entry);
  }
  return list;
}

// Object::layers indexes of the layers asked for, in the object's order.
std::vector<std::size_t> shownLayers(const mesh::Object& object, const InfoDetail& detail) {
  std::vector<std::size_t> shown;
  if (detail.layers.empty()) {
    for (std::size_t i = 0; i < object.layers.size(); ++i) shown.push_back(i);
    return shown;
  }
  std::vector<bool> asked(object.layers.size(), false);
  for (std::uint32_t index : findLayers(object, detail.layers)) asked[index] = true;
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
    if (!runs.empty()) out << indent << "points " << pointRangesText(runs, runs.size()) << "\n";
    return;
  }
  for (std::uint32_t p : on.valuePoints) out << indent << p << "  " << valuesText(valuesAt(*on.map, p, {})) << "\n";
  for (auto [p, q] : on.polygonValueKeys)
    out << indent << p << " on polygon " << q << "  " << valuesText(valuesAt(*on.map, p, q)) << "\n";
}

}  // namespace

nlohmann::json objectInfoJson(const mesh::Object& object, const InfoDetail& detail) {
  auto counts = countByLayer(object);
  auto contents = layerContents(object, detail.values);
  nlohmann::json layers = nlohmann::json::array();
  for (std::size_t i : shownLayers(object, detail)) {
    const auto& layer = object.layers[i];
    nlohmann::json entry = {{"number", layer.number + 1},
                           {"parent", layer.parent ? nlohmann::json(*layer.parent + 1) : nlohmann::json(nullptr)},
                           {"hidden", (layer.flags & 1) != 0},
                           {"pivot", {layer.pivot.x, layer.pivot.y, layer.pivot.z}},
                           {"points", counts[i].points},
                           {"polygons", counts[i].polygonsByType},
                           {"pointNumbers", pointNumbersJson(contents[i].pointNumbers)},
                           {"maps", mapsOnLayerJson(contents[i].maps, detail.values)}};
    putName(entry, "name", layer.name);
    layers.push_back(std::move(entry));
  }
  nlohmann::json maps = nlohmann::json::array();
  for (const auto& map : object.maps) {
    nlohmann::json entry = {{"type", mesh::typeText(map.type())},
                           {"dimension", map.dimension()},
                           {"points", map.pointValueCount()},
                           {"polygonValues", map.polygonValueCount()}};
    putName(entry, "name", map.name());
    maps.push_back(std::move(entry));
  }
  return {{"layers", layers}, {"maps", maps}};
}

void printObjectInfo(std::ostream& out, const mesh::Object& object, const InfoDetail& detail) {
  auto counts = countByLayer(object);
  auto contents = layerContents(object, detail.values);
  const std::vector<std::size_t> shown = shownLayers(object, detail);
  out << "layers:\n";
  for (std::size_t i : shown) {
    const auto& layer = object.layers[i];
    out << "  " << layer.number + 1 << "  " << quotedName(layer.name);
    if (layer.parent) out << "  parent " << *layer.parent + 1;
    if (layer.flags & 1) out << "  hidden";
    out << "  " << counts[i].points << " points";
    for (const auto& [type, n] : counts[i].polygonsByType) out << ", " << n << " " << type;
    out << "\n";
    if (!contents[i].pointNumbers.empty()) out << "      point numbers " << pointRangesText(contents[i].pointNumbers, 20) << "\n";
    for (const MapOnLayer& on : contents[i].maps) {
      out << "      " << mesh::typeText(on.map->type()) << " " << describedName(on.map->name()) << "  on " << on.points << " points";
      if (on.polygonValues > 0) out << ", " << on.polygonValues << " per-polygon values";
      out << "\n";
      if (detail.values) printValues(out, on);
    }
  }
  out << "vertex maps:" << (object.maps.empty() ? " none" : "") << "\n";
  for (const auto& map : object.maps) {
    out << "  " << mesh::typeText(map.type()) << " " << map.dimension() << "  " << describedName(map.name()) << "  "
        << map.pointValueCount() << " points";
    if (map.polygonValueCount() > 0) out << ", " << map.polygonValueCount() << " per-polygon values";
    out << "\n";
  }
}

int runInfoCommand(const std::string& path, bool json, const InfoDetail& detail, std::FILE* progress,
                   std::ostream& out, std::ostream& err) {
  lwo::LoadedObject loaded;
  try {
    Progress reading(progress);
    reading.phase("reading " + fileInPhase(path));
    loaded = lwo::readObject(path);
    reading.finish();
  } catch (const lwo::Error& failure) {
    err << "brackwen: " << failure.what() << "\n";
    if (json) {
      nlohmann::json report = failureReport("info", exitFile, failure.what());
      putText(report, "object", path);
      out << reportText(report);
    }
    return exitFile;
  }
  const std::vector<std::string>& surfaces = loaded.file.surfaces;
  const char* format = lwo::formatName(loaded.file.format);
  if (json) {
    nlohmann::json report = reportHeader("info", exitSuccess);
    putText(report, "object", path);
    report["format"] = format;
    report.update(objectInfoJson(loaded.object, detail));
    nlohmann::json named = nlohmann::json::array();
    for (const std::string& name : surfaces) {
      nlohmann::json surface = nlohmann::json::object();
      putName(surface, "name", name);
      named.push_back(std::move(surface));
    }
    report["surfaces"] = std::move(named);
    out << reportText(report);
    return exitSuccess;
  }
  out << "format: " << format << "\n";
  printObjectInfo(out, loaded.object, detail);
  out << "surfaces:" << (surfaces.empty() ? " none" : "") << "\n";
  for (const std::string& name : surfaces) out << "  " << quotedName(name) << "\n";
  return exitSuccess;
}

}  // namespace cli
