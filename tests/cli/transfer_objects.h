// Small objects for transfers through the command line: two quads that share
// an edge, in an old version that carries the maps and a new one to copy
// them onto.
//
//   0 ---- 1 ---- 2
//   |  A   |  B   |
//   3 ---- 4 ---- 5
//
// The UV map has a seam along edge 1-4: points 1 and 4 hold a separate value
// on quad B (polygon 1).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mesh/object.h"

namespace clitest {

inline constexpr std::array<mesh::Vec3, 6> quadPoints = {
    {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};

// offsets[p] moves point p; every point stays where quadPoints has it without.
inline mesh::Object quadPair(const std::string& layerName, const std::vector<mesh::Vec3>& offsets = {},
                                std::int32_t layerNumber = 0) {
  mesh::Object object;
  object.layers.push_back({layerNumber, 0, {}, layerName, std::nullopt});
  for (std::size_t p = 0; p < quadPoints.size(); ++p) {
    mesh::Vec3 at = quadPoints[p];
    if (p < offsets.size()) at = {at.x + offsets[p].x, at.y + offsets[p].y, at.z + offsets[p].z};
    object.points.push_back({at, 0, false});
  }
  object.polygons.add({mesh::typeCode("FACE"), 0, 0, {0, 1, 4, 3}});
  object.polygons.add({mesh::typeCode("FACE"), 0, 0, {1, 2, 5, 4}});
  return object;
}

// A weight of base + p / 10 on every point p.
inline void addWeights(mesh::Object& object, const std::string& name, float base) {
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), name, 1);
  for (std::uint32_t p = 0; p < quadPoints.size(); ++p) {
    const float value = base + float(p) / 10;
    weight.set(p, &value);
  }
}

// UVs from the positions plus offset; with seams, points 1 and 4 also hold a value of their own on quad B.
inline void addUvs(mesh::Object& object, float offset, bool seams) {
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < quadPoints.size(); ++p) {
    const float value[2] = {float(quadPoints[p].x) / 2 + offset, float(quadPoints[p].y) + offset};
    uv.set(p, value);
  }
  if (!seams) return;
  const float top[2] = {0.9f + offset, 1.0f}, bottom[2] = {0.9f + offset, 0.0f};
  uv.setOnPolygon(1, 1, top);
  uv.setOnPolygon(4, 1, bottom);
}

// The old model: weights "Arm" and UVs with the seam.
inline mesh::Object oldQuads() {
  mesh::Object object = quadPair("Old");
  addWeights(object, "Arm", 0);
  addUvs(object, 0, true);
  return object;
}

// A grid of quads in one layer: (columns + 1) × (rows + 1) points, point
// (i, j) numbered j * (columns + 1) + i at place(i, j); a quad whose lower
// corner is (i, j) is left out where skip(i, j).
inline mesh::Object sheet(const std::string& name, int columns, int rows, const std::function<mesh::Vec3(int, int)>& place,
                   const std::function<bool(int, int)>& skip = {}) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, name, std::nullopt});
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) object.points.push_back({place(i, j), 0, false});
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      if (skip && skip(i, j)) continue;
      const auto a = std::uint32_t(j * (columns + 1) + i), b = a + 1, d = a + std::uint32_t(columns + 1), c = d + 1;
      object.polygons.add({mesh::typeCode("FACE"), 0, 0, {a, b, c, d}});
    }
  return object;
}

// Each point p of object gets value(position of p) in a map of the type.
inline void addValues(mesh::Object& object, const char (&type)[5], const std::string& name, int dimension,
               const std::function<std::vector<float>(const mesh::Vec3&)>& value) {
  mesh::VertexMap& map = object.addMap(mesh::typeCode(type), name, dimension);
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const std::vector<float> v = value(object.points[p].position);
    if (type == std::string("PICK")) {
      if (v[0] >= 0.5f) map.set(p, nullptr);
    } else {
      map.set(p, v.data());
    }
  }
}

inline std::optional<std::vector<float>> mapValue(const mesh::Object& object, const char (&type)[5],
                                                  const std::string& name, std::uint32_t point,
                                                  std::optional<std::uint32_t> polygon = {}) {
  const mesh::VertexMap* map = object.findMap(mesh::typeCode(type), name);
  if (map == nullptr) return std::nullopt;
  std::vector<float> values(std::size_t(map->dimension()));
  bool found = polygon ? map->getOnPolygon(point, *polygon, values.data()) : map->get(point, values.data());
  return found ? std::optional(values) : std::nullopt;
}

}  // namespace clitest
