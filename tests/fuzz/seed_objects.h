// Objects the fuzz targets start from, built byte by byte: every kind of map
// and per-polygon values, several layers and point lists, 4-byte VX indexes,
// odd lengths and pad bytes, VMPA, PTAG, unknown chunks, and scenes each
// command has work in; each in LWO2 and in LWO3, and LWO3 ones with nested
// surface, clip and envelope forms and OTAGs; and the shapes that once cost
// time out of all proportion to their size (bench/hostile_objects.h): many
// maps, a polygon of many corners, quads over each other. Written out by
// write_fuzz_seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

struct SeedObject {
  std::string name;  // a file name without folder
  std::vector<std::uint8_t> bytes;
};

std::vector<SeedObject> seedObjects();

}  // namespace fuzzing
