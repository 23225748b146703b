// `brackwen transfer --add-missing-uvs`. The module's UV copy only replaces
// values: a target point gets its partner's UV where it already holds one,
// and a corner gets its own (per-polygon) value where it already holds one.
// So before the run every matched selected foreground point gets a
// placeholder in each UV map where its partner has a point value, and each
// of its corners a per-polygon placeholder where a coincident polygon around
// the partner holds a per-polygon value of it; the module's copy then
// replaces them with the source's values and seams. After the run every
// placeholder it did not replace (a polygon that pairs with none around the
// partner, a point in no polygon, a map not chosen) is taken away again.
//
// Run addUvPlaceholders on the object as the module will see it (after
// points are placed on near partners), and takeBackUvPlaceholders on the
// same object right after the run, before it is cut back or written.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "modeler/object.h"

namespace cli {

// The placeholders of one UV map: a value that no value of the map held, so
// that one the run did not replace is known by its bits.
struct MapPlaceholders {
  std::string name;  // of a TXUV map
  std::array<float, 2> value{};
  std::vector<std::uint32_t> points;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> corners;  // point, polygon
};
using UvPlaceholders = std::vector<MapPlaceholders>;

// Adds the placeholders to every UV map in which a partner holds a value
// (the command line cannot know before the run which maps the panel ticks).
UvPlaceholders addUvPlaceholders(modeler::Object& object);

// What the placeholders of one map became.
struct AddedUvs {
  std::string name;
  std::size_t pointValues = 0, polygonValues = 0;  // replaced by the run: values the target gained
  std::size_t notCarried = 0;                      // left by the run and taken away
};

// Takes away every placeholder still holding its value. Lists the maps the
// run wrote to, with what they gained.
std::vector<AddedUvs> takeBackUvPlaceholders(modeler::Object& object, const UvPlaceholders& placeholders);

// `TXUV "UV": 12 point values and 4 per-polygon values added where the target had none`,
// one line per map; nothing when no map gained or lost a placeholder.
void printAddedUvs(std::ostream& out, const std::vector<AddedUvs>& added);
// [{name, pointValues, polygonValues, notCarried}]
nlohmann::json addedUvsJson(const std::vector<AddedUvs>& added);

}  // namespace cli
