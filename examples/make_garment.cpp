// Makes examples/body.lwo and examples/garment.lwo, the worked example of
// `brackwen transfer --sample surface`: an arm, a tube of 12 sides and 9
// rings carrying weights and a UV map with a seam, and a sleeve over it
// modelled apart (8 sides, 5 rings, a little wider, turned half a side),
// whose points lie on none of the arm's. The sleeve has a rough UV layout
// of its own, seam and all, for the transfer to replace.
//
//   make_garment body|garment OUT.lwo        writes one of them
//   make_garment --check body|garment FILE   exits 1 unless FILE holds exactly what it would write
#include <algorithm>
#include <cmath>
#include <vector>

#include "examples/example_pair.h"

namespace {

using mesh::typeCode;

constexpr double pi = 3.14159265358979323846;

struct Tube {
  std::uint32_t sides, rings;
  double radius, bottom, top, turn;  // turn: a share of one side
};

// A tube of FACE quads around the y axis; UVs per point (u around, v up),
// with the seam where it closes: the closing quads give the side-0 points u = 1.
mesh::Object tube(const Tube& shape, const std::string& layer) {
  mesh::Object object;
  object.layers.push_back({0, 0, {0, 0, 0}, layer, std::nullopt});
  auto at = [&](std::uint32_t ring, std::uint32_t side) { return ring * shape.sides + side % shape.sides; };
  for (std::uint32_t ring = 0; ring < shape.rings; ++ring)
    for (std::uint32_t side = 0; side < shape.sides; ++side) {
      const double angle = 2 * pi * (side + shape.turn) / shape.sides;
      const double y = shape.bottom + (shape.top - shape.bottom) * ring / (shape.rings - 1);
      object.points.push_back({{shape.radius * std::cos(angle), y, shape.radius * std::sin(angle)}, 0});
    }
  for (std::uint32_t ring = 0; ring + 1 < shape.rings; ++ring)
    for (std::uint32_t side = 0; side < shape.sides; ++side)
      object.polygons.add({typeCode("FACE"), 0, 0, {at(ring, side), at(ring, side + 1), at(ring + 1, side + 1), at(ring + 1, side)}});
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t ring = 0; ring < shape.rings; ++ring)
    for (std::uint32_t side = 0; side < shape.sides; ++side) {
      const float texture[2] = {float(side) / float(shape.sides), float(ring) / float(shape.rings - 1)};
      uv.set(at(ring, side), texture);
    }
  for (std::uint32_t ring = 0; ring + 1 < shape.rings; ++ring) {
    const std::uint32_t closing = ring * shape.sides + shape.sides - 1;
    for (std::uint32_t r : {ring, ring + 1}) {
      const float texture[2] = {1.0f, float(r) / float(shape.rings - 1)};
      uv.setOnPolygon(at(r, 0), closing, texture);
    }
  }
  return object;
}

mesh::Object body() {
  mesh::Object object = tube({12, 9, 1.0, 0, 4, 0}, "Arm");
  mesh::VertexMap& shoulder = object.addMap(typeCode("WGHT"), "Shoulder", 1);
  mesh::VertexMap& elbow = object.addMap(typeCode("WGHT"), "Elbow", 1);
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const double y = object.points[p].position.y;
    const auto up = float(y / 4), bend = float(std::max(0.0, 1 - std::fabs(y - 2)));
    shoulder.set(p, &up);
    if (bend > 0) elbow.set(p, &bend);
  }
  return object;
}

mesh::Object garment() {
  mesh::Object object = tube({8, 5, 1.1, 0.5, 3.5, 0.5}, "Sleeve");
  mesh::VertexMap& uv = object.maps[0];
  // A rough layout: everything squeezed into the lower half of the square.
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    float value[2];
    uv.get(p, value);
    value[1] *= 0.5f;
    uv.set(p, value);
  }
  return object;
}

}  // namespace

int main(int argc, char** argv) {
  return examples::writeOrCheck("make_garment", argc, argv, {{"body", "Skin", body}, {"garment", "Cloth", garment}});
}
