/*
 * Predicts, for the maps a transfer handles, how many matched points would receive, lose or
 * flatten a value, and puts the counts into warnings and JSON. forecastMaps marks once per map
 * which points hold values, then looks up both ends of each pair in those marks. ForecastIndex
 * stores pointers into the vector it is built from, so that vector must outlive it and stay
 * unchanged in size.
 */
#include "cli/transfer/forecast.h"

#include <optional>

#include "cli/options/json_report.h"
#include "cli/options/names.h"

namespace cli {
namespace {

using mesh::typeCode;

// MNVW is not among these types: forecastMaps lets the object's first subpatch map through by
// itself and skips later ones.
bool handled(mesh::TypeCode type) {
  for (mesh::TypeCode known : {typeCode("WGHT"), typeCode("PICK"), typeCode("MORF"), typeCode("SPOT"),
                                  typeCode("TXUV")})
    if (type == known) return true;
  return false;
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The corners of foreground polygons at matched points: what a UV copy writes, about.
std::size_t matchedCorners(const mesh::Object& object, const Pairing& pairing) {
  // partners runs parallel to pairing.foreground, which holds indices into the object's points.
  // Marking by point makes the test of each polygon corner a single lookup.
  std::vector<bool> matched(object.points.size(), false);
  for (std::size_t i = 0; i < pairing.partners.size(); ++i)
    if (pairing.partners[i].kind != PartnerKind::none) matched[pairing.foreground[i]] = true;
  std::size_t corners = 0;
  for (std::size_t q = 0; q < object.polygons.size(); ++q) {
    if (object.layers[object.polygons.layer(q)].role != mesh::LayerRole::foreground) continue;
    // Adds 0 or 1 per corner, so a matched point shared by four foreground polygons counts four
    // times.
    for (std::uint32_t corner : object.polygons.corners(q)) corners += matched[corner];
  }
  return corners;
}

}  // namespace

std::vector<MapForecast> forecastMaps(const mesh::Object& object, const Pairing& pairing, bool missingUvsAdded) {
  std::vector<MapForecast> forecasts;
  bool firstSubpatch = true;
  // Which points hold a value, marked once per map in point order: the
  // partners' points come in no order, and the map's own index costs two
  // scattered reads per question.
  constexpr std::uint8_t ownValue = 1, polygonValue = 2;
  std::vector<std::uint8_t> held;
  const auto pointCount = std::uint32_t(object.points.size());
  // The count depends on the object and the pairing, not on the map, so the first UV map works it
  // out and later ones reuse it.
  std::optional<std::size_t> cornerWrites;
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
        // This walk is not limited to a range of points as the one above is, so an index past the
        // object's points is dropped here.
        if (point < pointCount) held[point] |= polygonValue;
      });
    }
    MapForecast forecast{map.type(), map.name()};
    forecast.missingUvsAdded = missingUvsAdded && uv;
    for (std::size_t i = 0; i < pairing.partners.size(); ++i) {
      const PointPartner& partner = pairing.partners[i];
      if (partner.kind == PartnerKind::none) continue;
      const std::uint8_t point = held[pairing.foreground[i]];
      // partner.background is a position in pairing.background, not a point's number; the lookup
      // there turns it into one.
      const std::uint8_t source = held[pairing.background[partner.background]];
      const bool pointOwn = (point & ownValue) != 0;
      const bool pointSeams = (point & polygonValue) != 0, sourceSeams = (source & polygonValue) != 0;
      const bool pointHolds = point != 0, sourceHolds = source != 0;
      ++forecast.matched;
      if (sourceHolds) ++forecast.sourceHeld;
      // A pair adds to at most one of removed, cannotGain and flattened. In a UV map, a source
      // mark of 2 (per-polygon values alone) against a target mark of 0 counts as cannotGain;
      // against 1 it counts as flattened; against 2 or 3 it counts as neither.
      if (pointHolds && !sourceHolds) ++forecast.removed;
      if (uv && sourceHolds && !pointHolds) ++forecast.cannotGain;
      // Needs no test for UV: the polygonValue mark is set for UV maps only.
      if (sourceSeams && pointOwn && !pointSeams) ++forecast.flattened;
    }
    if (uv && !cornerWrites) cornerWrites = matchedCorners(object, pairing);
    // Outside UV maps a removal counts as a write too: 10 values held by the partners and 3 to
    // remove make 13.
    forecast.writes = uv ? *cornerWrites : forecast.sourceHeld + forecast.removed;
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
  // Answered before the lookup by key, so the name plays no part; null when there is no subpatch
  // forecast.
  if (type == typeCode("MNVW")) return subpatch_;
  const auto found = byMap_.find(mesh::mapKey(type, name));
  return found != byMap_.end() ? found->second : nullptr;
}

// Gives at most three lines, for values removed, UVs that cannot be gained and seams flattened,
// and an empty list when all three counts are 0.
std::vector<std::string> forecastWarnings(const MapForecast& f, const NameReading& names) {
  const std::string map = mesh::typeText(f.type) + " " + describedName(f.name, names) + ": ";
  std::vector<std::string> lines;
  if (f.removed > 0) {
    // With no source value on any matched point the line speaks of all of them: 5 matched and 2
    // removed reads "the target's values on 2 of them", while 5 removed reads just "them".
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
  const bool one = f.cannotGain == 1;
  // The reason differs with missingUvsAdded: when the run adds UVs, a point still without one had
  // no polygon to carry it; when it does not, the option is what keeps the point from gaining one.
  if (f.cannotGain > 0 && f.missingUvsAdded)
    lines.push_back(map + counted(f.cannotGain, "selected point has", "selected points have") +
                    " no value on the target and no polygon around " + (one ? "it" : "them") +
                    " that pairs with one around the partner, so " + (one ? "it cannot" : "they cannot") + " gain one");
  else if (f.cannotGain > 0)
    lines.push_back(map + counted(f.cannotGain, "selected point has", "selected points have") +
                    " no value on the target, so " + (one ? "it cannot" : "they cannot") +
                    " gain one (without --no-add-missing-uvs the run adds " + (one ? "it" : "them") + ")");
  if (f.flattened > 0)
    lines.push_back(map + counted(f.flattened, "point has", "points have") +
                    " per-polygon values in the source but only a point value on the target: each takes one "
                    "polygon's value" +
                    (f.missingUvsAdded ? "" : " (without --no-add-missing-uvs the run adds the seams)"));
  return lines;
}

nlohmann::json forecastJson(const MapForecast& f, const NameReading& names) {
  // writes and missingUvsAdded are not put out; the latter shows only in the wording of the
  // warnings.
  nlohmann::json json = {{"type", mesh::typeText(f.type)}, {"matched", f.matched},
                         {"sourceHeld", f.sourceHeld},         {"removed", f.removed},
                         {"cannotGain", f.cannotGain},         {"flattened", f.flattened},
                         {"warnings", forecastWarnings(f, names)}};
  putName(json, "name", f.name, names);
  return json;
}

}  // namespace cli
