// Makes examples/arm.lwo: a square tube of three rings in two layers of one
// surface, the same positions in both, so that every command has something to
// work on. Layer 1 ("Source") carries the maps; layer 2 ("Target", a subpatch
// cage, child of layer 1) has a weight map on two points only and a first,
// rough UV layout with its own seam, which a transfer replaces. With --lwo3
// the same object in the Modeler's newer format (examples/arm-lwo3.lwo): the
// same chunks of layers, points, polygons and maps, the surface a nested form.
//
//   make_arm [--lwo3] OUT.lwo        writes the object
//   make_arm --check [--lwo3] FILE   exits 1 unless FILE holds exactly what it would write
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lwo/file_io.h"
#include "lwo/new_object.h"

namespace {

using mesh::typeCode;

constexpr std::uint32_t sides = 4, rings = 3;

std::uint32_t pointAt(std::uint32_t layer, std::uint32_t ring, std::uint32_t side) {
  return layer * sides * rings + ring * sides + side % sides;
}

mesh::Object makeArm() {
  mesh::Object object;
  object.layers.push_back({0, 0, {0, 0, 0}, "Source", std::nullopt});
  object.layers.push_back({1, 0, {0, 1, 0}, "Target", 0});
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    for (std::uint32_t ring = 0; ring < rings; ++ring)
      for (std::uint32_t side = 0; side < sides; ++side) {
        const double angle = 2 * 3.14159265358979323846 * side / sides;
        object.points.push_back({{std::round(std::cos(angle)), double(ring), std::round(std::sin(angle))}, layer});
      }
    for (std::uint32_t ring = 0; ring + 1 < rings; ++ring)
      for (std::uint32_t side = 0; side < sides; ++side)
        object.polygons.add({typeCode(layer == 0 ? "FACE" : "SUBD"),
                                   0,
                                   layer,
                                   {pointAt(layer, ring, side), pointAt(layer, ring, side + 1),
                                    pointAt(layer, ring + 1, side + 1), pointAt(layer, ring + 1, side)}});
  }

  object.addMap(typeCode("WGHT"), "Shoulder", 1);
  object.addMap(typeCode("WGHT"), "Elbow", 1);
  object.addMap(typeCode("PICK"), "Top Ring", 0);
  object.addMap(typeCode("MNVW"), "base", 1);
  object.addMap(typeCode("MORF"), "Bulge", 3);
  object.addMap(typeCode("TXUV"), "UV", 2);
  mesh::VertexMap &shoulder = object.maps[0], &elbow = object.maps[1], &topRing = object.maps[2],
                     &subpatch = object.maps[3], &bulge = object.maps[4], &uv = object.maps[5];
  for (std::uint32_t ring = 0; ring < rings; ++ring)
    for (std::uint32_t side = 0; side < sides; ++side) {
      const std::uint32_t p = pointAt(0, ring, side);
      const float height = float(ring) / float(rings - 1);
      const float up = height, down = 1 - height;
      shoulder.set(p, &up);
      if (ring < rings - 1) elbow.set(p, &down);  // the top ring has no elbow weight at all
      if (ring == rings - 1) topRing.set(p, nullptr);
      const float sharp = ring == 1 ? 0.5f : 0.0f;
      subpatch.set(p, &sharp);
      if (ring == 1) {
        const mesh::Vec3& at = object.points[p].position;
        const float out[3] = {float(at.x) * 0.25f, 0, float(at.z) * 0.25f};
        bulge.set(p, out);
      }
      const float texture[2] = {float(side) / sides, height};
      uv.set(p, texture);
    }
  // The seam: the polygons closing the tube give the side-0 points u = 1, not 0.
  for (std::uint32_t ring = 0; ring + 1 < rings; ++ring) {
    const std::uint32_t closing = ring * sides + sides - 1;
    for (std::uint32_t r : {ring, ring + 1}) {
      const float texture[2] = {1.0f, float(r) / float(rings - 1)};
      uv.setOnPolygon(pointAt(0, r, 0), closing, texture);
    }
  }
  // The target's rough layout: half as wide, its seam at u = 0.75.
  const std::uint32_t targetPolygons = (rings - 1) * sides;
  for (std::uint32_t ring = 0; ring < rings; ++ring)
    for (std::uint32_t side = 0; side < sides; ++side) {
      const float texture[2] = {0.5f * float(side) / sides, float(ring) / float(rings - 1)};
      uv.set(pointAt(1, ring, side), texture);
    }
  for (std::uint32_t ring = 0; ring + 1 < rings; ++ring) {
    const std::uint32_t closing = targetPolygons + ring * sides + sides - 1;
    for (std::uint32_t r : {ring, ring + 1}) {
      const float texture[2] = {0.75f, float(r) / float(rings - 1)};
      uv.setOnPolygon(pointAt(1, r, 0), closing, texture);
    }
  }
  const float some = 0.25f;
  shoulder.set(pointAt(1, 0, 0), &some);
  shoulder.set(pointAt(1, 2, 2), &some);
  return object;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto take = [&](const char* flag) {
    auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) return false;
    args.erase(found);
    return true;
  };
  const bool check = take("--check");
  const lwo::Format format = take("--lwo3") ? lwo::Format::lwo3 : lwo::Format::lwo2;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: make_arm [--lwo3] OUT.lwo | make_arm --check [--lwo3] FILE\n");
    return 2;
  }
  const std::string& path = args[0];
  try {
    const std::vector<std::uint8_t> bytes = lwo::writeNewObject(makeArm(), {{"Skin"}, {}}, {format});
    if (check) {
      if (lwo::readFileBytes(path) == bytes) return 0;
      std::fprintf(stderr, "%s differs from what make_arm writes; run make_arm%s %s\n", path.c_str(),
                   format == lwo::Format::lwo3 ? " --lwo3" : "", path.c_str());
      return 1;
    }
    lwo::replaceFile(path, bytes);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_arm: %s\n", error.what());
    return 1;
  }
}
