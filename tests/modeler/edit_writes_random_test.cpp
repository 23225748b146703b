// A kept edit's writes against the literal way of applying them: one by one,
// in call order, into ordered maps, with each value's outcome and what it
// held before the edit. Random writes to existing and new maps, of every
// dimension given, sets and removals of point and per-polygon values,
// repeated and of the same bits, over edits kept and discarded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;
using testing::runAsActivation;
using Values = std::vector<float>;
using PolygonKey = std::pair<std::uint32_t, std::uint32_t>;

struct MapName {
  mesh::TypeCode type;
  const char* name;
};
// Of the small object's maps, and two it has not.
constexpr MapName mapNames[] = {{mesh::typeCode("WGHT"), "Weight"}, {mesh::typeCode("TXUV"), "UV"},
                                {mesh::typeCode("MORF"), "Morph"},  {mesh::typeCode("WGHT"), "Fresh"},
                                {mesh::typeCode("PICK"), "Picked"}};

// What a map holds, the plain way; polygon keys in the order of their first set.
struct LiteralMap {
  MapName name;
  int dimension = 0;
  std::map<std::uint32_t, Values> points;
  std::map<PolygonKey, Values> polygonValues;
  std::vector<PolygonKey> polygonOrder;
};

LiteralMap literalOf(const mesh::VertexMap& map, MapName name) {
  LiteralMap literal{name, map.dimension(), {}, {}, {}};
  const auto d = std::size_t(map.dimension());
  map.forEachPointValue([&](std::uint32_t p, const float* v) { literal.points[p] = Values(v, v + d); });
  map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t q, const float* v) {
    literal.polygonValues[{p, q}] = Values(v, v + d);
    literal.polygonOrder.push_back({p, q});
  });
  return literal;
}

struct Write {
  std::size_t map;  // into mapNames
  std::uint32_t point;
  std::optional<std::uint32_t> polygon;
  int dimension;                 // of the write, 0 to 4
  std::optional<Values> values;  // four floats, the first dimension of them given; none: a removal
};

