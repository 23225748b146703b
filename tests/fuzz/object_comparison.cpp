/*
 * Compares two objects by content and describes the first mismatch in words, or returns nothing
 * when they agree. Layers, points and polygons are matched by index, so their order counts. Vertex
 * maps are first gathered into sorted tables keyed by type and name, so neither the order of the
 * maps nor the order in which they yield their values matters. Floating-point numbers are compared
 * as bit patterns throughout. Neither object is changed.
 */
#include "tests/fuzz/object_comparison.h"

#include <algorithm>
#include <bit>
#include <map>
#include <utility>
#include <vector>

namespace fuzzing {
namespace {

using mesh::Object;
using mesh::VertexMap;

// Values as bits, so that NaN payloads and -0 count, and NaN equals itself.
using Bits = std::vector<std::uint32_t>;

// One map's values in sorted form. The keys of polygons are point first, then polygon, the order
// in which forEachPolygonValue passes them.
struct MapValues {
  int dimension = 0;
  std::map<std::uint32_t, Bits> points;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bits> polygons;
  bool empty() const { return points.empty() && polygons.empty(); }
};

// With dimension 0 the result is empty and values is not read, so for such a map only the presence
// of an entry can differ.
Bits bits(const float* values, int dimension) {
  Bits out(static_cast<std::size_t>(dimension));
  for (std::size_t d = 0; d < out.size(); ++d) out[d] = std::bit_cast<std::uint32_t>(values[d]);
  return out;
}

std::map<std::pair<mesh::TypeCode, std::string>, MapValues> valuesOf(const Object& object) {
  std::map<std::pair<mesh::TypeCode, std::string>, MapValues> all;
  for (const VertexMap& map : object.maps) {
    // Creates the entry even if the map holds no values, so firstDifference still sees its key.
    // Maps sharing type and name fall into one entry, where a later value replaces an earlier one
    // on the same point.
    MapValues& values = all[{map.type(), map.name()}];
    values.dimension = map.dimension();
    map.forEachPointValue([&](std::uint32_t p, const float* v) { values.points[p] = bits(v, map.dimension()); });
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t q, const float* v) {
      values.polygons[{p, q}] = bits(v, map.dimension());
    });
  }
  return all;
}

// With == a 0.0 that came back as -0.0 would pass, and a NaN would differ from itself.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool sameBits(const mesh::Vec3& a, const mesh::Vec3& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

std::string mapText(const std::pair<mesh::TypeCode, std::string>& key) {
  return mesh::typeText(key.first) + " map \"" + key.second + "\"";
}

std::optional<std::string> mapDifference(const std::pair<mesh::TypeCode, std::string>& key, const MapValues& written,
                                         const MapValues& readBack) {
  if (written.dimension != readBack.dimension)
    return mapText(key) + ": dimension " + std::to_string(written.dimension) + " written, " +
           std::to_string(readBack.dimension) + " read back";
  for (const auto& [point, values] : written.points) {
    auto found = readBack.points.find(point);
    if (found == readBack.points.end()) return mapText(key) + ": point " + std::to_string(point) + " lost its value";
    if (found->second != values) return mapText(key) + ": point " + std::to_string(point) + " reads back otherwise";
  }
  // Every written point was found above, so readBack holds at least as many and the unsigned
  // subtraction cannot wrap: 3 written and 5 read back gives "2 point values appeared".
  if (readBack.points.size() != written.points.size())
    return mapText(key) + ": " + std::to_string(readBack.points.size() - written.points.size()) +
           " point values appeared";
  for (const auto& [pair, values] : written.polygons) {
    auto found = readBack.polygons.find(pair);
    std::string where = "point " + std::to_string(pair.first) + " on polygon " + std::to_string(pair.second);
    if (found == readBack.polygons.end()) return mapText(key) + ": " + where + " lost its value";
    if (found->second != values) return mapText(key) + ": " + where + " reads back otherwise";
  }
  if (readBack.polygons.size() != written.polygons.size())
    return mapText(key) + ": " + std::to_string(readBack.polygons.size() - written.polygons.size()) +
           " per-polygon values appeared";
  return std::nullopt;
}

}  // namespace

// Each count is checked before its loop, because the loops index both objects with the same
// number.
std::optional<std::string> firstDifference(const Object& written, const Object& readBack) {
  if (written.layers.size() != readBack.layers.size())
    return std::to_string(written.layers.size()) + " layers written, " + std::to_string(readBack.layers.size()) +
           " read back";
  for (std::size_t i = 0; i < written.layers.size(); ++i) {
    const mesh::Layer &a = written.layers[i], &b = readBack.layers[i];
    if (a.number != b.number || a.flags != b.flags || !sameBits(a.pivot, b.pivot) || a.name != b.name ||
        a.parent != b.parent)
      return "layer " + std::to_string(i) + " (\"" + a.name + "\") reads back otherwise";
  }
  if (written.points.size() != readBack.points.size())
    return std::to_string(written.points.size()) + " points written, " + std::to_string(readBack.points.size()) +
           " read back";
  for (std::size_t p = 0; p < written.points.size(); ++p)
    if (!sameBits(written.points[p].position, readBack.points[p].position) ||
        written.points[p].layer != readBack.points[p].layer)
      return "point " + std::to_string(p) + " reads back otherwise";
  if (written.polygons.size() != readBack.polygons.size())
    return std::to_string(written.polygons.size()) + " polygons written, " + std::to_string(readBack.polygons.size()) +
           " read back";
  for (std::size_t q = 0; q < written.polygons.size(); ++q) {
    // Corners are compared in sequence, so 0 1 2 read back as 1 2 0 counts as a difference.
    const mesh::PolygonTable::View a = written.polygons[q], b = readBack.polygons[q];
    if (a.type != b.type || a.flags != b.flags || a.layer != b.layer || !std::ranges::equal(a.corners, b.corners))
      return "polygon " + std::to_string(q) + " reads back otherwise";
  }

  auto before = valuesOf(written), after = valuesOf(readBack);
  for (const auto& [key, values] : before) {
    auto found = after.find(key);
    if (found == after.end()) {
      if (values.empty()) continue;  // a map without values has nothing to write
      return mapText(key) + " was lost";
    }
    if (auto difference = mapDifference(key, values, found->second)) return difference;
  }
  // The first loop looks up only written keys, so extra maps surface here. Unlike a lost map, an
  // extra one is reported even when it has no values.
  for (const auto& [key, values] : after)
    if (!before.count(key)) return mapText(key) + " appeared";
  return std::nullopt;
}

}  // namespace fuzzing
