// The rasterizer on its own arrays: shared edges leave no gaps, nearer
// triangles hide farther ones whatever the order they come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A fan of triangles from one corner of a disc, as a polygon of many corners
// is drawn: long slivers whose bounds each cover much of the disc's.
Mesh discFan(int corners) {
  Mesh mesh;
  for (int c = 0; c < corners; ++c) {
    const double angle = 2 * 3.14159265358979323846 * c / corners;
    mesh.positions.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
  }
  for (int c = 1; c + 1 < corners; ++c)
    mesh.triangles.insert(mesh.triangles.end(), {0u, std::uint32_t(c), std::uint32_t(c + 1)});
  return mesh;
}

// A layer of copies squares over each other, each nearer than the last.
Mesh stackedSquares(int copies) {
  Mesh mesh;
  for (int k = 0; k < copies; ++k) {
    const auto first = std::uint32_t(mesh.positions.size());
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
      mesh.positions.push_back({x, y, -0.01f * float(k)});
    mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  return mesh;
}

// The rasterizer visits the pixel centres inside each triangle alone, row by
// row: the work of a polygon of 1,023 corners is its area, not the sum of its
// slivers' bounds; and the work it foretells without drawing bounds what it does.
TEST(Rasterizer, WorksInTheTrianglesAreaAndForetellsItsWork) {
  struct Case {
    const char* what;
    Mesh mesh;
    View view;
    std::uint64_t layers;  // triangles over each pixel drawn
  };
  const Case cases[] = {
      {"a disc of 1,023 corners", discFan(1023), View::front, 1},
      {"a disc of 1,023 corners in perspective", discFan(1023), View::persp, 1},
      {"25 squares over each other", stackedSquares(25), View::front, 25},
  };
  constexpr int side = 256;
  const ColourRamp ramp = ColourRamp::perceptual(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    for (const Vec3f& p : c.mesh.positions) box.add(p);
    const Camera camera = Camera::framing(c.view, box, side, side);
    Image image(side, side, picture::colours::background);
    const std::vector<float> values(c.mesh.triangles.size(), 0.5f);
    const picture::RasterWork work = picture::drawValues(image, {0, 0, side, side}, camera, c.mesh, values, ramp);
    std::uint64_t drawn = 0, boundsArea = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) drawn += image.at(x, y) != picture::colours::background;
    const std::size_t triangles = c.mesh.triangleCount();
    for (std::size_t t = 0; t < triangles; ++t) {
      float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
      for (int k = 0; k < 3; ++k) {
        const picture::Projected p = camera.project(c.mesh.positions[c.mesh.triangles[3 * t + std::size_t(k)]]);
        low[0] = std::min(low[0], p.x), low[1] = std::min(low[1], p.y);
        high[0] = std::max(high[0], p.x), high[1] = std::max(high[1], p.y);
      }
      boundsArea += std::uint64_t((high[0] - low[0] + 1) * (high[1] - low[1] + 1));
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_LE(work.pixels, c.layers * drawn) << "each pixel of each layer once";
    EXPECT_LE(work.rows, std::uint64_t(side) * triangles);
    if (c.layers == 1) {
      EXPECT_LT(20 * work.pixels, boundsArea) << "far less than every sliver's bounds";
    }
    const std::uint64_t foretold = picture::drawingWork({0, 0, side, side}, camera, c.mesh);
    EXPECT_GE(foretold, work.pixels + work.rows);
    EXPECT_LE(foretold, 3 * (work.pixels + work.rows)) << "and not far more";
  }
}

}  // namespace
