#include "cli/object_info.h"

#include <algorithm>
#include <map>
#include <vector>

#include "cli/json_report.h"
#include "cli/names.h"
#include "cli/run_command.h"
#include "lwo/reader.h"

namespace cli {
namespace {

struct LayerCounts {
  std::size_t points = 0;
  std::map<std::string, std::size_t> polygonsByType;
};

std::vector<LayerCounts> countByLayer(const modeler::Object& object) {
  std::vector<LayerCounts> counts(object.layers.size());
  for (const auto& point : object.points) ++counts[point.layer].points;
  for (const auto& polygon : object.polygons) ++counts[polygon.layer].polygonsByType[modeler::typeText(polygon.type)];
  return counts;
}

}  // namespace

nlohmann::json objectInfoJson(const modeler::Object& object) {
  auto counts = countByLayer(object);
  nlohmann::json layers = nlohmann::json::array();
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const auto& layer = object.layers[i];
    nlohmann::json entry = {{"number", layer.number + 1},
                           {"parent", layer.parent ? nlohmann::json(*layer.parent + 1) : nlohmann::json(nullptr)},
                           {"hidden", (layer.flags & 1) != 0},
                           {"pivot", {layer.pivot.x, layer.pivot.y, layer.pivot.z}},
                           {"points", counts[i].points},
                           {"polygons", counts[i].polygonsByType}};
    putName(entry, "name", layer.name);
    layers.push_back(std::move(entry));
  }
  nlohmann::json maps = nlohmann::json::array();
  for (const auto& map : object.maps) {
    nlohmann::json entry = {{"type", modeler::typeText(map.type())},
                           {"dimension", map.dimension()},
                           {"points", map.pointValueCount()},
                           {"polygonValues", map.polygonValueCount()}};
    putName(entry, "name", map.name());
    maps.push_back(std::move(entry));
  }
  return {{"layers", layers}, {"maps", maps}};
}

void printObjectInfo(std::ostream& out, const modeler::Object& object) {
  auto counts = countByLayer(object);
  out << "layers:\n";
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const auto& layer = object.layers[i];
    out << "  " << layer.number + 1 << "  " << quotedName(layer.name);
    if (layer.parent) out << "  parent " << *layer.parent + 1;
    if (layer.flags & 1) out << "  hidden";
    out << "  " << counts[i].points << " points";
    for (const auto& [type, n] : counts[i].polygonsByType) out << ", " << n << " " << type;
    out << "\n";
  }
  out << "vertex maps:" << (object.maps.empty() ? " none" : "") << "\n";
  for (const auto& map : object.maps) {
    out << "  " << modeler::typeText(map.type()) << " " << map.dimension() << "  " << describedName(map.name()) << "  "
        << map.pointValueCount() << " points";
    if (map.polygonValueCount() > 0) out << ", " << map.polygonValueCount() << " per-polygon values";
    out << "\n";
  }
}

std::vector<std::string> surfaceNames(const lwo::FileLayout& file) {
  std::vector<std::string> names;
  for (const lwo::Chunk& chunk : file.chunks) {
    if (chunk.id != modeler::typeCode("SURF") || chunk.dataOffset() + chunk.length > file.bytes.size()) continue;
    const char* data = reinterpret_cast<const char*>(file.bytes.data()) + chunk.dataOffset();
    names.emplace_back(data, std::find(data, data + chunk.length, '\0'));
  }
  return names;
}

int runInfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
  lwo::LoadedObject loaded;
  try {
    loaded = lwo::readObject(path);
  } catch (const lwo::Error& failure) {
    err << "brackwen: " << failure.what() << "\n";
    if (json) {
      nlohmann::json report = failureReport("info", exitFile, failure.what());
      putText(report, "object", path);
      out << reportText(report);
    }
    return exitFile;
  }
  const std::vector<std::string> surfaces = surfaceNames(loaded.file);
  if (json) {
    nlohmann::json report = reportHeader("info", exitSuccess);
    putText(report, "object", path);
    report.update(objectInfoJson(loaded.object));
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
  printObjectInfo(out, loaded.object);
  out << "surfaces:" << (surfaces.empty() ? " none" : "") << "\n";
  for (const std::string& name : surfaces) out << "  " << quotedName(name) << "\n";
  return exitSuccess;
}

}  // namespace cli
