// The shapes of object that once cost the command line time out of all
// proportion to their size, made in code for the benchmarks, the tests and
// the fuzzers' seeds: thousands of maps on a panel, polygons of a thousand
// corners, polygons drawn over each other, and objects large enough to run
// a command out of memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/object.h"

namespace bench {

// Layer 1 "Source" and layer 2 "Target", a quad each at the same place, and
// maps weight maps "Weight 0", "Weight 1", ... with a value on every point:
// 0.75 on the source's, 0.25 on the target's.
inline mesh::Object manyWeightMaps(std::size_t maps) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    for (int i = 0; i < 4; ++i) object.points.push_back({{double(i % 2), double(i / 2), 0}, layer, false});
    object.polygons.add({mesh::typeCode("FACE"), 0, layer, {4 * layer, 4 * layer + 1, 4 * layer + 3, 4 * layer + 2}});
  }
  for (std::size_t m = 0; m < maps; ++m) {
    mesh::VertexMap& map = object.addMap(mesh::typeCode("WGHT"), "Weight " + std::to_string(m), 1);
    for (std::uint32_t p = 0; p < 8; ++p) {
      const float value = p < 4 ? 0.75f : 0.25f;
      map.set(p, &value);
    }
  }
  return object;
}

// Layer 1 "Source" and layer 2 "Target", each polygons discs of corners
// corners side by side, the target's at the source's places with its points
// numbered the other way round. UV map "UV" holds a value on every source
// point and none on the target's; every other source disc has a seam, its
// first half of corners holding per-polygon values of their own.
inline mesh::Object largePolygons(std::size_t polygons, std::size_t corners) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  const double step = 2 * 3.14159265358979323846 / double(corners);
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::size_t d = 0; d < polygons; ++d) {
      const auto first = std::uint32_t(object.points.size());
      for (std::size_t c = 0; c < corners; ++c) {
        const std::size_t at = layer == 0 ? c : corners - 1 - c;
        object.points.push_back(
            {{3.0 * double(d) + std::cos(step * double(at)), std::sin(step * double(at)), 0}, layer, false});
      }
      mesh::Polygon disc{mesh::typeCode("FACE"), 0, layer, {}};
      for (std::size_t c = 0; c < corners; ++c)
        disc.corners.push_back(first + std::uint32_t(layer == 0 ? c : corners - 1 - c));
      const std::uint32_t polygon = object.polygons.add(disc);
      if (layer != 0) continue;
      for (std::size_t c = 0; c < corners; ++c) {
        const float value[2] = {float(std::cos(step * double(c))) / 2 + 0.5f, float(std::sin(step * double(c))) / 2 + 0.5f};
        uv.set(first + std::uint32_t(c), value);
        if (d % 2 == 1 && c < corners / 2) {
          const float seam[2] = {value[0] + 0.25f, value[1]};
          uv.setOnPolygon(first + std::uint32_t(c), polygon, seam);
        }
      }
    }
  return object;
}

// One layer, its four points a unit square and copies quads over them all,
// each the whole object: every copy covers the picture that frames it.
// Weight map "Weight" holds 0, 1/3, 2/3 and 1 on the corners.
inline mesh::Object stackedQuads(std::size_t copies) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Stack", std::nullopt});
  for (int i = 0; i < 4; ++i) object.points.push_back({{double(i == 1 || i == 2), double(i >= 2), 0}, 0, false});
  for (std::size_t q = 0; q < copies; ++q) object.polygons.add({mesh::typeCode("FACE"), 0, 0, {0, 1, 2, 3}});
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  for (std::uint32_t p = 0; p < 4; ++p) {
    const float value = float(p) / 3;
    weight.set(p, &value);
  }
  return object;
}

