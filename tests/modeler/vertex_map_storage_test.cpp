// The flat vertex-map storage against a literal one: ordered maps from a
// point, or a point and a polygon, to its values, and the order in which
// each per-polygon key was first set. Random operation sequences over point
// numbers that keep a map dense, make it sparse, and turn it back.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/object.h"

namespace {

using mesh::VertexMap;
using Values = std::vector<float>;
using PolygonKey = std::pair<std::uint32_t, std::uint32_t>;

// What a vertex map holds, written the plain way.
struct LiteralMap {
  int dimension;
  std::map<std::uint32_t, Values> points;
  std::map<PolygonKey, Values> polygonValues;
  // Keys in the order of their first set; a key keeps its place while it
  // is removed and set again, and loses it when truncation drops it.
  std::vector<PolygonKey> polygonOrder;

  void setOnPolygon(PolygonKey key, Values values) {
    bool known = false;
    for (const PolygonKey& k : polygonOrder) known = known || k == key;
    if (!known) polygonOrder.push_back(key);
    polygonValues[key] = std::move(values);
  }
  void truncate(std::uint32_t pointEnd, std::uint32_t polygonEnd) {
    std::erase_if(points, [&](const auto& entry) { return entry.first >= pointEnd; });
    std::vector<PolygonKey> kept;
    for (const PolygonKey& key : polygonOrder)
      if (polygonValues.contains(key) && key.first < pointEnd && key.second < polygonEnd) kept.push_back(key);
    std::erase_if(polygonValues, [&](const auto& entry) {
      return entry.first.first >= pointEnd || entry.first.second >= polygonEnd;
    });
    polygonOrder = kept;
  }
};

std::optional<Values> pointOf(const VertexMap& map, std::uint32_t point) {
  Values out(std::size_t(map.dimension()) + 1, -7.0f);  // one more: nothing written past the dimension
  if (!map.get(point, out.data())) return std::nullopt;
  EXPECT_EQ(out.back(), -7.0f) << "point " << point;
  out.pop_back();
  return out;
}

std::optional<Values> polygonOf(const VertexMap& map, PolygonKey key) {
  Values out(std::size_t(map.dimension()) + 1, -7.0f);
  if (!map.getOnPolygon(key.first, key.second, out.data())) return std::nullopt;
  EXPECT_EQ(out.back(), -7.0f) << "point " << key.first << " polygon " << key.second;
  out.pop_back();
  return out;
}

// Every way of reading the map tells what the literal map holds.
void expectSame(const VertexMap& map, const LiteralMap& literal, const std::vector<std::uint32_t>& probes) {
  EXPECT_EQ(map.pointValueCount(), literal.points.size());
  EXPECT_EQ(map.polygonValueCount(), literal.polygonValues.size());
  for (std::uint32_t point : probes) {
    const auto held = literal.points.find(point);
    const std::optional<Values> expected =
        held == literal.points.end() ? std::nullopt : std::optional<Values>(held->second);
    EXPECT_EQ(map.has(point), expected.has_value()) << "point " << point;
    EXPECT_EQ(pointOf(map, point), expected) << "point " << point;
  }
  std::vector<std::pair<std::uint32_t, Values>> visited, expected;
  map.forEachPointValue([&](std::uint32_t point, const float* values) {
    visited.push_back({point, Values(values, values + map.dimension())});
  });
  for (const auto& [point, values] : literal.points) expected.push_back({point, values});
  EXPECT_EQ(visited, expected) << "points in ascending order";

  // A window of points, as the writer reads a layer's.
  const std::uint32_t begin = probes.empty() ? 0 : probes[probes.size() / 3], end = begin + 40;
  visited.clear();
  expected.clear();
  map.forEachPointValueIn(begin, end, [&](std::uint32_t point, const float* values) {
    visited.push_back({point, Values(values, values + map.dimension())});
  });
  for (auto it = literal.points.lower_bound(begin); it != literal.points.end() && it->first < end; ++it)
    expected.push_back({it->first, it->second});
  EXPECT_EQ(visited, expected) << "points " << begin << " to " << end;

  std::vector<std::pair<PolygonKey, Values>> polygonVisits, polygonExpected;
  map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float* values) {
    polygonVisits.push_back({{point, polygon}, Values(values, values + map.dimension())});
  });
  for (const PolygonKey& key : literal.polygonOrder)
    if (const auto held = literal.polygonValues.find(key); held != literal.polygonValues.end())
      polygonExpected.push_back({key, held->second});
  EXPECT_EQ(polygonVisits, polygonExpected) << "per-polygon values in the order they were first set";
  for (const auto& [key, values] : literal.polygonValues) EXPECT_EQ(polygonOf(map, key), values);
}