// Bit for bit, as the host compares.
bool sameBits(const Values& a, const Values& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The edit applied write by write; answers what it changed per map written, in order of first write.
std::vector<MapChange> applyLiterally(std::vector<std::optional<LiteralMap>>& maps, const std::vector<Write>& writes) {
  std::vector<std::size_t> order;  // maps in order of their first write
  for (const Write& w : writes)
    if (std::find(order.begin(), order.end(), w.map) == order.end()) order.push_back(w.map);
  const std::vector<std::optional<LiteralMap>> before = maps;
  enum Outcome { none, set, removed };
  std::map<std::size_t, std::map<std::uint32_t, Outcome>> pointOutcomes;
  std::map<std::size_t, std::map<PolygonKey, Outcome>> polygonOutcomes;
  std::vector<MapChange> changes;
  std::vector<std::size_t> created;
  for (const Write& w : writes) {
    std::optional<LiteralMap>& map = maps[w.map];
    if (!map && !w.values) continue;  // a removal makes no map
    if (!map) {
      map = LiteralMap{mapNames[w.map], w.dimension, {}, {}, {}};
      created.push_back(w.map);
    }
    if (w.values) {
      Values fitted(std::size_t(map->dimension), 0.0f);
      for (std::size_t d = 0; d < fitted.size() && d < std::size_t(w.dimension); ++d) fitted[d] = (*w.values)[d];
      if (!w.polygon) {
        map->points[w.point] = fitted;
        pointOutcomes[w.map][w.point] = set;
      } else {
        const PolygonKey key{w.point, *w.polygon};
        if (std::find(map->polygonOrder.begin(), map->polygonOrder.end(), key) == map->polygonOrder.end())
          map->polygonOrder.push_back(key);
        map->polygonValues[key] = fitted;
        polygonOutcomes[w.map][key] = set;
      }
    } else if (!w.polygon) {
      if (map->points.erase(w.point) != 0) pointOutcomes[w.map][w.point] = removed;
    } else {
      if (map->polygonValues.erase({w.point, *w.polygon}) != 0) polygonOutcomes[w.map][{w.point, *w.polygon}] = removed;
    }
  }
  for (std::size_t m : order) {
    MapChange change;
    change.type = mapNames[m].type;
    change.name = mapNames[m].name;
    change.created = std::find(created.begin(), created.end(), m) != created.end();
    if (maps[m]) {
      for (const auto& [p, outcome] : pointOutcomes[m]) {
        change.pointsSet += outcome == set;
        change.pointsRemoved += outcome == removed;
      }
      for (const auto& [key, outcome] : polygonOutcomes[m]) {
        change.polygonValuesSet += outcome == set;
        change.polygonValuesRemoved += outcome == removed;
      }
      // Changed and cleared over every value the map holds or held: those not written are as they were.
      const LiteralMap empty{};
      const LiteralMap& was = before[m] ? *before[m] : empty;
      auto compare = [](const auto& then, const auto& now, std::size_t& changed, std::size_t& cleared) {
        for (const auto& [key, value] : now) {
          auto old = then.find(key);
          changed += old == then.end() || !sameBits(old->second, value);
        }
        for (const auto& [key, value] : then) cleared += !now.contains(key);
      };
      compare(was.points, maps[m]->points, change.pointsChanged, change.pointsCleared);
      compare(was.polygonValues, maps[m]->polygonValues, change.polygonValuesChanged, change.polygonValuesCleared);
    }
    changes.push_back(change);
  }
  return changes;
}

std::vector<std::optional<LiteralMap>> literalMaps(const mesh::Object& object) {
  std::vector<std::optional<LiteralMap>> literal;
  for (const MapName& name : mapNames) {
    const mesh::VertexMap* map = object.findMap(name.type, name.name);
    literal.push_back(map ? std::optional(literalOf(*map, name)) : std::nullopt);
  }
  return literal;
}

void expectMaps(const mesh::Object& object, const std::vector<std::optional<LiteralMap>>& literal, int trial) {
  for (std::size_t m = 0; m < std::size(mapNames); ++m) {
    SCOPED_TRACE("trial " + std::to_string(trial) + ", map " + mapNames[m].name);
    const mesh::VertexMap* map = object.findMap(mapNames[m].type, mapNames[m].name);
    ASSERT_EQ(map != nullptr, literal[m].has_value());
    if (map == nullptr) continue;
    const LiteralMap got = literalOf(*map, mapNames[m]);
    EXPECT_EQ(got.dimension, literal[m]->dimension);
    EXPECT_EQ(got.points, literal[m]->points);
    EXPECT_EQ(got.polygonValues, literal[m]->polygonValues);
    // A value removed keeps its place, for when it is set again.
    std::vector<PolygonKey> present;
    for (const PolygonKey& key : literal[m]->polygonOrder)
      if (literal[m]->polygonValues.contains(key)) present.push_back(key);
    EXPECT_EQ(got.polygonOrder, present);
  }
}

void expectChanges(const std::vector<MapChange>& changes, const std::vector<MapChange>& expected, int trial) {
  ASSERT_EQ(changes.size(), expected.size()) << "trial " << trial;
  for (std::size_t c = 0; c < changes.size(); ++c) {
    const MapChange &got = changes[c], &want = expected[c];
    SCOPED_TRACE("trial " + std::to_string(trial) + ", change " + std::to_string(c) + " of " + want.name);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.created, want.created);
    EXPECT_EQ(got.pointsSet, want.pointsSet);
    EXPECT_EQ(got.pointsRemoved, want.pointsRemoved);
    EXPECT_EQ(got.pointsChanged, want.pointsChanged);
    EXPECT_EQ(got.pointsCleared, want.pointsCleared);
    EXPECT_EQ(got.polygonValuesSet, want.polygonValuesSet);
    EXPECT_EQ(got.polygonValuesRemoved, want.polygonValuesRemoved);
    EXPECT_EQ(got.polygonValuesChanged, want.polygonValuesChanged);
    EXPECT_EQ(got.polygonValuesCleared, want.polygonValuesCleared);
  }
}

