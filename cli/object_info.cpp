#include "cli/object_info.h"

#include "cli/layer_contents.h"

#include <map>
#include <vector>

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

// [[first, last], ...], both included.
nlohmann::json pointNumbersJson(const std::vector<PointRange>& ranges) {
  nlohmann::json runs = nlohmann::json::array();
  for (const PointRange& range : ranges) runs.push_back({range.first, range.last});
  return runs;
}

nlohmann::json mapsOnLayerJson(const std::vector<MapOnLayer>& maps) {
  nlohmann::json list = nlohmann::json::array();
  for (const MapOnLayer& on : maps)
    list.push_back({{"type", modeler::typeText(on.map->type())},
                    {"name", on.map->name()},
                    {"points", on.points},
                    {"polygonValues", on.polygonValues}});
  return list;
}

}  // namespace

nlohmann::json objectInfoJson(const modeler::Object& object) {
  auto counts = countByLayer(object);
  auto contents = layerContents(object);
  nlohmann::json layers = nlohmann::json::array();
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const auto& layer = object.layers[i];
    layers.push_back({{"number", layer.number + 1},
                      {"name", layer.name},
                      {"parent", layer.parent ? nlohmann::json(*layer.parent + 1) : nlohmann::json(nullptr)},
                      {"hidden", (layer.flags & 1) != 0},
                      {"pivot", {layer.pivot.x, layer.pivot.y, layer.pivot.z}},
                      {"points", counts[i].points},
                      {"polygons", counts[i].polygonsByType},
                      {"pointNumbers", pointNumbersJson(contents[i].pointNumbers)},
                      {"maps", mapsOnLayerJson(contents[i].maps)}});
  }
  nlohmann::json maps = nlohmann::json::array();
  for (const auto& map : object.maps)
    maps.push_back({{"type", modeler::typeText(map.type())},
                    {"dimension", map.dimension()},
                    {"name", map.name()},
                    {"points", map.pointValueCount()},
                    {"polygonValues", map.polygonValueCount()}});
  return {{"layers", layers}, {"maps", maps}};
}

void printObjectInfo(std::ostream& out, const modeler::Object& object) {
  auto counts = countByLayer(object);
  auto contents = layerContents(object);
  out << "layers:\n";
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const auto& layer = object.layers[i];
    out << "  " << layer.number + 1 << "  \"" << layer.name << "\"";
    if (layer.parent) out << "  parent " << *layer.parent + 1;
    if (layer.flags & 1) out << "  hidden";
    out << "  " << counts[i].points << " points";
    for (const auto& [type, n] : counts[i].polygonsByType) out << ", " << n << " " << type;
    out << "\n";
    if (!contents[i].pointNumbers.empty()) out << "      point numbers " << pointRangesText(contents[i].pointNumbers, 20) << "\n";
    for (const MapOnLayer& on : contents[i].maps) {
      out << "      " << modeler::typeText(on.map->type()) << " \"" << on.map->name() << "\"  on " << on.points << " points";
      if (on.polygonValues > 0) out << ", " << on.polygonValues << " per-polygon values";
      out << "\n";
    }
  }
  out << "vertex maps:" << (object.maps.empty() ? " none" : "") << "\n";
  for (const auto& map : object.maps) {
    out << "  " << modeler::typeText(map.type()) << " " << map.dimension() << "  \"" << map.name() << "\"  "
        << map.pointValueCount() << " points";
    if (map.polygonValueCount() > 0) out << ", " << map.polygonValueCount() << " per-polygon values";
    out << "\n";
  }
}

}  // namespace cli
