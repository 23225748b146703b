// The flat vertex-map storage against a literal one: ordered maps from a
// point, or a point and a polygon, to its values, and the order in which
// each per-polygon key was first set. Random operation sequences over point
// numbers that keep a map dense, make it sparse, and turn it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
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

// Random operations on map and literal alike, in the same order; every point
// named is added to probes. wholeLayer: the map begins as a file gives a whole
// layer's values (every point, in order); operations: how many follow; low:
// where the points mostly named begin.
void fillRandomly(VertexMap& map, LiteralMap& literal, std::vector<std::uint32_t>& probes, std::mt19937_64& random,
                  const Shape& shape, bool wholeLayer, int operations, std::uint32_t low = 0) {
  auto point = [&] {
    const std::uint32_t p =
        random() % 16 == 0 ? std::uint32_t(random() % 5'000'000) : low + std::uint32_t(random() % shape.span);
    probes.push_back(p);
    return p;
  };
  auto values = [&] {
    Values v(std::size_t(shape.dimension));
    for (float& x : v) x = float(int(random() % 2001) - 1000) / 8.0f;
    return v;
  };
  if (wholeLayer)
    for (std::uint32_t p = 0, count = std::uint32_t(random() % (shape.span + 1)); p < count; ++p) {
      const Values v = values();
      map.set(p, v.data());
      literal.points[p] = v;
      probes.push_back(p);
    }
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
        const std::uint32_t pointEnd = low + std::uint32_t(random() % (shape.span + 1));
        const std::uint32_t polygonEnd = std::uint32_t(random() % 13);
        map.truncate(pointEnd, polygonEnd);
        literal.truncate(pointEnd, polygonEnd);
        break;
      }
    }
  }
}

TEST_P(VertexMapStorage, AgreesWithTheLiteralMapOnRandomOperations) {
  const Shape shape = GetParam();
  std::mt19937_64 random(0x5107a6e + std::uint64_t(shape.dimension) * 131 + shape.span);
  for (int sequence = 0; sequence < 60; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    VertexMap map(mesh::typeCode("TXUV"), "UV", shape.dimension);
    LiteralMap literal{shape.dimension, {}, {}, {}};
    std::vector<std::uint32_t> probes;
    // Half the maps begin as a file gives a whole layer's values.
    fillRandomly(map, literal, probes, random, shape, sequence % 2 == 0, 1 + int(random() % 300));
    for (int extra = 0; extra < 20; ++extra)  // and points never touched
      probes.push_back(random() % 16 == 0 ? std::uint32_t(random() % 5'000'000) : std::uint32_t(random() % shape.span));
    expectSame(map, literal, probes);
    if (HasFailure()) return;
  }
}

// A second object's map appended past the first's points, as the command
// line appends a source object: the same as setting each of its values at
// its moved place, whatever index either map keeps.
TEST_P(VertexMapStorage, AppendsAnotherMapShiftedAsItsValuesOneByOne) {
  const Shape shape = GetParam();
  std::mt19937_64 random(0xa99e4d + std::uint64_t(shape.dimension) * 131 + shape.span);
  constexpr std::uint32_t polygonBase = 13;  // past every polygon the operations name
  for (int sequence = 0; sequence < 40; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    // Every fourth pair is two whole layers and nothing else, which keeps the map without an index.
    const bool plain = sequence % 4 == 0;
    VertexMap map(mesh::typeCode("TXUV"), "UV", shape.dimension), other(mesh::typeCode("TXUV"), "UV", shape.dimension);
    LiteralMap literal{shape.dimension, {}, {}, {}}, otherLiteral{shape.dimension, {}, {}, {}};
    std::vector<std::uint32_t> probes, otherProbes;
    fillRandomly(map, literal, probes, random, shape, plain || sequence % 2 == 0, plain ? 0 : 1 + int(random() % 200));
    fillRandomly(other, otherLiteral, otherProbes, random, shape, plain || sequence % 3 == 0,
                 plain ? 0 : 1 + int(random() % 200));
    // Past every point the first map was given, or right after its whole layer.
    const std::uint32_t pointBase = plain ? std::uint32_t(map.pointSlotCount()) : 5'000'000;
    map.appendShifted(other, pointBase, polygonBase);
    for (const auto& [point, values] : otherLiteral.points) literal.points[point + pointBase] = values;
    for (const PolygonKey& key : otherLiteral.polygonOrder)
      if (const auto held = otherLiteral.polygonValues.find(key); held != otherLiteral.polygonValues.end())
        literal.setOnPolygon({key.first + pointBase, key.second + polygonBase}, held->second);
    for (std::uint32_t point : otherProbes) probes.push_back(point + pointBase);
    expectSame(map, literal, probes);
    if (HasFailure()) return;
  }
}