Write randomWrite(std::mt19937& random) {
  // The small object's polygons: 0 = (0 1 2), 1 = (0 2 3), 2 = (4 5).
  static const std::vector<std::vector<std::uint32_t>> corners = {{0, 1, 2}, {0, 2, 3}, {4, 5}};
  // Few distinct values, so that a write often gives a value the same bits it held.
  static const float choices[] = {0.25f, 0.5f, -0.0f, 0.0f, 1.0f};
  auto below = [&](std::size_t n) { return std::size_t(random() % n); };
  Write w;
  w.map = below(std::size(mapNames));
  if (below(3) == 0) {
    w.polygon = std::uint32_t(below(corners.size()));
    w.point = corners[*w.polygon][below(corners[*w.polygon].size())];
  } else {
    w.point = std::uint32_t(below(6));
  }
  w.dimension = int(below(5));
  // Always a few floats, so that a set of no dimension is not a null pointer, a removal.
  if (below(4) != 0) {
    Values values;
    for (int d = 0; d < 4; ++d) values.push_back(choices[below(std::size(choices))]);
    w.values = values;
  }
  return w;
}

TEST(EditWrites, KeptEditsApplyAsWritesOneByOneWould) {
  std::mt19937 random(25);
  for (int trial = 0; trial < 300; ++trial) {
    Modeler modeler(testing::smallObject());
    std::vector<std::optional<LiteralMap>> literal = literalMaps(modeler.object());
    std::vector<MapChange> expected;
    runAsActivation(modeler, [&](const Host& host) {
      for (int e = 0; e < 3; ++e) {
        MeshEditOp* edit = host.begin();
        std::vector<LWPntID> points = testing::scanPoints(edit, OPLYR_FG, false);
        for (LWPntID p : testing::scanPoints(edit, OPLYR_BG, false)) points.push_back(p);
        std::vector<LWPolID> polygons = testing::scanPolygons(edit, OPLYR_FG);
        for (LWPolID q : testing::scanPolygons(edit, OPLYR_BG)) polygons.push_back(q);
        std::vector<Write> writes(std::size_t(random() % 24));
        for (Write& w : writes) {
          w = randomWrite(random);
          const float* values = w.values ? w.values->data() : nullptr;
          const MapName& name = mapNames[w.map];
          if (w.polygon)
            edit->pntVPMap(edit->state, points[w.point], polygons[*w.polygon], name.type, name.name, w.dimension, values);
          else
            edit->pntVMap(edit->state, points[w.point], name.type, name.name, w.dimension, values);
        }
        const bool keep = random() % 4 != 0;
        edit->done(edit->state, keep ? EDERR_NONE : EDERR_DISCARD, 0);
        if (keep)
          for (MapChange& change : applyLiterally(literal, writes)) expected.push_back(change);
      }
    });
    ASSERT_FALSE(modeler.misuse()) << modeler.misuse()->what;
    expectChanges(modeler.journal().changes, expected, trial);
    expectMaps(modeler.object(), literal, trial);
  }
}

// A strip of points, every one in the foreground, with the maps of mapNames
// the small object has: Weight on every third point, UV on the first half.
mesh::Object strip(std::uint32_t points) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Strip", std::nullopt, mesh::LayerRole::foreground});
  for (std::uint32_t p = 0; p < points; ++p) object.points.push_back({{double(p), 0, 0}, 0, p % 2 == 0});
  for (std::uint32_t p = 0; p + 1 < points; ++p) object.polygons.add({mesh::typeCode("LINE"), 0, 0, {p, p + 1}});
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  object.addMap(mesh::typeCode("MORF"), "Morph", 3);
  const float half[2] = {0.5f, 0.5f};
  for (std::uint32_t p = 0; p < points; p += 3) weight.set(p, half);
  for (std::uint32_t p = 0; p < points / 2; ++p) uv.set(p, half);
  return object;
}

// Kept edits on the object, edit e writing writesOf(e) (points and polygons
// by their place in the foreground's scans), against the same writes applied
// one by one; answers the literal maps, for further checks.
std::vector<std::optional<LiteralMap>> expectEditsApplyLiterally(
    Modeler& modeler, int edits, const std::function<std::vector<Write>(int)>& writesOf, int trial) {
  std::vector<std::optional<LiteralMap>> literal = literalMaps(modeler.object());
  std::vector<MapChange> expected;
  runAsActivation(modeler, [&](const Host& host) {
    for (int e = 0; e < edits; ++e) {
      MeshEditOp* edit = host.begin();
      const std::vector<LWPntID> ids = testing::scanPoints(edit, OPLYR_FG, false);
      const std::vector<LWPolID> polygons = testing::scanPolygons(edit, OPLYR_FG);
      const std::vector<Write> writes = writesOf(e);
      for (const Write& w : writes) {
        const MapName& name = mapNames[w.map];
        const float* values = w.values ? w.values->data() : nullptr;
        if (w.polygon)
          edit->pntVPMap(edit->state, ids[w.point], polygons[*w.polygon], name.type, name.name, w.dimension, values);
        else
          edit->pntVMap(edit->state, ids[w.point], name.type, name.name, w.dimension, values);
      }
      edit->done(edit->state, EDERR_NONE, 0);
      for (MapChange& change : applyLiterally(literal, writes)) expected.push_back(change);
    }
  });
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->what;
  expectChanges(modeler.journal().changes, expected, trial);
  expectMaps(modeler.object(), literal, trial);
  return literal;
}