// Layer 1 "Source" and layer 2 "Target", each a grid of side by side points
// (side * side of them, rounded up from points) in triangles, the target's
// coincident with the source's. Weight maps "Weight" and "Other", UV map
// "UV" and morph "Morph" hold a value on every source point: every report
// lists each.
inline mesh::Object coincidentGrids(std::size_t points) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(std::max<std::size_t>(points, 4)))));
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  mesh::VertexMap& other = object.addMap(mesh::typeCode("WGHT"), "Other", 1);
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  mesh::VertexMap& morph = object.addMap(mesh::typeCode("MORF"), "Morph", 3);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const auto first = std::uint32_t(object.points.size());
    for (std::uint32_t row = 0; row < side; ++row)
      for (std::uint32_t column = 0; column < side; ++column) {
        const auto point = std::uint32_t(object.points.size());
        object.points.push_back({{double(column), double(row), 0}, layer, false});
        if (layer != 0) continue;
        const float value = float(column) / float(side), rest = 1 - value, at[2] = {value, float(row) / float(side)},
                    moved[3] = {0, 0, value};
        weight.set(point, &value);
        other.set(point, &rest);
        uv.set(point, at);
        morph.set(point, moved);
      }
    for (std::uint32_t row = 0; row + 1 < side; ++row)
      for (std::uint32_t column = 0; column + 1 < side; ++column) {
        const std::uint32_t corner = first + row * side + column;
        object.polygons.add({mesh::typeCode("FACE"), 0, layer, {corner, corner + 1, corner + side}});
        object.polygons.add({mesh::typeCode("FACE"), 0, layer, {corner + 1, corner + side + 1, corner + side}});
      }
  }
  return object;
}

// Layer 1 "Source", a sphere of radius 1 at the origin in about
// spherePoints points (rings of quads, triangles at the poles), weight map
// "Weight" on every point; layer 2 "Target", centrePoints points within a
// hundredth of the radius of the centre, each about as far from every
// polygon of the sphere as from any other: a closest-point search that
// cannot rule polygons out by their boxes looks at them all.
inline mesh::Object pointsInsideASphere(std::size_t spherePoints, std::size_t centrePoints) {
  const double pi = 3.14159265358979323846;
  const auto rings = std::uint32_t(std::max(2.0, std::round(std::sqrt(double(spherePoints) / 2)))),
             segments = 2 * rings;
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt});
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  auto add = [&](double x, double y, double z) {
    const auto point = std::uint32_t(object.points.size());
    object.points.push_back({{x, y, z}, 0, false});
    const float value = float(z + 1) / 2;
    weight.set(point, &value);
    return point;
  };
  const std::uint32_t top = add(0, 0, 1);
  for (std::uint32_t ring = 1; ring < rings; ++ring)
    for (std::uint32_t segment = 0; segment < segments; ++segment) {
      const double polar = pi * double(ring) / double(rings), around = 2 * pi * double(segment) / double(segments);
      add(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around), std::cos(polar));
    }
  const std::uint32_t bottom = add(0, 0, -1);
  auto at = [&](std::uint32_t ring, std::uint32_t segment) { return 1 + (ring - 1) * segments + segment % segments; };
  for (std::uint32_t segment = 0; segment < segments; ++segment) {
    object.polygons.add({mesh::typeCode("FACE"), 0, 0, {top, at(1, segment), at(1, segment + 1)}});
    for (std::uint32_t ring = 1; ring + 1 < rings; ++ring)
      object.polygons.add({mesh::typeCode("FACE"), 0, 0,
                           {at(ring, segment), at(ring + 1, segment), at(ring + 1, segment + 1), at(ring, segment + 1)}});
    object.polygons.add({mesh::typeCode("FACE"), 0, 0, {at(rings - 1, segment + 1), at(rings - 1, segment), bottom}});
  }
  // Spread evenly through the small ball: a spiral of directions, radii by the cube root.
  for (std::size_t k = 0; k < centrePoints; ++k) {
    const double share = (double(k) + 0.5) / double(centrePoints), z = 1 - 2 * share, around = double(k) * 2.39996322972865332;
    const double r = 0.01 * std::cbrt(share), across = std::sqrt(std::max(0.0, 1 - z * z));
    object.points.push_back({{r * across * std::cos(around), r * across * std::sin(around), r * z}, 1, false});
  }
  return object;
}

}  // namespace bench
