/*
 * Turns an object and a map choice into a Scene: triangles in plain arrays with a value or a UV
 * pair for each corner. buildScene settles the foreground layers, finds the map, lets gather copy
 * its values into arrays, places the foreground points and then cuts each usable polygon into a
 * fan. Point numbers of the object and of the mesh differ, and meshIndex is the one bridge between
 * them, so the points must be placed before the polygons are walked. NaN marks a missing value
 * throughout, from gather to the finished corner arrays.
 */
#include "cli/show/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/options/exit_status.h"
#include "cli/options/map_words.h"
#include "cli/options/number_lists.h"
#include "modeler/listing.h"

namespace picture {
namespace {

using mesh::typeCode;

// NaN compares unequal to everything, itself included, so a missing value is tested with
// std::isnan, or falls out of an equality test as false.
constexpr float noValue = std::numeric_limits<float>::quiet_NaN();
// Marks a point that has no place in the mesh. It is the largest 32-bit number, so a real index
// would need over four thousand million points to collide with it.
constexpr std::uint32_t notDrawn = std::numeric_limits<std::uint32_t>::max();

// One value that a map gives a point within one polygon. Sorting moves only these small records;
// the floats stay where they were added, and offset still finds them.
struct PolygonValue {
  std::uint32_t polygon, point;
  std::size_t offset;  // into the per-polygon value array
};

// The floats read for a point. A selection set needs none, as being listed is itself the value;
// gather still keeps one slot a point for it.
int neededDimension(DrawnKind kind) {
  switch (kind) {
    case DrawnKind::weight: return 1;
    case DrawnKind::selection: return 0;
    case DrawnKind::morph: return 3;
    case DrawnKind::uv: return 2;
  }
  return 0;
}

// The order counts: buildScene keeps the first map found, so a relative morph (MORF) is taken
// before an absolute one (SPOT) of the same name.
std::vector<mesh::TypeCode> typesOf(DrawnKind kind) {
  switch (kind) {
    case DrawnKind::weight: return {typeCode("WGHT")};
    case DrawnKind::selection: return {typeCode("PICK")};
    case DrawnKind::morph: return {typeCode("MORF"), typeCode("SPOT")};
    case DrawnKind::uv: return {typeCode("TXUV")};
  }
  return {};
}

// A map's values by point of the object (dimension floats each, NaN for none)
// and its per-polygon values ordered by polygon.
struct MapValues {
  int dimension = 0;
  std::vector<float> byPoint;
  std::vector<PolygonValue> byPolygon;
  std::vector<float> polygonValues;
};

// The map must hold at least dimension floats a value, as both callbacks read that many;
// buildScene checks this before calling. With 3 points, a UV map fills 6 floats, with point 2 at
// indexes 4 and 5, while a selection set fills 3, each either 1 or NaN.
MapValues gather(const mesh::VertexMap& map, std::size_t pointCount, int dimension, bool perPolygon) {
  MapValues values;
  values.dimension = dimension;
  values.byPoint.assign(pointCount * std::size_t(std::max(dimension, 1)), noValue);
  const int stride = std::max(dimension, 1);
  map.forEachPointValue([&](std::uint32_t p, const float* v) {
    // A map entry for a point the object lacks is dropped, as it would write past the end of
    // byPoint.
    if (p >= pointCount) return;
    float* out = &values.byPoint[std::size_t(p) * std::size_t(stride)];
    if (dimension == 0) out[0] = 1;  // a selection set: in it
    for (int i = 0; i < dimension; ++i) out[i] = v[i];
  });
  if (perPolygon && dimension > 0) {
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t polygon, const float* v) {
      // The record takes the array's size before the floats are appended, which is where they will
      // start: with two floats a value, the third record gets offset 4. Swapping the two steps
      // would point each record at its successor's floats.
      values.byPolygon.push_back({polygon, p, values.polygonValues.size()});
      values.polygonValues.insert(values.polygonValues.end(), v, v + dimension);
    });
    // By polygon and then point, each pair's values in the order the map gave them.
    std::stable_sort(values.byPolygon.begin(), values.byPolygon.end(), [](const PolygonValue& a, const PolygonValue& b) {
      return a.polygon != b.polygon ? a.polygon < b.polygon : a.point < b.point;
    });
  }
  return values;
}

std::string layerText(const mesh::Object& object, const std::vector<std::uint32_t>& layers) {
  return modeler::cappedList(layers.size(), [&](std::size_t i) {
    const mesh::Layer& layer = object.layers[layers[i]];
    return std::to_string(layer.number + 1) + (layer.name.empty() ? "" : " (" + layer.name + ")");
  });
}

}  // namespace

const char* kindWord(DrawnKind kind) {
  switch (kind) {
    case DrawnKind::weight: return "weight";
    case DrawnKind::selection: return "selection";
    case DrawnKind::morph: return "morph";
    case DrawnKind::uv: return "uv";
  }
  return "";
}