struct Shape {
  const char* name;
  int dimension;
  std::uint32_t span;  // point numbers below this, mostly; a few far beyond
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class VertexMapStorage : public ::testing::TestWithParam<Shape> {};

TEST_P(VertexMapStorage, AgreesWithTheLiteralMapOnRandomOperations) {
  const Shape shape = GetParam();
  std::mt19937_64 random(0x5107a6e + std::uint64_t(shape.dimension) * 131 + shape.span);
  for (int sequence = 0; sequence < 60; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    VertexMap map(mesh::typeCode("TXUV"), "UV", shape.dimension);
    LiteralMap literal{shape.dimension, {}, {}, {}};
    std::vector<std::uint32_t> probes;
    // Far points now and then: the map goes sparse, and dense again as it fills.
    auto point = [&] {
      const std::uint32_t p = random() % 16 == 0 ? std::uint32_t(random() % 5'000'000) : std::uint32_t(random() % shape.span);
      probes.push_back(p);
      return p;
    };
    auto values = [&] {
      Values v(std::size_t(shape.dimension));
      for (float& x : v) x = float(int(random() % 2001) - 1000) / 8.0f;
      return v;
    };
    // Half the maps begin as a file gives a whole layer's values: every point, in order.
    if (sequence % 2 == 0)
      for (std::uint32_t p = 0, count = std::uint32_t(random() % (shape.span + 1)); p < count; ++p) {
        const Values v = values();
        map.set(p, v.data());
        literal.points[p] = v;
        probes.push_back(p);
      }
    const int operations = 1 + int(random() % 300);
    for (int op = 0; op < operations; ++op) {
      switch (random() % 10) {
        case 0: case 1: case 2: {
          const std::uint32_t p = point();
          const Values v = values();
          map.set(p, v.data());
          literal.points[p] = v;
          break;
        }
        case 3: {
          const std::uint32_t p = point();
          EXPECT_EQ(map.remove(p), literal.points.erase(p) == 1) << "remove " << p;
          break;
        }
        case 4: {  // through the slot, as an edit's writes are applied
          const std::uint32_t p = point();
          const Values v = values();
          const std::uint32_t slot = map.slotOf(p);
          if (slot == VertexMap::noSlot) {
            map.addSlot(p, v.data());
          } else if (random() % 2 == 0) {
            map.setAt(slot, v.data());
          } else {
            EXPECT_EQ(map.removeAt(slot), literal.points.contains(p)) << "removeAt " << p;
            literal.points.erase(p);
            break;
          }
          literal.points[p] = v;
          break;
        }
        case 5: case 6: {
          const PolygonKey key{point(), std::uint32_t(random() % 12)};
          const Values v = values();
          map.setOnPolygon(key.first, key.second, v.data());
          literal.setOnPolygon(key, v);
          break;
        }
        case 7: {
          // Mostly keys that were set before, so that removal and re-setting meet.
          PolygonKey key{point(), std::uint32_t(random() % 12)};
          if (!literal.polygonOrder.empty() && random() % 4 != 0)
            key = literal.polygonOrder[random() % literal.polygonOrder.size()];
          EXPECT_EQ(map.removeOnPolygon(key.first, key.second), literal.polygonValues.erase(key) == 1);
          break;
        }
        case 8: {
          if (literal.polygonOrder.empty()) break;
          const PolygonKey key = literal.polygonOrder[random() % literal.polygonOrder.size()];
          const Values v = values();
          map.setOnPolygon(key.first, key.second, v.data());
          literal.setOnPolygon(key, v);
          break;
        }
        default: {
          if (random() % 8 != 0) break;  // rare: it rebuilds the map
          const std::uint32_t pointEnd = std::uint32_t(random() % (shape.span + 1));
          const std::uint32_t polygonEnd = std::uint32_t(random() % 13);
          map.truncate(pointEnd, polygonEnd);
          literal.truncate(pointEnd, polygonEnd);
          break;
        }
      }
    }
    for (int extra = 0; extra < 20; ++extra) point();  // and points never touched
    expectSame(map, literal, probes);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Modeler, VertexMapStorage,
                         ::testing::Values(Shape{"selection_set_few_points", 0, 24}, Shape{"weight_few_points", 1, 24},
                                           Shape{"uv_hundreds_of_points", 2, 400},
                                           Shape{"morph_thousands_of_points", 3, 3000}),
                         [](const ::testing::TestParamInfo<Shape>& param) { return std::string(param.param.name); });

}  // namespace
