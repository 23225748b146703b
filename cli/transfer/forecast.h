// What a transfer would do to each map, worked out before the panel from the
// object and the pairing: values the run would remove because the partners
// hold none, UV values the target cannot gain (the transfer only replaces
// them), and seams that a target with only point values flattens. Worked out
// on the object with the placeholder UVs of missing_uvs.h in it, when the run
// adds them, so that what it tells is what the run will do.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/names.h"
#include "cli/transfer/pairing.h"
#include "mesh/object.h"

namespace cli {

struct MapForecast {
  mesh::TypeCode type = 0;
  std::string name;  // for the subpatch entry, the object's first subpatch weight map, which the module reads
  std::size_t matched = 0;        // selected points with a partner
  std::size_t sourceHeld = 0;     // of them, those whose partner holds a value (per point or per polygon)
  std::size_t removed = 0;        // those that hold a value and whose partner holds none
  std::size_t cannotGain = 0;     // UV: partner holds a value, the point none
  std::size_t flattened = 0;      // UV: partner has per-polygon values, the point only a point value
  bool missingUvsAdded = false;   // the run adds the UVs the target lacks where a polygon can carry them
  std::size_t writes = 0;         // about how many values the copy writes: for the progress line
  friend bool operator==(const MapForecast&, const MapForecast&) = default;
};

// Every weight, selection-set, morph and UV map of the object, and its first
// subpatch weight map, in the object's map order.
std::vector<MapForecast> forecastMaps(const mesh::Object& object, const Pairing& pairing, bool missingUvsAdded);

// The forecasts by the maps the panel lists, each found at once, so that the
// answer to a panel of thousands of maps costs no search per map.
class ForecastIndex {
 public:
  explicit ForecastIndex(const std::vector<MapForecast>& forecasts);
  // The forecast of a map the panel lists: by type and name; the subpatch
  // entry's is the one subpatch forecast, whatever the entry shows. Null for none.
  const MapForecast* find(mesh::TypeCode type, const std::string& name) const;

 private:
  std::unordered_map<std::string, const MapForecast*> byMap_;  // mesh::mapKey
  const MapForecast* subpatch_ = nullptr;
};

// The warnings of one map, each a line of its own without a prefix:
// "WGHT "NewPaint": the source has no values on the 266 matched points; choosing it removes them".
std::vector<std::string> forecastWarnings(const MapForecast& forecast, const NameReading& names);
// {"type", "name", "matched", "sourceHeld", "removed", "cannotGain", "flattened", "warnings": [...]}
nlohmann::json forecastJson(const MapForecast& forecast, const NameReading& names);

}  // namespace cli
