// An object's points, FACE polygons and weight maps as flat little-endian
// arrays, for a peer's tool to load with no reader of our formats (see
// blender_data_transfer.py): positions.f64 (x, y, z per point), counts.u32
// (corners per polygon), corners.u32, and per weight map weight-K.f32 (NaN
// where the point holds none) with its name on line K of weights.txt, and
// per UV map uv-K.f32 (u, v per FACE corner, the corner's own value where
// its polygon has one, NaN where the point holds none) named in uvs.txt.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lwo/reader.h"

namespace {

template <typename T>
void writeArray(const std::filesystem::path& path, const std::vector<T>& values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brackwen_raw_mesh_export OBJECT.lwo FOLDER\n";
    return 2;
  }
  try {
    const mesh::Object object = lwo::readObject(argv[1]).object;
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    std::vector<double> positions;
    positions.reserve(object.points.size() * 3);
    for (const mesh::Point& point : object.points)
      positions.insert(positions.end(), {point.position.x, point.position.y, point.position.z});
    std::vector<std::uint32_t> counts, corners;
    for (std::size_t q = 0; q < object.polygons.size(); ++q) {
      if (object.polygons[q].type != mesh::typeCode("FACE")) continue;
      const auto around = object.polygons.corners(q);
      counts.push_back(std::uint32_t(around.size()));
      corners.insert(corners.end(), around.begin(), around.end());
    }
    writeArray(folder / "positions.f64", positions);
    writeArray(folder / "counts.u32", counts);
    writeArray(folder / "corners.u32", corners);
    std::ofstream names(folder / "weights.txt");
    std::size_t k = 0;
    for (const mesh::VertexMap& map : object.maps) {
      if (map.type() != mesh::typeCode("WGHT") || map.dimension() != 1) continue;
      std::vector<float> weights(object.points.size(), std::numeric_limits<float>::quiet_NaN());
      map.forEachPointValue([&](std::uint32_t p, const float* value) {
        if (p < weights.size()) weights[p] = value[0];
      });
      writeArray(folder / ("weight-" + std::to_string(k++) + ".f32"), weights);
      names << map.name() << "\n";
    }
    std::ofstream uvNames(folder / "uvs.txt");
    std::size_t u = 0;
    for (const mesh::VertexMap& map : object.maps) {
      if (map.type() != mesh::typeCode("TXUV") || map.dimension() != 2) continue;
      std::vector<float> uvs;
      uvs.reserve(corners.size() * 2);
      for (std::size_t q = 0; q < object.polygons.size(); ++q) {
        if (object.polygons[q].type != mesh::typeCode("FACE")) continue;
        for (const std::uint32_t point : object.polygons.corners(q)) {
          float value[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
          if (!map.getOnPolygon(point, std::uint32_t(q), value)) map.get(point, value);
          uvs.insert(uvs.end(), {value[0], value[1]});
        }
      }
      writeArray(folder / ("uv-" + std::to_string(u++) + ".f32"), uvs);
      uvNames << map.name() << "\n";
    }
    std::cout << folder.string() << ": " << object.points.size() << " points, " << counts.size() << " FACE polygons, "
              << k << " weight maps, " << u << " UV maps\n";
  } catch (const std::exception& failure) {
    std::cerr << "brackwen_raw_mesh_export: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