// Values appended past the map's points at once, as a sampled run writes its
// temporary layer's: the same as setting each one by one, whatever index the
// map keeps before and after, and the map goes on as before.
// A map that another object brought past this one's points, then written
// to as the host writes an edit: points below the ones it holds (this
// object's own, ascending, as one batch of fresh slots or one by one), among
// and above them, with removals, re-sets and truncation between.
TEST_P(VertexMapStorage, AnAppendedMapGrowsBelowAndAboveItsPoints) {
  const Shape shape = GetParam();
  std::mt19937_64 random(0xd0e5 + std::uint64_t(shape.dimension) * 131 + shape.span);
  for (int sequence = 0; sequence < 40; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    VertexMap map(mesh::typeCode("TXUV"), "UV", shape.dimension), other(mesh::typeCode("TXUV"), "UV", shape.dimension);
    LiteralMap literal{shape.dimension, {}, {}, {}}, otherLiteral{shape.dimension, {}, {}, {}};
    std::vector<std::uint32_t> probes, otherProbes;
    fillRandomly(other, otherLiteral, otherProbes, random, shape, sequence % 2 == 0,
                 sequence % 4 == 0 ? 0 : 1 + int(random() % 200));
    const std::uint32_t pointBase = shape.span + std::uint32_t(random() % 3);
    map.appendShifted(other, pointBase, 0);
    // A removed key's slot comes along too and keeps its place when set again.
    for (const auto& [point, values] : otherLiteral.points) literal.points[point + pointBase] = values;
    for (const PolygonKey& key : otherLiteral.polygonOrder) literal.polygonOrder.push_back({key.first + pointBase, key.second});
    for (const auto& [key, values] : otherLiteral.polygonValues)
      literal.polygonValues[{key.first + pointBase, key.second}] = values;
    for (std::uint32_t point : otherProbes) probes.push_back(point + pointBase);
    expectSame(map, literal, probes);

    // This object's points below, every other one or all, in ascending order.
    const std::uint32_t step = 1 + std::uint32_t(sequence % 2), below = std::uint32_t(random() % (shape.span + 1));
    std::vector<std::uint32_t> fresh;
    for (std::uint32_t p = 0; p < below; p += step)
      if (map.slotOf(p) == VertexMap::noSlot) fresh.push_back(p);
    std::vector<Values> freshValues;
    for (std::uint32_t p : fresh) {
      freshValues.emplace_back(std::size_t(shape.dimension), float(p) / 4.0f);
      literal.points[p] = freshValues.back();
      probes.push_back(p);
    }
    if (sequence % 3 == 0) {
      for (std::size_t k = 0; k < fresh.size(); ++k) map.addSlot(fresh[k], freshValues[k].data());
    } else {
      map.addSlots(fresh.size(), [&](std::uint32_t* points, float* into) {
        for (std::size_t k = 0; k < fresh.size(); ++k) {
          points[k] = fresh[k];
          std::copy(freshValues[k].begin(), freshValues[k].end(), into + k * std::size_t(shape.dimension));
        }
      });
    }
    expectSame(map, literal, probes);
    fillRandomly(map, literal, probes, random, shape, false, 60, pointBase);
    expectSame(map, literal, probes);
    fillRandomly(map, literal, probes, random, shape, false, 60, 0);
    expectSame(map, literal, probes);
    fillRandomly(map, literal, probes, random, shape, false, 60, pointBase + shape.span);
    expectSame(map, literal, probes);
    if (HasFailure()) return;
  }
}

// A map appended past another object's points indexes those it holds, not
// every point below them: it costs what it costs appended at point 0.
TEST(VertexMapAppend, AnAppendedMapCostsTheSameWhereverItsPointsBegin) {
  struct Case {
    const char* name;
    std::uint32_t count, step;  // points 0, step, 2 step, ... below count
    bool outOfOrder;            // the last point set first
  };
  const Case cases[] = {{"whole layer", 5000, 1, false}, {"every other point", 5000, 2, false},
                        {"whole layer set out of order", 5000, 1, true}, {"every tenth point", 5000, 10, false}};
  for (const Case& c : cases) {
    VertexMap other(mesh::typeCode("WGHT"), "W", 1);
    const float one = 1;
    if (c.outOfOrder) other.set(c.count - 1, &one);
    for (std::uint32_t p = 0; p < c.count; p += c.step) other.set(p, &one);
    VertexMap atZero(mesh::typeCode("WGHT"), "W", 1), past(mesh::typeCode("WGHT"), "W", 1);
    atZero.appendShifted(other, 0, 0);
    past.appendShifted(other, 2'000'000, 0);
    EXPECT_EQ(past.bytes(), atZero.bytes()) << c.name;
    EXPECT_LT(past.bytes(), 20 * std::size_t(c.count)) << c.name;
    EXPECT_TRUE(past.has(2'000'000 + c.step) && !past.has(c.step) && !past.has(2'000'000 + c.count + 1)) << c.name;
  }
}

