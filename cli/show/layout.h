// A picture of panels side by side, drawn through one camera so that the same
// place in space is the same place in every panel, each with a caption, and
// legends in a strip along the bottom.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/show/camera.h"
#include "cli/show/colour_map.h"
#include "cli/show/image.h"
#include "cli/show/raster.h"

namespace picture {

struct PanelContent {
  std::string caption;
  const Mesh* mesh = nullptr;
  // Values through ramp, or, without a ramp, UVs through checker.
  std::span<const float> cornerValues;
  const ColourRamp* ramp = nullptr;
  std::span<const float> cornerUvs;
  Checker checker;
  std::size_t legend = 0;  // index into the legends; panels side by side may share one
};

struct Legend {
  std::string title;
  const ColourRamp* bar = nullptr;                  // a ramp shown from low to high
  std::vector<std::pair<std::string, float>> ticks; // labels at values along the bar
  std::vector<std::pair<std::string, Rgb>> swatches;
};

struct Panel {
  Rect area;  // where the objects are drawn
  Camera camera;
};

struct Composition {
  Image image;
  std::vector<Panel> panels;
};

// framed: what the one camera frames, usually every panel's bounds together.
Composition compose(View view, const Box& framed, int width, int height, std::span<const PanelContent> panels,
                    std::span<const Legend> legends);

}  // namespace picture
