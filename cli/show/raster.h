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

// What a drawing cost: the pixel centres inside a triangle, each tested once
// against the depth buffer (the triangles' areas, one over another), and the
// rows of pixels the triangles span.
struct RasterWork {
  std::uint64_t pixels = 0, rows = 0;
};

// The most work drawing mesh into area (of a picture that holds it) can take,
// pixels and rows together, found from each triangle's area and bounds
// without drawing it.
std::uint64_t drawingWork(Rect area, const Camera& camera, const Mesh& mesh);

// cornerValues: one per triangle corner, NaN where the point has no value.
RasterWork drawValues(Image& image, Rect area, const Camera& camera, const Mesh& mesh,
                      std::span<const float> cornerValues, const ColourRamp& ramp);
// cornerUvs: u, v per triangle corner, NaN where the point has no UV.
RasterWork drawUvs(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerUvs,
                   const Checker& checker);

}  // namespace picture
