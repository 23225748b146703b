// A small software rasterizer: triangles with a z-buffer and Lambert shading
// under a light at the eye, coloured per pixel from per-corner values through
// a ramp or per-corner UVs through a checker. Works on plain arrays only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli/show/camera.h"
#include "cli/show/colour_map.h"
#include "cli/show/image.h"

namespace picture {

struct Mesh {
  std::vector<Vec3f> positions;
  std::vector<std::uint32_t> triangles;  // three position indexes each; corner c of triangle t is 3t + c
  // Per triangle: bit c set when its edge from corner c to corner c + 1 is an
  // edge of the polygon it came from (not a diagonal), outlined when large enough.
  std::vector<std::uint8_t> polygonEdges;

  std::size_t triangleCount() const { return triangles.size() / 3; }
};

// cornerValues: one per triangle corner, NaN where the point has no value.
void drawValues(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerValues,
                const ColourRamp& ramp);
// cornerUvs: u, v per triangle corner, NaN where the point has no UV.
void drawUvs(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerUvs,
             const Checker& checker);

}  // namespace picture
