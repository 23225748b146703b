// A picture of panels side by side, drawn through one camera so that the same
// place in space is the same place in every panel, each with a caption, and
// legends in a strip along the bottom.
#pragma once

#include <cstdint>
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

// The most drawing one picture takes, pixels and rows as raster.h counts them:
// 2^28, at most a few seconds, some four layers of triangles over the largest
// picture (8192 x 8192) and hundreds over the default one.
inline constexpr std::uint64_t mostDrawingWork = std::uint64_t(1) << 28;

// framed: what the one camera frames, usually every panel's bounds together.
// A picture whose drawing would take more than workLimit (drawingWork of every
// panel) is refused with cli::UsageError before a pixel is drawn.
Composition compose(View view, const Box& framed, int width, int height, std::span<const PanelContent> panels,
                    std::span<const Legend> legends, std::uint64_t workLimit = mostDrawingWork);

}  // namespace picture
