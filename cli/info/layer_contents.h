// What each layer of an object holds: its point numbers (as in the file,
// from 0, which `--select points:` takes) and, map by map, how many values
// lie on its points and polygons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/options/number_lists.h"
#include "mesh/object.h"

namespace cli {

struct MapOnLayer {
  const mesh::VertexMap* map = nullptr;
  std::size_t points = 0, polygonValues = 0;
  // Only when asked for: the points with a value, ascending, and the (point, polygon) pairs with one, in file order.
  std::vector<std::uint32_t> valuePoints;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> polygonValueKeys;
};

struct LayerContents {
  std::vector<PointRange> pointNumbers;  // in order; one run for a layer as the Modeler writes it
  std::vector<MapOnLayer> maps;          // the maps with a value here, in the object's order
};

// One entry per Object::layers entry. Costs one pass over the points and one
// over the map values; withValues keeps where each value is, for a listing.
std::vector<LayerContents> layerContents(const mesh::Object& object, bool withValues = false);

// "0-11, 30, 40-41"; past maxRuns runs, the rest counted: "… and 5 more runs".
std::string pointRangesText(const std::vector<PointRange>& ranges, std::size_t maxRuns);

}  // namespace cli
