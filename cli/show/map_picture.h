// The picture of one map: an object's foreground coloured by it, or two
// objects side by side (source and result, before and after) and, for a
// weight map, a third panel of the result's values less the source's.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "cli/show/layout.h"
#include "cli/show/scene.h"
#include "geometry/position.h"

namespace picture {

struct ShownObject {
  const Scene* scene = nullptr;
  std::string caption;  // what the panel is called, e.g. the file and its layers
};

// The first object's weights at positions that are not its points: sampled
// from its surface, NaN where it has none.
using SampleFirst = std::function<std::vector<float>(std::span<const geometry::Position>)>;

// The difference panel shows the result's values less the source's, per
// corner of the result's triangles: at a coincident point the source's value
// there, elsewhere its value sampled at the result's point (when sampleFirst
// is given), as a transfer with --sample surface or --tolerance reads it;
// NaN without a value on either side. Its figures, over the result's points
// that hold a value and have the source's there: the largest and the mean of
// the absolute differences.
struct DifferenceFigures {
  double largest = 0, mean = 0;
  std::size_t points = 0;
  friend bool operator==(const DifferenceFigures&, const DifferenceFigures&) = default;
};

// second may have no scene. The legend names the map as map.name holds it.
// With a difference panel (a weight map and second), its figures into figures when given.
Composition drawMapPicture(View view, int width, int height, const MapChoice& map, const ShownObject& first,
                           const ShownObject& second, const SampleFirst& sampleFirst = {},
                           std::optional<DifferenceFigures>* figures = nullptr);


}  // namespace picture
