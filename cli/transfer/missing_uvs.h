// `brackwen transfer --add-missing-uvs`. The module's UV copy only replaces
// values: a target point gets its partner's UV where it already holds one,
// and a point on one polygon its partner's per-polygon value where it holds
// one there. So before the run each matched selected foreground point gets,
// in every UV map, a per-polygon placeholder on each polygon around it whose
// coincident polygon around the partner holds a per-polygon value of the
// partner, and a point placeholder where the partner has a point value and a
// polygon around the point can carry it. The module's copy then replaces
// them with the source's values and seams. After the run every placeholder
// it did not replace (in a map not chosen, say) is taken away again.
//
// Run addUvPlaceholders on the object as the module will see it, with the
// run's pairing (pairing.h) and its near-paired points placed on their
// partners, and takeBackUvPlaceholders on the same object right after the
// run, before it is cut back or written.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/names.h"
#include "cli/transfer/pairing.h"
#include "mesh/object.h"

namespace cli {

// The placeholders of one UV map: a value that no value of the map held, so
// that one the run did not replace is known by its bits.
struct MapPlaceholders {
  std::string name;  // of a TXUV map
  std::array<float, 2> value{};
  std::vector<std::uint32_t> points;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> corners;  // point, polygon
  // Points whose partner has a point value that the copy cannot write: none
  // of their polygons pairs with one around the partner (or they are in
  // none), or each one that pairs takes a per-polygon value instead.
  std::size_t unpaired = 0, perPolygonOnly = 0;
};
using UvPlaceholders = std::vector<MapPlaceholders>;

// What placing the placeholders cost: corner against corner for small
// polygons, a corner each for a pair of large ones (whose answer is kept).
struct PlacementWork {
  std::size_t cornerTests = 0;
};

// Adds the placeholders to every UV map (the command line cannot know before
// the run which maps the panel ticks); one entry per UV map, placeholders or
// none. work, when given, learns what it cost.
UvPlaceholders addUvPlaceholders(mesh::Object& object, const Pairing& pairing, PlacementWork* work = nullptr);

// What the placeholders of one map became.
struct AddedUvs {
  std::string name;
  std::size_t pointValues = 0, polygonValues = 0;  // replaced by the run: values the target gained
  // As in MapPlaceholders; unpaired also counts any placeholder the run left.
  std::size_t unpaired = 0, perPolygonOnly = 0;
};

// Takes away every placeholder still holding its value. Lists the maps the
// run wrote to, with what they gained.
std::vector<AddedUvs> takeBackUvPlaceholders(mesh::Object& object, const UvPlaceholders& placeholders);

// `TXUV "UV": 12 point values and 4 per-polygon values added where the target had none`,
// one line per map the run wrote (`TXUV "UV": no value missing on the target`).
void printAddedUvs(std::ostream& out, const std::vector<AddedUvs>& added, const NameReading& names);
// [{name, pointValues, polygonValues, unpaired, perPolygonOnly}]
nlohmann::json addedUvsJson(const std::vector<AddedUvs>& added, const NameReading& names);

}  // namespace cli
