// The picture of one map: an object's foreground coloured by it, or two
// objects side by side (source and result, before and after) and, for a
// weight map, a third panel of the result's values less the source's.
#pragma once

#include <string>

#include "cli/show/layout.h"
#include "cli/show/scene.h"

namespace picture {

struct ShownObject {
  const Scene* scene = nullptr;
  std::string caption;  // what the panel is called, e.g. the file and its layers
};

// second may have no scene. The legend names the map as map.name holds it.
Composition drawMapPicture(View view, int width, int height, const MapChoice& map, const ShownObject& first,
                           const ShownObject& second);

// The result's values less the source's at the coincident point, per corner
// of the result's triangles; NaN without a partner or a value on either side.
std::vector<float> weightDifferences(const Scene& source, const Scene& result);

}  // namespace picture
