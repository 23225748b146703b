#include "cli/transfer/forecast.h"

#include "cli/options/json_report.h"
#include "cli/options/names.h"

namespace cli {
namespace {

using mesh::typeCode;

bool handled(mesh::TypeCode type) {
  for (mesh::TypeCode known : {typeCode("WGHT"), typeCode("PICK"), typeCode("MORF"), typeCode("SPOT"),
                                  typeCode("TXUV")})
    if (type == known) return true;
  return false;
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<MapForecast> forecastMaps(const mesh::Object& object, const Pairing& pairing) {
  std::vector<MapForecast> forecasts;
  bool firstSubpatch = true;
  // Which points hold a value, marked once per map in point order: the
  // partners' points come in no order, and the map's own index costs two
  // scattered reads per question.
  constexpr std::uint8_t ownValue = 1, polygonValue = 2;
  std::vector<std::uint8_t> held;
  const auto pointCount = std::uint32_t(object.points.size());
  for (const mesh::VertexMap& map : object.maps) {
    const bool subpatch = map.type() == typeCode("MNVW");
    if (!handled(map.type()) && !(subpatch && firstSubpatch)) continue;
    if (subpatch) firstSubpatch = false;
    const bool uv = map.type() == typeCode("TXUV");
    held.assign(pointCount, 0);
    map.forEachPointValueIn(0, pointCount, [&](std::uint32_t point, const float*) { held[point] |= ownValue; });
    if (uv) {
      // The transfer reads a UV per polygon where one is set: a point holds a
      // value in the map also through its per-polygon values alone.
      map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t, const float*) {
        if (point < pointCount) held[point] |= polygonValue;
      });
    }
    MapForecast forecast{map.type(), map.name()};
    for (std::size_t i = 0; i < pairing.partners.size(); ++i) {
      const PointPartner& partner = pairing.partners[i];
      if (partner.kind == PartnerKind::none) continue;
      const std::uint8_t point = held[pairing.foreground[i]];
      const std::uint8_t source = held[pairing.background[partner.background]];
      const bool pointOwn = (point & ownValue) != 0;
      const bool pointSeams = (point & polygonValue) != 0, sourceSeams = (source & polygonValue) != 0;
      const bool pointHolds = point != 0, sourceHolds = source != 0;
      ++forecast.matched;
      if (sourceHolds) ++forecast.sourceHeld;
      if (pointHolds && !sourceHolds) ++forecast.removed;
      if (uv && sourceHolds && !pointHolds) ++forecast.cannotGain;
      if (sourceSeams && pointOwn && !pointSeams) ++forecast.flattened;
    }
    forecasts.push_back(std::move(forecast));
  }
  return forecasts;
}

ForecastIndex::ForecastIndex(const std::vector<MapForecast>& forecasts) {
  byMap_.reserve(forecasts.size());
  for (const MapForecast& forecast : forecasts) {
    if (forecast.type == typeCode("MNVW") && subpatch_ == nullptr) subpatch_ = &forecast;
    byMap_.try_emplace(mesh::mapKey(forecast.type, forecast.name), &forecast);  // the first of a repeat, as a search finds it
  }
}

const MapForecast* ForecastIndex::find(mesh::TypeCode type, const std::string& name) const {
  if (type == typeCode("MNVW")) return subpatch_;
  const auto found = byMap_.find(mesh::mapKey(type, name));
  return found != byMap_.end() ? found->second : nullptr;
}

std::vector<std::string> forecastWarnings(const MapForecast& f) {
  const std::string map = mesh::typeText(f.type) + " " + describedName(f.name) + ": ";
  std::vector<std::string> lines;
  if (f.removed > 0) {
    if (f.sourceHeld == 0)
      lines.push_back(map + "the source has no values on the " + counted(f.matched, "matched point", "matched points") +
                      "; choosing it removes " +
                      (f.removed == f.matched ? std::string(f.matched == 1 ? "it" : "them")
                                              : "the target's values on " + std::to_string(f.removed) + " of them"));
    else
      lines.push_back(map + "the source has no values on " + std::to_string(f.removed) + " of the " +
                      counted(f.matched, "matched point", "matched points") +
                      ", where the target has one; choosing it removes those");
  }
  if (f.cannotGain > 0)
    lines.push_back(map + counted(f.cannotGain, "selected point has", "selected points have") +
                    " no value on the target, so " + (f.cannotGain == 1 ? "it cannot" : "they cannot") + " gain one");
  if (f.flattened > 0)
    lines.push_back(map + counted(f.flattened, "point has", "points have") +
                    " per-polygon values in the source but only a point value on the target: each takes one "
                    "polygon's value");
  return lines;
}

nlohmann::json forecastJson(const MapForecast& f) {
  nlohmann::json json = {{"type", mesh::typeText(f.type)}, {"matched", f.matched},
                         {"sourceHeld", f.sourceHeld},         {"removed", f.removed},
                         {"cannotGain", f.cannotGain},         {"flattened", f.flattened},
                         {"warnings", forecastWarnings(f)}};
  putName(json, "name", f.name);
  return json;
}

}  // namespace cli
