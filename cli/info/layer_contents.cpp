/*
 * Groups an object's points and map values by layer, keeping point numbers as runs and values as
 * counts, with their places if asked. One row of counters serves all maps in turn and is moved
 * into the result after each. The runs are turned into text separately.
 */
#include "cli/info/layer_contents.h"

namespace cli {

std::vector<LayerContents> layerContents(const mesh::Object& object, bool withValues) {
  std::vector<LayerContents> contents(object.layers.size());
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    std::vector<PointRange>& runs = contents[object.points[p].layer].pointNumbers;
    // Points 0, 1, 2 and 5 of one layer become the runs 0-2 and 5-5; points of other layers in
    // between break a run.
    if (!runs.empty() && runs.back().last + 1 == p) runs.back().last = p;
    else runs.push_back({p, p});
  }
  // Counts per layer for one map at a time; only the layers it touched are read back and cleared.
  std::vector<MapOnLayer> counts(object.layers.size());
  std::vector<std::uint32_t> touched;
  auto count = [&](std::uint32_t layer) -> MapOnLayer& {
    // Both counters at zero mean that this map has not met the layer yet. Callers must raise one
    // at once, or the layer would be listed twice.
    if (counts[layer].points + counts[layer].polygonValues == 0) touched.push_back(layer);
    return counts[layer];
  };
  for (const mesh::VertexMap& map : object.maps) {
    map.forEachPointValue([&](std::uint32_t p, const float*) {
      MapOnLayer& on = count(object.points[p].layer);
      ++on.points;
      if (withValues) on.valuePoints.push_back(p);
    });
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t q, const float*) {
      MapOnLayer& on = count(object.polygons.layer(q));
      ++on.polygonValues;
      if (withValues) on.polygonValueKeys.emplace_back(p, q);
    });
    for (std::uint32_t layer : touched) {
      counts[layer].map = &map;
      contents[layer].maps.push_back(std::move(counts[layer]));
      // Reset after the move, so that the next map starts from zero and the test in count works
      // again.
      counts[layer] = {};
    }
    touched.clear();
  }
  return contents;
}

std::string pointRangesText(const std::vector<PointRange>& ranges, std::size_t maxRuns) {
  std::string text;
  for (std::size_t i = 0; i < ranges.size() && i < maxRuns; ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(ranges[i].first);
    if (ranges[i].last > ranges[i].first) text += "-" + std::to_string(ranges[i].last);
  }
  if (ranges.size() > maxRuns) text += " and " + std::to_string(ranges.size() - maxRuns) + " more runs";
  return text;
}

}  // namespace cli