// An initializer in braces is evaluated from left to right, so the front type is read before the
// vector is moved away.
MapChoice parseMapChoice(const std::string& text) {
  cli::MapPattern pattern = cli::parseMapPattern(text, "--map");
  if (pattern.everyMap) throw cli::UsageError("--map " + text + ": show draws one map; name it, e.g. " + pattern.kind + ":NAME");
  return {drawnKindOf(pattern.types.front()), std::move(pattern.name), std::move(pattern.types), std::move(pattern.kind)};
}

// Any type not tested here is drawn as a weight map, so a new kind needs its own line.
DrawnKind drawnKindOf(mesh::TypeCode type) {
  if (type == typeCode("PICK")) return DrawnKind::selection;
  if (type == typeCode("MORF") || type == typeCode("SPOT")) return DrawnKind::morph;
  if (type == typeCode("TXUV")) return DrawnKind::uv;
  return DrawnKind::weight;
}

Scene buildScene(const mesh::Object& object, const std::vector<int>& foreground, const MapChoice& choice,
                 const cli::NameReading& names) {
  Scene scene;
  std::vector<std::uint32_t> layers;
  if (foreground.empty()) {
    layers.push_back(cli::defaultLayer(object, names));
  } else {
    layers = cli::findLayers(object, foreground, names);
  }
  scene.layers = layerText(object, layers);
  scene.layerIndexes = layers;
  std::vector<bool> inForeground(object.layers.size(), false);
  for (std::uint32_t layer : layers) inForeground[layer] = true;

  // The first map found over the types in turn is the one drawn, while otherMaps gathers the names
  // of all maps of those types, the drawn one among them.
  const mesh::VertexMap* map = nullptr;
  for (mesh::TypeCode type : choice.types.empty() ? typesOf(choice.kind) : choice.types) {
    if (map == nullptr) map = object.findMap(type, choice.name);
    for (const mesh::VertexMap& each : object.maps)
      if (each.type() == type) scene.otherMaps.push_back(each.name());
  }
  const int dimension = neededDimension(choice.kind);
  if (map != nullptr) {
    scene.hasMap = true;
    scene.mapType = mesh::typeText(map->type());
    // Keeps gather within each value's floats. A selection set needs 0 and so passes whatever its
    // dimension; a map with more floats than needed passes too, and the surplus is ignored.
    if (map->dimension() < dimension)
      throw cli::UsageError(scene.mapType + " " + cli::describedName(choice.name, names) + " has " + std::to_string(map->dimension()) +
                            " values a point; a " + kindWord(choice.kind) + " map has " + std::to_string(dimension));
  }
  if (map != nullptr) {
    // One flag a layer, set when the map holds a value on any of its points, whether for the whole
    // point or within a polygon. This covers layers that are not drawn, so that a caller can say
    // where the values are.
    std::vector<std::uint8_t> holds(object.layers.size(), 0);
    auto mark = [&](std::uint32_t p) {
      if (p < object.points.size()) holds[object.points[p].layer] = 1;
    };
    map->forEachPointValue([&](std::uint32_t p, const float*) { mark(p); });
    map->forEachPolygonValue([&](std::uint32_t p, std::uint32_t, const float*) { mark(p); });
    std::vector<std::uint32_t> holding;
    for (std::uint32_t l = 0; l < holds.size(); ++l)
      if (holds[l]) {
        holding.push_back(l);
        scene.valuesDrawn = scene.valuesDrawn || inForeground[l];
      }
    if (!holding.empty()) scene.layersHolding = layerText(object, holding);
  }
  const bool perPolygon = choice.kind == DrawnKind::weight || choice.kind == DrawnKind::uv;
  // Without a map, byPoint is empty, so each later read of it must first test map.
  const MapValues values = map != nullptr ? gather(*map, object.points.size(), dimension, perPolygon) : MapValues{};

  // Every foreground point, in object order; morphs move them.
  std::vector<std::uint32_t> meshIndex(object.points.size(), notDrawn);
  std::vector<Vec3f>& positions = scene.mesh.positions;
  std::vector<float> displacement;
  // An absolute morph stores the point's new position, a relative one an offset to add to the old
  // position.
  const bool absolute = map != nullptr && map->type() == typeCode("SPOT");
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const mesh::Point& point = object.points[p];
    if (point.layer >= inForeground.size() || !inForeground[point.layer]) continue;
    // The size before the push is the index the point is about to get. If only points 0, 2 and 3
    // are in the foreground, they become 0, 1 and 2, and point 1 stays notDrawn.
    meshIndex[p] = std::uint32_t(positions.size());
    Vec3f at{float(point.position.x), float(point.position.y), float(point.position.z)};
    float value = noValue;
    if (choice.kind == DrawnKind::morph) {
      value = 0;
      // Testing the first of the three floats is enough for an entry gather copied, as it writes
      // them together. A point without one keeps its place and a distance of 0.
      if (map != nullptr && !std::isnan(values.byPoint[3 * std::size_t(p)])) {
        const float* v = &values.byPoint[3 * std::size_t(p)];
        const Vec3f moved = absolute ? Vec3f{v[0], v[1], v[2]} : Vec3f{at.x + v[0], at.y + v[1], at.z + v[2]};
        // Measured before at is overwritten, since it needs both places. A relative offset of (3,
        // 4, 0) gives about 5; an absolute target of (1, 2, 0) for a point at (1, 0, 0) gives 2.
        value = float(std::sqrt(double(moved.x - at.x) * (moved.x - at.x) + double(moved.y - at.y) * (moved.y - at.y) +
                                double(moved.z - at.z) * (moved.z - at.z)));
        at = moved;
      }
    } else if (choice.kind == DrawnKind::selection) {
      value = map != nullptr && values.byPoint[p] == 1 ? 1.0f : 0.0f;
    } else if (choice.kind == DrawnKind::weight && map != nullptr) {
      value = values.byPoint[p];
    }
    positions.push_back(at);
    // A point with an infinite or NaN coordinate stays in the mesh, so that indexes hold, but
    // would spoil the bounds for all the others.
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) scene.bounds.add(at);
    if (choice.kind != DrawnKind::uv) scene.pointValues.push_back(value);
  }

  const bool uv = choice.kind == DrawnKind::uv;
  // The polygon's own values are values.byPolygon[runStart .. runEnd), by point: a corner's is found by halving.
  std::size_t runStart = 0, runEnd = 0;
  // Writes corner p's value for the current polygon, which the run bounds select. The polygon's
  // own value wins over the point's; if the map gave the pair twice, the stable sort makes the
  // first one count. out must have room for two floats, and p must be a foreground point, or
  // meshIndex would lead outside pointValues.
  auto cornerValue = [&](std::uint32_t p, float* out) {
    const auto first = values.byPolygon.begin() + std::ptrdiff_t(runStart);
    const auto last = values.byPolygon.begin() + std::ptrdiff_t(runEnd);
    const auto found = std::lower_bound(first, last, p, [](const PolygonValue& value, std::uint32_t point) {
      return value.point < point;
    });
    if (found != last && found->point == p) {
      for (int d = 0; d < values.dimension; ++d) out[d] = values.polygonValues[found->offset + std::size_t(d)];
      return;
    }
    if (uv) {
      out[0] = map != nullptr ? values.byPoint[2 * std::size_t(p)] : noValue;
      out[1] = map != nullptr ? values.byPoint[2 * std::size_t(p) + 1] : noValue;
    } else {
      out[0] = scene.pointValues[meshIndex[p]];
    }
  };

  // Two triangles a polygon suits quads. It only sizes the reservations, so larger polygons still
  // fit.
  const std::size_t expectedTriangles = 2 * object.polygons.size();
  scene.mesh.triangles.reserve(3 * expectedTriangles);
  scene.mesh.polygonEdges.reserve(expectedTriangles);
  (uv ? scene.cornerUvs : scene.cornerValues).reserve((uv ? 6 : 3) * expectedTriangles);
  for (std::uint32_t polygonIndex = 0; polygonIndex < object.polygons.size(); ++polygonIndex) {
    // Both bounds only move forward, so the sorted records are walked once for all polygons
    // together. This needs byPolygon ordered by polygon number.
    runStart = runEnd;
    while (runStart < values.byPolygon.size() && values.byPolygon[runStart].polygon < polygonIndex) ++runStart;
    runEnd = runStart;
    while (runEnd < values.byPolygon.size() && values.byPolygon[runEnd].polygon == polygonIndex) ++runEnd;
    const mesh::PolygonTable::View polygon = object.polygons[polygonIndex];
    const std::span<const std::uint32_t> corners = polygon.corners;
    if (polygon.type == typeCode("CURV") || corners.size() < 3 || polygon.layer >= inForeground.size() ||
        !inForeground[polygon.layer])
      continue;
    bool usable = true;
    for (std::uint32_t p : corners) usable = usable && p < meshIndex.size() && meshIndex[p] != notDrawn;
    if (!usable) continue;  // a corner outside the foreground layers
    ++scene.polygons;
    float first[2] = {}, previous[2] = {}, next[2] = {};
    cornerValue(corners[0], first);
    cornerValue(corners[1], previous);
    // A polygon of n corners gives n - 2 triangles that share corner 0. The last corner's value is
    // carried over in previous, so each corner is looked up once.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      cornerValue(corners[i + 1], next);
      scene.mesh.triangles.insert(scene.mesh.triangles.end(),
                                  {meshIndex[corners[0]], meshIndex[corners[i]], meshIndex[corners[i + 1]]});
      // The side from corner i to i + 1 is a real edge each time; the two sides at corner 0 are
      // real only in the first and last triangle. A quad gives 3 and then 6, a lone triangle 7.
      scene.mesh.polygonEdges.push_back(std::uint8_t((i == 1 ? 1 : 0) | 2 | (i + 2 == corners.size() ? 4 : 0)));
      if (uv) scene.cornerUvs.insert(scene.cornerUvs.end(), {first[0], first[1], previous[0], previous[1], next[0], next[1]});
      else scene.cornerValues.insert(scene.cornerValues.end(), {first[0], previous[0], next[0]});
      previous[0] = next[0];
      previous[1] = next[1];
    }
  }
  return scene;
}

}  // namespace picture