// Each point's value found again by the point, as a later edit reads it.
void expectPointValuesFoundAgain(const mesh::Object& object, std::vector<std::optional<LiteralMap>>& literal,
                                 std::uint32_t points, int trial) {
  for (std::size_t m = 0; m < std::size(mapNames); ++m) {
    const mesh::VertexMap* map = object.findMap(mapNames[m].type, mapNames[m].name);
    if (map == nullptr) continue;
    SCOPED_TRACE("trial " + std::to_string(trial) + ", map " + mapNames[m].name);
    for (std::uint32_t p = 0; p < points; ++p) {
      float value[4] = {};
      const bool held = literal[m]->points.contains(p);
      ASSERT_EQ(map->get(p, value), held) << p;
      if (held) {
        EXPECT_TRUE(sameBits(Values(value, value + map->dimension()), literal[m]->points[p])) << p;
      }
    }
  }
}

// Writes as commands give them, a map at a time along the scan: long runs of
// sets and of removals over consecutive points (longer than a queued run
// holds), gaps, values of the same bits as held; now and then a map's writes
// come back to a point, which takes the way of writes in any order.
TEST(EditWrites, WritesAlongTheScanApplyAsWritesOneByOneWould) {
  std::mt19937 random(31);
  constexpr std::uint32_t points = 700;
  static const float choices[] = {0.5f, 0.25f, -0.0f, 1.0f};
  for (int trial = 0; trial < 40; ++trial) {
    Modeler modeler(strip(points));
    auto literal = expectEditsApplyLiterally(modeler, 3, [&](int) {
      std::vector<Write> writes;
      for (std::size_t m = 0; m < std::size(mapNames); ++m) {
        if (random() % 3 == 0) continue;
        const int dimension = int(random() % 4);
        std::uint32_t point = std::uint32_t(random() % 50);
        while (point < points) {
          const bool removal = random() % 3 == 0;
          const std::uint32_t run = std::uint32_t(random() % 2 == 0 ? random() % 4 + 1 : random() % 300 + 1);
          for (std::uint32_t k = 0; k < run && point < points; ++k, ++point) {
            Write w{m, point, std::nullopt, dimension, std::nullopt};
            if (!removal) w.values = Values{choices[random() % 4], choices[random() % 4], 0.5f, 0.5f};
            writes.push_back(w);
          }
          point += std::uint32_t(random() % 3);
          if (random() % 40 == 0) point -= std::min<std::uint32_t>(point, std::uint32_t(random() % 20 + 1));
        }
      }
      return writes;
    }, trial);
    expectPointValuesFoundAgain(modeler.object(), literal, points, trial);
  }
}

