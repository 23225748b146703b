// The rasterizer on its own arrays: shared edges leave no gaps, nearer
// triangles hide farther ones whatever the order they come in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cli/show/raster.h"

namespace {

using picture::Box;
using picture::Camera;
using picture::ColourRamp;
using picture::Image;
using picture::Mesh;
using picture::Vec3f;
using picture::View;

TEST(Rasterizer, TrianglesSharingEdgesLeaveNoGaps) {
  // A 1 x 1 square of 12 x 12 cells, inner points jittered so edges run at all slopes, each cell two triangles.
  constexpr int cells = 12;
  Mesh mesh;
  std::uint32_t seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.6f / cells;
  };
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) {
      const bool inner = x > 0 && x < cells && y > 0 && y < cells;
      mesh.positions.push_back({float(x) / cells + (inner ? jitter() : 0), float(y) / cells + (inner ? jitter() : 0), 0});
    }
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      const auto p = std::uint32_t(y * (cells + 1) + x), q = p + cells + 1;
      if ((x + y) % 2) mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, q + 1, p, q + 1, q});
      else mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, q, p + 1, q + 1, q});
    }
  const std::vector<float> values(mesh.triangles.size(), 1.0f);
  const ColourRamp ramp = ColourRamp::perceptual(0, 1);

  for (auto [width, height] : {std::pair{97, 89}, {64, 64}, {211, 157}}) {
    Image image(width, height, picture::colours::background);
    Box box;
    box.add({0, 0, 0});
    box.add({1, 1, 0});
    const Camera camera = Camera::framing(View::front, box, width, height);
    picture::drawValues(image, {0, 0, width, height}, camera, mesh, values, ramp);
    // Every pixel centre well inside the square's projection is covered.
    const picture::Projected low = camera.project({0, 0, 0}), high = camera.project({1, 1, 0});
    int gaps = 0;
    for (int y = int(high.y) + 2; y < int(low.y) - 1; ++y)
      for (int x = int(low.x) + 2; x < int(high.x) - 1; ++x) gaps += image.at(x, y) == picture::colours::background;
    EXPECT_EQ(gaps, 0) << width << " x " << height;
  }
}

TEST(Rasterizer, NearerTrianglesHideFartherOnesInEitherOrder) {
  // Two squares over each other, at z = 0 (value 1) and z = 1 (value 0).
  Mesh mesh;
  for (float z : {0.0f, 1.0f})
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) mesh.positions.push_back({x, y, z});
  const std::vector<std::uint32_t> nearSquare = {0, 1, 2, 0, 2, 3}, farSquare = {4, 5, 6, 4, 6, 7};
  const ColourRamp ramp = ColourRamp::perceptual(0, 1);
  struct Case {
    View view;
    bool nearFirst;
    float seen;  // the value of the square in front
  };
  // The front view looks along +z, so z = 0 is nearer; the back view the other way.
  for (const Case c : {Case{View::front, true, 1}, Case{View::front, false, 1}, Case{View::back, true, 0},
                       Case{View::back, false, 0}, Case{View::persp, true, 1}, Case{View::persp, false, 1}}) {
    mesh.triangles = c.nearFirst ? nearSquare : farSquare;
    const auto& second = c.nearFirst ? farSquare : nearSquare;
    mesh.triangles.insert(mesh.triangles.end(), second.begin(), second.end());
    std::vector<float> values(12, c.nearFirst ? 1.0f : 0.0f);
    std::fill(values.begin() + 6, values.end(), c.nearFirst ? 0.0f : 1.0f);
    Image image(64, 64, picture::colours::background);
    Box box;
    box.add({0, 0, 0});
    box.add({1, 1, 1});
    const Camera camera = Camera::framing(c.view, box, 64, 64);
    picture::drawValues(image, {0, 0, 64, 64}, camera, mesh, values, ramp);
    const picture::Projected centre = camera.project({0.5f, 0.5f, c.seen == 1 ? 0.0f : 1.0f});
    const picture::Rgb expected = ramp.colour(c.seen), seen = image.at(int(centre.x), int(centre.y));
    // Shading may darken a square seen at an angle; the hue tells the two apart.
    EXPECT_EQ(seen.r > seen.b, expected.r > expected.b) << int(c.view) << (c.nearFirst ? " near first" : " far first");
  }
}

}  // namespace