TEST_P(VertexMapStorage, AppendsPointValuesAtOnceAsSetOneByOne) {
  const Shape shape = GetParam();
  std::mt19937_64 random(0xb01c + std::uint64_t(shape.dimension) * 131 + shape.span);
  for (int sequence = 0; sequence < 40; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    // Every fourth map is a whole layer and nothing else, without an index.
    const bool plain = sequence % 4 == 0;
    VertexMap map(mesh::typeCode("TXUV"), "UV", shape.dimension);
    LiteralMap literal{shape.dimension, {}, {}, {}};
    std::vector<std::uint32_t> probes;
    fillRandomly(map, literal, probes, random, shape, plain || sequence % 2 == 0, plain ? 0 : 1 + int(random() % 200));
    // Right after the whole layer, or past every point named (a removed value keeps its slot), now and then a gap.
    std::uint32_t first = 0;
    for (std::uint32_t point : probes) first = std::max(first, point + 1);
    if (plain) first = std::uint32_t(map.pointSlotCount());
    else first += std::uint32_t(random() % 3);
    const std::size_t count = random() % (2 * std::size_t(shape.span) + 2);
    const std::uint64_t oneIn = sequence % 3 == 0 ? 1 : sequence % 3 == 1 ? 2 : 20;  // how many points a value
    std::vector<std::uint8_t> present(count);
    Values values(count * std::size_t(shape.dimension));
    for (std::size_t k = 0; k < count; ++k) {
      present[k] = random() % oneIn == 0 ? 1 : 0;
      for (int d = 0; d < shape.dimension; ++d)
        values[k * std::size_t(shape.dimension) + std::size_t(d)] = float(int(random() % 2001) - 1000) / 8.0f;
      const auto point = std::uint32_t(first + k);
      probes.push_back(point);
      if (present[k])
        literal.points[point] = Values(values.begin() + std::ptrdiff_t(k * std::size_t(shape.dimension)),
                                       values.begin() + std::ptrdiff_t((k + 1) * std::size_t(shape.dimension)));
    }
    map.appendPointValues(first, present, values);
    expectSame(map, literal, probes);
    fillRandomly(map, literal, probes, random, shape, false, 60);
    expectSame(map, literal, probes);
    if (HasFailure()) return;
  }
}

TEST(VertexMapAppend, RefusesPointValuesThatDoNotLiePastItsOwnOrDoNotCount) {
  VertexMap map(mesh::typeCode("WGHT"), "W", 1);
  const float one = 1;
  map.set(10, &one);
  map.remove(10);  // its slot stays
  const std::vector<std::uint8_t> present = {1, 0, 1};
  const std::vector<float> values = {1, 2, 3};
  EXPECT_THROW(map.appendPointValues(10, present, values), std::invalid_argument);
  EXPECT_THROW(map.appendPointValues(11, present, std::vector<float>{1, 2}), std::invalid_argument);
  EXPECT_NO_THROW(map.appendPointValues(11, present, values));
  EXPECT_TRUE(map.has(11));
  EXPECT_FALSE(map.has(12));
  float got = 0;
  EXPECT_TRUE(map.get(13, &got));
  EXPECT_EQ(got, 3);
}

TEST(VertexMapAppend, RefusesPointsThatDoNotLiePastItsOwnAndAnotherDimension) {
  VertexMap map(mesh::typeCode("WGHT"), "W", 1), other(mesh::typeCode("WGHT"), "W", 1);
  const float one = 1;
  map.set(10, &one);
  other.set(0, &one);
  EXPECT_THROW(map.appendShifted(other, 10, 0), std::invalid_argument);
  EXPECT_NO_THROW(map.appendShifted(other, 11, 0));
  EXPECT_TRUE(map.has(11));
  VertexMap uv(mesh::typeCode("TXUV"), "W", 2);
  EXPECT_THROW(map.appendShifted(uv, 100, 0), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Modeler, VertexMapStorage,
                         ::testing::Values(Shape{"selection_set_few_points", 0, 24}, Shape{"weight_few_points", 1, 24},
                                           Shape{"uv_hundreds_of_points", 2, 400},
                                           Shape{"morph_thousands_of_points", 3, 3000}),
                         [](const ::testing::TestParamInfo<Shape>& param) { return std::string(param.param.name); });

}  // namespace