// Per-polygon writes as the transfer gives them: each corner's value at most
// once, in no order, sets of values held, of slots emptied before and of new
// ones, removals among them, to a map that has per-polygon values and to one
// the edit makes; now and then a value written again, which takes the way of
// writes in any order. Each value is found again by its point and polygon.
TEST(EditWrites, PerPolygonWritesApplyAsWritesOneByOneWould) {
  std::mt19937 random(37);
  constexpr std::uint32_t points = 300;
  static const float choices[] = {0.5f, 0.25f, -0.0f, 1.0f};
  for (int trial = 0; trial < 40; ++trial) {
    mesh::Object object = strip(points);
    mesh::VertexMap& uv = *object.findMap(mesh::typeCode("TXUV"), "UV");
    const float corner[2] = {0.25f, 0.5f};
    for (std::uint32_t q = 0; q + 1 < points; q += 3) uv.setOnPolygon(q, q, corner), uv.setOnPolygon(q + 1, q, corner);
    Modeler modeler(std::move(object));
    auto literal = expectEditsApplyLiterally(modeler, 4, [&](int e) {
      std::vector<Write> writes;
      // The first edit empties slots, which keep their places for the values set again.
      if (e == 0) {
        for (std::uint32_t q = 0; q + 1 < points; q += 9) writes.push_back({1, q + 1, q, 2, std::nullopt});
        return writes;
      }
      for (const std::size_t m : {std::size_t(1), std::size_t(3)}) {  // UV, and Fresh, which the first set makes
        std::vector<PolygonKey> keys;
        for (std::uint32_t q = 0; q + 1 < points; ++q)
          if (random() % 2 == 0) keys.push_back({q, q}), keys.push_back({q + 1, q});
        std::shuffle(keys.begin(), keys.end(), random);
        if (random() % 4 == 0 && !keys.empty()) {
          const PolygonKey again = keys[random() % keys.size()];
          keys.insert(keys.begin() + std::ptrdiff_t(random() % keys.size()), again);
        }
        const int dimension = m == 1 ? 2 : int(random() % 3 + 1);
        for (const PolygonKey& key : keys) {
          Write w{m, key.first, key.second, dimension, std::nullopt};
          if (random() % 4 != 0) w.values = Values{choices[random() % 4], choices[random() % 4], 0.5f, 0.5f};
          writes.push_back(w);
        }
      }
      return writes;
    }, trial);
    for (const std::size_t m : {std::size_t(1), std::size_t(3)}) {
      const mesh::VertexMap* map = modeler.object().findMap(mapNames[m].type, mapNames[m].name);
      if (map == nullptr) continue;
      SCOPED_TRACE("trial " + std::to_string(trial) + ", map " + mapNames[m].name);
      for (std::uint32_t q = 0; q + 1 < points; ++q)
        for (const std::uint32_t p : {q, q + 1}) {
          float value[4] = {};
          auto held = literal[m]->polygonValues.find({p, q});
          ASSERT_EQ(map->getOnPolygon(p, q, value), held != literal[m]->polygonValues.end()) << p << " on " << q;
          if (held != literal[m]->polygonValues.end()) {
            EXPECT_TRUE(sameBits(Values(value, value + map->dimension()), held->second)) << p << " on " << q;
          }
        }
    }
  }
}

// Point writes as the transfer gives a UV map's: a point written at each of
// its corners, polygon after polygon in no order, mostly the same value
// again, sets and removals mixed; points new to the map written once each,
// or now and then twice, which takes the way of writes in any order.
TEST(EditWrites, PointWritesAtEachCornerApplyAsWritesOneByOneWould) {
  std::mt19937 random(41);
  constexpr std::uint32_t points = 400;
  static const float choices[] = {0.5f, 0.25f, -0.0f, 1.0f};
  for (int trial = 0; trial < 40; ++trial) {
    Modeler modeler(strip(points));
    auto literal = expectEditsApplyLiterally(modeler, 3, [&](int) {
      std::vector<Write> writes;
      for (const std::size_t m : {std::size_t(0), std::size_t(1)}) {  // Weight on every third point, UV on the first half
        const int dimension = m == 0 ? 1 : 2;
        std::vector<std::uint32_t> order;
        for (std::uint32_t q = 0; q + 1 < points; ++q)
          if (random() % 3 != 0) order.push_back(q);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<Values> valueOf(points);
        for (Values& v : valueOf) v = {choices[random() % 4], choices[random() % 4], 0.5f, 0.5f};
        auto write = [&](std::uint32_t p) {
          Write w{m, p, std::nullopt, dimension, std::nullopt};
          if (random() % 5 != 0) w.values = random() % 8 == 0 ? Values{choices[random() % 4], 0.0f, 0.5f, 0.5f} : valueOf[p];
          writes.push_back(w);
        };
        const bool repeatNew = random() % 4 == 0;
        for (std::uint32_t q : order)
          for (const std::uint32_t p : {q, q + 1}) {
            const bool held = m == 0 ? p % 3 == 0 : p < points / 2;
            if (held || (p % 5 == 0 && (q == p || repeatNew))) write(p);  // a new point at one corner, or both
          }
      }
      return writes;
    }, trial);
    expectPointValuesFoundAgain(modeler.object(), literal, points, trial);
  }
}

}  // namespace
}  // namespace modeler
