#include "cli/transfer/surface_sampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "cli/options/exit_status.h"
#include "cli/transfer/inpainting.h"
#include "cli/transfer/surface_index.h"
#include "geometry/interpolation_weights.h"
#include "geometry/nearest_points.h"
#include "geometry/on_threads.h"
#include "geometry/space_curve.h"

namespace cli {
namespace {

using mesh::Object;
using mesh::typeCode;
using mesh::VertexMap;

// How far a target polygon's corner moves toward the polygon's centre to pick its side of a seam.
constexpr double intoPolygon = 1e-3;
// Fewer places or points than this a thread are worked out on one.
constexpr std::size_t placesPerThreadAtLeast = 4096;
// Queries are taken in chunks along the curve, so that their answers need not all be held at once.
constexpr std::size_t queriesAtOnce = std::size_t(1) << 16;

// work(begin, end) over ranges of 0 .. count in order, on up to `threads` threads.
template <typename Work>
void inRanges(std::size_t count, unsigned threads, std::size_t atLeast, Work&& work) {
  geometry::onRanges(count, threads, atLeast, [&](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

bool sampledPolygonType(mesh::TypeCode type) { return type == typeCode("FACE") || type == typeCode("SUBD"); }

// The FACE and SUBD polygons of some layers over those layers' points.
struct Surface {
  std::vector<std::uint32_t> objectPoint;    // per surface point: the object's point
  std::vector<std::uint32_t> objectPolygon;  // per surface polygon: the object's polygon
  std::optional<SurfaceIndex> index;
};

Surface surfaceOf(const Object& object, const std::vector<std::uint8_t>& inLayers, unsigned threads) {
  Surface surface;
  std::vector<std::uint32_t> localOf(object.points.size(), noPoint);
  std::vector<Position> positions;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    if (!inLayers[object.points[p].layer]) continue;
    if (positions.empty()) {
      positions.reserve(object.points.size() - p);
      surface.objectPoint.reserve(object.points.size() - p);
    }
    localOf[p] = std::uint32_t(positions.size());
    positions.push_back(object.points[p].position);
    surface.objectPoint.push_back(p);
  }
  SurfacePolygons polygons;
  const auto& runs = object.polygons.runs();
  auto forEachSampled = [&](auto&& visit) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (!inLayers[runs[r].layer] || !sampledPolygonType(runs[r].type)) continue;
      const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : object.polygons.size();
      for (std::size_t q = runs[r].first; q < end; ++q) visit(q, object.polygons.corners(q));
    }
  };
  std::size_t polygonCount = 0, cornerCount = 0;
  forEachSampled([&](std::size_t, std::span<const std::uint32_t> corners) {
    ++polygonCount;
    cornerCount += corners.size();
  });
  polygons.starts.reserve(polygonCount + 1);
  polygons.corners.reserve(cornerCount);
  surface.objectPolygon.reserve(polygonCount);
  forEachSampled([&](std::size_t q, std::span<const std::uint32_t> corners) {
    if (corners.size() < 3) return;
    // A corner in another layer: not a polygon of this surface.
    if (std::any_of(corners.begin(), corners.end(), [&](std::uint32_t c) { return localOf[c] == noPoint; })) return;
    for (std::uint32_t corner : corners) polygons.corners.push_back(localOf[corner]);
    polygons.starts.push_back(std::uint32_t(polygons.corners.size()));
    surface.objectPolygon.push_back(std::uint32_t(q));
  });
  localOf = {};
  surface.index.emplace(std::move(positions), std::move(polygons), threads);
  return surface;
}

// Places on the surface: a polygon and its corners' weights, in its corner order.
class Samples {
 public:
  // A place for each hit, in their order, written in place on up to `threads` threads.
  void addEach(const SurfaceIndex& index, std::span<const SurfaceHit> hits, unsigned threads) {
    const std::size_t first = places_.size();
    places_.resize(first + hits.size());
    edgeRoom_.resize(first + hits.size());
    auto weightsEnd = std::uint32_t(weights_.size());
    for (std::size_t k = 0; k < hits.size(); ++k) {
      places_[first + k] = {hits[k].polygon, weightsEnd};
      weightsEnd += std::uint32_t(index.polygons().of(hits[k].polygon).size());
    }
    weights_.resize(weightsEnd);
    auto fill = [&](std::size_t begin, std::size_t end) {
      std::vector<double> scratch;
      for (std::size_t k = begin; k < end; ++k) {
        const std::span<const std::uint32_t> corners = index.polygons().of(hits[k].polygon);
        weightsAt(index, hits[k], corners, scratch);
        std::transform(scratch.begin(), scratch.end(), weights_.begin() + places_[first + k].firstWeight,
                       [](double w) { return float(w); });
        edgeRoom_[first + k] = edgeRoomOf(index, hits[k], corners);
      }
    };
    inRanges(hits.size(), threads, placesPerThreadAtLeast, fill);
  }
  // Keeps the places whose flag is set, in their order.
  void keepOnly(std::span<const std::uint8_t> keep) {
    std::size_t kept = 0, weightsKept = 0;
    for (std::size_t k = 0; k < places_.size(); ++k) {
      if (!keep[k]) continue;
      const std::span<const float> own = weights(k);
      std::copy(own.begin(), own.end(), weights_.begin() + std::ptrdiff_t(weightsKept));
      places_[kept] = {places_[k].polygon, std::uint32_t(weightsKept)};
      edgeRoom_[kept] = edgeRoom_[k];
      weightsKept += own.size();
      ++kept;
    }
    places_.resize(kept);
    edgeRoom_.resize(kept);
    weights_.resize(weightsKept);
  }
  // How far the place lies from its polygon's edges.
  float edgeRoom(std::size_t k) const { return edgeRoom_[k]; }
  std::size_t size() const { return places_.size(); }
  std::uint32_t polygon(std::size_t k) const { return places_[k].polygon; }
  std::span<const float> weights(std::size_t k) const {
    const std::uint32_t end = k + 1 < places_.size() ? places_[k + 1].firstWeight : std::uint32_t(weights_.size());
    return {weights_.data() + places_[k].firstWeight, weights_.data() + end};
  }

  // The weights of a polygon's corners at a hit: the triangle's own on a
  // triangle, mean value coordinates on more corners; where those are not
  // defined, the triangle's weights on its three corners.
  static void weightsAt(const SurfaceIndex& index, const SurfaceHit& hit, std::span<const std::uint32_t> corners,
                        std::vector<double>& weights) {
    weights.assign(corners.size(), 0.0);
    if (corners.size() > 3) {
      Position stack[16];
      std::vector<Position> heap;
      std::span<Position> positions(stack, std::min<std::size_t>(corners.size(), 16));
      if (corners.size() > 16) {
        heap.resize(corners.size());
        positions = heap;
      }
      for (std::size_t k = 0; k < corners.size(); ++k) positions[k] = index.points()[corners[k]];
      if (geometry::meanValueWeights(positions, hit.at.point, weights)) return;
      std::fill(weights.begin(), weights.end(), 0.0);
    }
    weights[0] += hit.at.weights[0];
    weights[hit.fan + 1] += hit.at.weights[1];
    weights[hit.fan + 2] += hit.at.weights[2];
  }

 private:
  static float edgeRoomOf(const SurfaceIndex& index, const SurfaceHit& hit, std::span<const std::uint32_t> corners) {
    double room = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Position& a = index.points()[corners[k]];
      const Position& b = index.points()[corners[(k + 1) % corners.size()]];
      const Position ab = b - a;
      const double length = dot(ab, ab);
      const double t = length > 0 ? std::clamp(dot(hit.at.point - a, ab) / length, 0.0, 1.0) : 0.0;
      room = std::min(room, squaredDistance(hit.at.point, a + t * ab));
    }
    return float(std::sqrt(room));
  }
  struct Place {
    std::uint32_t polygon, firstWeight;
  };
  std::vector<Place> places_;
  std::vector<float> weights_;
  std::vector<float> edgeRoom_;
};

enum class Rule { linear, ownPosition, largestWeight, uv };

std::optional<Rule> ruleOf(const VertexMap& map) {
  const mesh::TypeCode type = map.type();
  const int dimension = map.dimension();
  if ((type == typeCode("WGHT") || type == typeCode("MNVW")) && dimension == 1) return Rule::linear;
  if (type == typeCode("MORF") && dimension == 3) return Rule::linear;
  if (type == typeCode("SPOT") && dimension == 3) return Rule::ownPosition;
  if (type == typeCode("PICK")) return Rule::largestWeight;
  if (type == typeCode("TXUV") && dimension == 2) return Rule::uv;
  return std::nullopt;
}

// One map's values read at places on a surface, by the rule of its kind.
class MapSampler {
 public:
  MapSampler(const Object& object, const Surface& surface, const VertexMap& map, Rule rule)
      : object_(object), surface_(surface), map_(map), rule_(rule) {
    if (rule != Rule::uv) return;
    // Per point, whether it has a per-polygon value: most have none, and the look-up costs a miss.
    onPolygons_.assign(object.points.size(), 0);
    map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t, const float*) {
      if (point < onPolygons_.size()) onPolygons_[point] = 1;
    });
  }

  // Whether the point holds a per-polygon value of the map.
  bool onPolygons(std::uint32_t point) const { return onPolygons_[point] != 0; }

  // Whether the map has a seam between surface polygons a and b: a point of
  // both with a different value on each; for polygons that share no point,
  // a per-polygon value on either.
  bool seamBetween(std::uint32_t a, std::uint32_t b) const {
    const std::span<const std::uint32_t> ofA = surface_.index->polygons().of(a), ofB = surface_.index->polygons().of(b);
    const std::uint32_t polygonA = surface_.objectPolygon[a], polygonB = surface_.objectPolygon[b];
    bool shared = false, anyOnPolygons = false;
    float onA[2], onB[2];
    for (std::uint32_t corner : ofA) {
      const std::uint32_t point = surface_.objectPoint[corner];
      anyOnPolygons = anyOnPolygons || onPolygons_[point] != 0;
      if (std::find(ofB.begin(), ofB.end(), corner) == ofB.end()) continue;
      shared = true;
      if (onPolygons_[point] == 0) continue;
      const bool heldA = map_.getOnPolygon(point, polygonA, onA) || map_.get(point, onA);
      const bool heldB = map_.getOnPolygon(point, polygonB, onB) || map_.get(point, onB);
      if (heldA != heldB || (heldA && !std::equal(onA, onA + 2, onB))) return true;
    }
    if (shared) return false;
    for (std::uint32_t corner : ofB) anyOnPolygons = anyOnPolygons || onPolygons_[surface_.objectPoint[corner]] != 0;
    return anyOnPolygons;
  }

  // The value at a place on surface polygon `polygon`; false for none.
  bool at(std::uint32_t polygon, std::span<const float> weights, float* out) const {
    const std::span<const std::uint32_t> corners = surface_.index->polygons().of(polygon);
    const int dimension = map_.dimension();
    float value[4];
    double sum[3] = {0, 0, 0};
    bool any = false;
    switch (rule_) {
      case Rule::linear:
      case Rule::ownPosition:
        for (std::size_t k = 0; k < corners.size(); ++k) {
          const std::uint32_t point = surface_.objectPoint[corners[k]];
          if (map_.get(point, value)) {
            any = true;
          } else if (rule_ == Rule::ownPosition) {
            const mesh::Vec3& at = object_.points[point].position;
            value[0] = float(at.x), value[1] = float(at.y), value[2] = float(at.z);
          } else {
            continue;  // counts as 0
          }
          for (int d = 0; d < dimension; ++d) sum[d] += double(weights[k]) * double(value[d]);
        }
        if (!any) return false;
        for (int d = 0; d < dimension; ++d) out[d] = float(sum[d]);
        return true;
      case Rule::largestWeight: {
        const std::size_t largest = std::size_t(std::max_element(weights.begin(), weights.end()) - weights.begin());
        return map_.has(surface_.objectPoint[corners[largest]]);
      }
      case Rule::uv: {
        const std::uint32_t objectPolygon = surface_.objectPolygon[polygon];
        double total = 0;
        float largestWeight = 0;
        float largestValue[2] = {0, 0};
        for (std::size_t k = 0; k < corners.size(); ++k) {
          const std::uint32_t point = surface_.objectPoint[corners[k]];
          const bool held = (onPolygons_[point] != 0 && map_.getOnPolygon(point, objectPolygon, value)) ||
                            map_.get(point, value);
          if (!held) continue;  // left out: the others share its weight
          if (!any || weights[k] > largestWeight) {
            largestWeight = weights[k];
            largestValue[0] = value[0], largestValue[1] = value[1];
          }
          any = true;
          total += double(weights[k]);
          sum[0] += double(weights[k]) * double(value[0]);
          sum[1] += double(weights[k]) * double(value[1]);
        }
        if (!any) return false;
        if (total > 1e-9) {
          out[0] = float(sum[0] / total), out[1] = float(sum[1] / total);
        } else {
          out[0] = largestValue[0], out[1] = largestValue[1];
        }
        return true;
      }
    }
    return false;
  }

 private:
  const Object& object_;
  const Surface& surface_;
  const VertexMap& map_;
  Rule rule_;
  std::vector<std::uint8_t> onPolygons_;
};

// Calls visit(k, hit) for each query k, taking them in chunks along the curve.
template <typename Visit>
void sampleAlongCurve(const SurfaceIndex& index, std::span<const Position> queries, double withinSquared,
                      unsigned threads, Visit&& visit) {
  const std::vector<std::uint32_t> order = geometry::curve::alongCurve(queries, threads);
  std::vector<Position> chunk;
  for (std::size_t begin = 0; begin < order.size(); begin += queriesAtOnce) {
    const std::size_t end = std::min(order.size(), begin + queriesAtOnce);
    chunk.clear();
    for (std::size_t k = begin; k < end; ++k) chunk.push_back(queries[order[k]]);
    const std::vector<SurfaceHit> hits = index.nearestOfEach(chunk, withinSquared, threads);
    for (std::size_t k = begin; k < end; ++k) visit(order[k], hits[k - begin]);
  }
}

bool sameBits(const float* a, const float* b, int dimension) {
  return std::memcmp(a, b, sizeof(float) * std::size_t(dimension)) == 0;
}

// What the temporary layer is built from: the sampled points in the order of
// their temporary points, with their places on the surface.
struct SampledPoints {
  std::vector<std::uint32_t> selected;  // index into the pairing's foreground
  std::vector<double> distances;
  Samples places;
};

constexpr std::uint32_t staysUnpaired = noPoint - 1;  // a selected point that is sampled nowhere
constexpr std::uint32_t wantsTwin = noPoint - 2;      // a corner of a copy, counted for its twin

class LayerBuilder {
 public:
  LayerBuilder(Object& object, Pairing& pairing, Surface& surface, SampledPoints& sampled, SampledLayer& layer,
               unsigned threads)
      : object_(object), pairing_(pairing), surface_(surface), sampled_(sampled), layer_(layer), threads_(threads) {}

  void build() {
    layer_.before = object_.extent();
    tempBase_ = std::uint32_t(object_.points.size());
    std::int32_t number = 0;
    for (const mesh::Layer& existing : object_.layers) number = std::max(number, existing.number + 1);
    layerIndex_ = std::uint32_t(object_.layers.size());
    object_.layers.push_back({number, 0, {}, "", std::nullopt, mesh::LayerRole::background});

    tempOf_.assign(tempBase_, noPoint);
    for (std::size_t i = 0; i < pairing_.partners.size(); ++i) {
      const PointPartner& partner = pairing_.partners[i];
      if (partner.kind == PartnerKind::none) tempOf_[pairing_.foreground[i]] = staysUnpaired;
      // A copy's corner at a point with an exact partner is the partner itself,
      // so that the copy is one of the partner's polygons, through which the
      // module gives the point the partner's UV when none of the source's own
      // polygons pairs with its polygon.
      if (partner.kind == PartnerKind::exact) tempOf_[pairing_.foreground[i]] = pairing_.background[partner.background];
    }
    for (std::size_t t = 0; t < sampled_.selected.size(); ++t)
      tempOf_[pairing_.foreground[sampled_.selected[t]]] = tempBase_ + std::uint32_t(t);

    std::vector<VertexMap*> uvMaps;
    for (VertexMap& map : object_.maps)
      if (ruleOf(map) == Rule::uv) uvMaps.push_back(&map);
    if (!uvMaps.empty()) chooseCopies();
    addPoints();
    addPolygons();
    // The UVs first, whose corners search the surface; then the search goes,
    // and the other maps' values take the room it leaves.
    setPointValues(true);

    if (!uvMaps.empty()) setCornerValues(uvMaps);
    surface_.index->releaseSearch();

    setPointValues(false);
    extendPairing();
    tempOf_ = {};
  }

 private:
  Position centreOf(std::span<const std::uint32_t> corners) const {
    Position centre{0, 0, 0};
    for (std::uint32_t corner : corners) centre = centre + object_.points[corner].position;
    return (1.0 / double(corners.size())) * centre;
  }

  // Sampled points' temporary points come first, twins after them, marks far beyond.
  bool isSampled(std::uint32_t point) const { return tempOf_[point] - tempBase_ < sampled_.selected.size(); }

  // The foreground polygons around sampled points, in the order of their first sampled corner.
  void chooseCopies() {
    std::vector<geometry::curve::Coded> keyed;
    const auto& runs = object_.polygons.runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (object_.layers[runs[r].layer].role != mesh::LayerRole::foreground) continue;
      const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : object_.polygons.size();
      for (std::size_t q = runs[r].first; q < end; ++q) {
        std::uint32_t first = noPoint;
        for (std::uint32_t corner : object_.polygons.corners(q))
          if (isSampled(corner)) first = std::min(first, tempOf_[corner]);
        if (first != noPoint) keyed.push_back({first, std::uint32_t(q)});
      }
    }
    geometry::curve::sortByCode(keyed, threads_);
    copied_.reserve(keyed.size());
    for (const geometry::curve::Coded& item : keyed) copied_.push_back(item.slot);
  }

  // The sampled points, then a blank twin of every other corner of a copied polygon.
  void addPoints() {
    std::size_t twins = 0;
    for (std::uint32_t q : copied_)
      for (std::uint32_t corner : object_.polygons.corners(q))
        if (tempOf_[corner] == noPoint) {
          tempOf_[corner] = wantsTwin;  // counted once
          ++twins;
        }
    const std::size_t sampledCount = sampled_.selected.size();
    object_.points.resize(tempBase_ + sampledCount + twins);
    std::vector<mesh::Point>& points = object_.points;
    inRanges(sampledCount, threads_, placesPerThreadAtLeast, [&](std::size_t begin, std::size_t end) {
      for (std::size_t t = begin; t < end; ++t)
        points[tempBase_ + t] = {points[pairing_.foreground[sampled_.selected[t]]].position, layerIndex_, false};
    });
    auto twin = std::uint32_t(tempBase_ + sampledCount);
    for (std::uint32_t q : copied_)
      for (std::uint32_t corner : object_.polygons.corners(q))
        if (tempOf_[corner] == wantsTwin) {
          tempOf_[corner] = twin;
          points[twin++] = {points[corner].position, layerIndex_, false};
        }
    layer_.points = points.size() - tempBase_;
  }

  // A coincident copy of each chosen polygon, laid out at once and written in
  // place on the threads. A corner that is to stay without a partner gets no
  // twin, which it would pair with; the copy takes a sampled corner's point
  // there, as the module's pairing of polygons asks only that each corner lie
  // on one of the other's.
  void addPolygons() {
    const std::size_t count = copied_.size();
    std::vector<mesh::TypeCode> types(count);
    std::vector<std::uint16_t> flags(count);
    std::vector<std::uint32_t> corners(count);
    mesh::PolygonTable& polygons = object_.polygons;
    inRanges(count, threads_, placesPerThreadAtLeast, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        const mesh::PolygonTable::View polygon = std::as_const(polygons)[copied_[c]];
        types[c] = polygon.type;
        flags[c] = polygon.flags;
        corners[c] = std::uint32_t(polygon.corners.size());
      }
    });
    copyBase_ = polygons.appendBlank(layerIndex_, types, flags, corners);
    inRanges(count, threads_, placesPerThreadAtLeast, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        const std::span<const std::uint32_t> from = std::as_const(polygons).corners(copied_[c]);
        const std::span<std::uint32_t> to = polygons.corners(copyBase_ + c);
        std::uint32_t stand = noPoint;
        for (std::size_t k = 0; k < from.size(); ++k) {
          if (isSampled(from[k]) && stand == noPoint) stand = tempOf_[from[k]];
          to[k] = tempOf_[from[k]];
        }
        for (std::uint32_t& corner : to)
          if (corner == staysUnpaired) corner = stand;
      }
    });
    layer_.polygons = count;
  }

  // Map by map (the UV maps, or the others), the sampled points' values
  // worked out on the threads, each into its place, then appended to the
  // map in point order at once.
  void setPointValues(bool uvs) {
    const std::size_t count = sampled_.selected.size();
    std::vector<std::uint8_t> held(count);
    std::vector<float> values;
    for (VertexMap& map : object_.maps) {
      const std::optional<Rule> rule = ruleOf(map);
      if (!rule || (*rule == Rule::uv) != uvs) continue;
      const MapSampler sampler(object_, surface_, map, *rule);
      const auto dimension = std::size_t(map.dimension());
      values.resize(count * dimension);
      inRanges(count, threads_, placesPerThreadAtLeast, [&](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t) {
          // A selection set's membership carries no value of its own: zeros, whatever its dimension.
          float value[4] = {0, 0, 0, 0};
          held[t] = sampler.at(sampled_.places.polygon(t), sampled_.places.weights(t), value) ? 1 : 0;
          const auto at = values.begin() + std::ptrdiff_t(t * dimension);
          std::fill_n(std::copy_n(value, std::min<std::size_t>(dimension, 4), at), dimension - std::min<std::size_t>(dimension, 4), 0.0f);
        }
      });
      map.appendPointValues(tempBase_, held, values);
    }
  }

  // Each sampled corner of a copy samples at its point moved a little into
  // its polygon; where that picks another polygon than the point's own, the
  // value there is the copy's per-polygon value. A point whose closest place
  // lies farther inside its polygon than twice the move keeps it for every
  // corner: no edge of it, and so no seam, lies between.
  void setCornerValues(const std::vector<VertexMap*>& uvMaps) {
    struct Corner {
      std::uint32_t copy, temp;
      Position point, moved;
    };
    std::vector<Corner> corners;
    // The copies' own corners: temporary points in the curve's order, near in memory.
    const auto sampledCount = std::uint32_t(sampled_.selected.size());
    for (std::size_t c = 0; c < copied_.size(); ++c) {
      const auto copy = std::uint32_t(copyBase_ + c);
      const std::span<const std::uint32_t> around = object_.polygons.corners(copy);
      const Position centre = centreOf(around);
      for (std::uint32_t corner : around) {
        const std::uint32_t t = corner - tempBase_;
        if (t >= sampledCount) continue;  // a twin
        const Position& at = object_.points[corner].position;
        const Position move = intoPolygon * (centre - at);
        if (2 * std::sqrt(dot(move, move)) < double(sampled_.places.edgeRoom(t))) continue;
        corners.push_back({copy, corner, at, at + move});
      }
    }
    std::vector<MapSampler> samplers;
    std::vector<std::size_t> seamed;  // the maps with per-polygon values: a source without them has no seam
    for (VertexMap* map : uvMaps) {
      if (map->polygonValueCount() > 0) seamed.push_back(samplers.size());
      samplers.emplace_back(object_, surface_, *map, Rule::uv);
    }
    if (seamed.empty()) return;
    const SurfaceIndex& index = *surface_.index;
    std::vector<double> weights;
    std::vector<float> narrow;
    float value[2], pointValue[2];
    for (const Corner& corner : corners) {
      const std::uint32_t own = sampled_.places.polygon(corner.temp - tempBase_);
      const SurfaceHit hit = index.nearestFrom(corner.moved, own);
      if (!hit.found() || hit.polygon == own) continue;  // the point's own value
      const SurfaceHit there = index.nearestOn(hit.polygon, corner.point);
      Samples::weightsAt(index, there, index.polygons().of(there.polygon), weights);
      narrow.assign(weights.begin(), weights.end());
      for (std::size_t m : seamed) {
        if (!samplers[m].seamBetween(own, there.polygon)) continue;
        if (!samplers[m].at(there.polygon, narrow, value)) continue;
        if (uvMaps[m]->get(corner.temp, pointValue) && sameBits(pointValue, value, 2)) continue;
        uvMaps[m]->setOnPolygon(corner.temp, corner.copy, value);
      }
    }
    setExactCornerValues(uvMaps, samplers, seamed);
  }

  // A copy's corner at an exact partner on a seam of the source takes the
  // partner's value on the source polygon its point moved into the copy picks,
  // where that differs from the partner's own.
  void setExactCornerValues(const std::vector<VertexMap*>& uvMaps, const std::vector<MapSampler>& samplers,
                            const std::vector<std::size_t>& seamed) {
    const SurfaceIndex& index = *surface_.index;
    std::vector<float> weights;
    float value[2], pointValue[2];
    for (std::size_t c = 0; c < copied_.size(); ++c) {
      const auto copy = std::uint32_t(copyBase_ + c);
      const std::span<const std::uint32_t> around = object_.polygons.corners(copy);
      const Position centre = centreOf(around);
      for (std::uint32_t corner : around) {
        if (corner >= tempBase_) continue;  // a sampled point or a twin
        const Position& at = object_.points[corner].position;
        const SurfaceHit hit = index.nearest(at + intoPolygon * (centre - at));
        if (!hit.found()) continue;
        const std::span<const std::uint32_t> on = index.polygons().of(hit.polygon);
        weights.assign(on.size(), 0.0f);
        bool cornerOfIt = false;
        for (std::size_t k = 0; k < on.size(); ++k)
          if (surface_.objectPoint[on[k]] == corner) weights[k] = 1, cornerOfIt = true;
        if (!cornerOfIt) continue;
        for (std::size_t m : seamed) {
          if (!samplers[m].onPolygons(corner) || !samplers[m].at(hit.polygon, weights, value)) continue;
          if (uvMaps[m]->get(corner, pointValue) && sameBits(pointValue, value, 2)) continue;
          uvMaps[m]->setOnPolygon(corner, copy, value);
        }
      }
    }
  }

  // The temporary points join the background, in scan order; each sampled point pairs with its own.
  void extendPairing() {
    const auto base = std::uint32_t(pairing_.background.size());
    pairing_.background.reserve(base + object_.points.size() - tempBase_);
    for (std::uint32_t p = tempBase_; p < object_.points.size(); ++p) pairing_.background.push_back(p);
    for (std::size_t t = 0; t < sampled_.selected.size(); ++t)
      pairing_.partners[sampled_.selected[t]] = {PartnerKind::sampled, base + std::uint32_t(t), sampled_.distances[t]};
  }

  Object& object_;
  Pairing& pairing_;
  Surface& surface_;
  SampledPoints& sampled_;
  SampledLayer& layer_;
  unsigned threads_;
  std::uint32_t tempBase_ = 0, layerIndex_ = 0, copyBase_ = 0;
  std::vector<std::uint32_t> tempOf_;  // per point before the layer: its temporary point, or a mark
  std::vector<std::uint32_t> copied_;  // the polygons copied, in the copies' order
};

// Whether every map that holds a value on a point of the layers aside holds
// one on a selected point or a sampled point (at a finite place, inside the
// box the module gathers from): the module lists a map for a value on one of
// the points it gathers, and so lists the same maps without those layers.
bool surveyedWithout(const Object& object, const Pairing& pairing, const SampledLayer& layer,
                     const std::vector<std::uint8_t>& aside) {
  const auto firstSampled = std::uint32_t(layer.before->points);
  const auto sampledEnd = std::uint32_t(firstSampled + pairing.sampled);
  for (const VertexMap& map : object.maps) {
    bool surveyed = false;
    for (std::uint32_t p = firstSampled; p < sampledEnd && !surveyed; ++p)
      surveyed = map.has(p) && isFinite(object.points[p].position);
    for (std::size_t i = 0; i < pairing.foreground.size() && !surveyed; ++i) surveyed = map.has(pairing.foreground[i]);
    if (surveyed) continue;
    bool heldAside = false;
    map.forEachPointValueIn(0, firstSampled,
                            [&](std::uint32_t p, const float*) { heldAside = heldAside || aside[object.points[p].layer]; });
    if (heldAside) return false;
  }
  return true;
}

// The trust of each sampled point, and the fill over the target: the
// points of parts it cannot fill are taken out of the sampled ones (found
// cleared), to be left without a partner.
Inpainting trustSampled(const Object& object, Pairing& pairing, const SurfaceIndex& index, const InpaintChoice& choice,
                        SampledPoints& sampled, std::span<const std::uint32_t> alone, std::vector<std::uint8_t>& found) {
  const std::vector<Position> normals = pointNormals(index.points(), index.polygons());
  std::vector<Position> surfaceNormals(sampled.selected.size(), Position{0, 0, 0});
  for (std::size_t t = 0; t < sampled.selected.size(); ++t) {
    const std::span<const std::uint32_t> corners = index.polygons().of(sampled.places.polygon(t));
    const std::span<const float> weights = sampled.places.weights(t);
    for (std::size_t k = 0; k < corners.size(); ++k)
      surfaceNormals[t] = surfaceNormals[t] + double(weights[k]) * normals[corners[k]];
  }
  InpaintFigures figures;
  figures.maxDistance = choice.maxDistance ? *choice.maxDistance : defaultSampleShare * pairing.backgroundDiagonal;
  figures.maxAngle = choice.maxAngle;
  figures.smoothSteps = choice.smoothSteps;
  Inpainting inpainting(object, pairing, sampled.selected, sampled.distances, surfaceNormals, figures.maxDistance,
                        figures.maxAngle);
  std::vector<std::uint8_t> keep(sampled.selected.size(), 1);
  for (std::size_t t = 0; t < sampled.selected.size(); ++t) {
    switch (inpainting.trust()[t]) {
      case Trust::trusted:
        ++figures.trusted;
        continue;
      case Trust::tooFar:
        ++figures.tooFar;
        break;
      case Trust::facingAway:
        ++figures.facingAway;
        break;
    }
    if (inpainting.filled()[t]) ++figures.inpainted;
    else keep[t] = 0;
  }
  for (const std::vector<std::uint32_t>& part : inpainting.unreachedParts())
    figures.unpairedParts.push_back({part.front(), part.size()});
  if (std::find(keep.begin(), keep.end(), 0) != keep.end()) {
    std::vector<std::uint32_t> left(pairing.foreground.size(), noPoint);  // per selected point: its place in alone
    for (std::size_t k = 0; k < alone.size(); ++k) left[alone[k]] = std::uint32_t(k);
    std::size_t kept = 0;
    for (std::size_t t = 0; t < keep.size(); ++t) {
      if (!keep[t]) {
        found[left[sampled.selected[t]]] = 0;
        continue;
      }
      sampled.selected[kept] = sampled.selected[t];
      sampled.distances[kept] = sampled.distances[t];
      ++kept;
    }
    sampled.selected.resize(kept);
    sampled.distances.resize(kept);
    sampled.places.keepOnly(keep);
  }
  pairing.inpainting = std::move(figures);
  return inpainting;
}

}  // namespace

unsigned samplingThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

void checkMaxDistance(double distance) {
  if (!(distance > 0))
    throw UsageError("--max-distance takes a distance in object units, more than 0, or none: points sampled farther "
                     "from the source's surface are left without a partner (none: at any distance they are sampled)");
}

Pairing pairWithSurface(Object& object, std::optional<double> maxDistance, SampledLayer& layer,
                        const std::optional<InpaintChoice>& inpaint, unsigned threads) {
  Pairing pairing = gatherPoints(object);
  pairing.sampling = true;
  // With --inpaint the distance bounds the trust, not the sampling: every point takes its sampled UVs.
  if (inpaint) maxDistance.reset();
  pairing.maxDistanceByDefault = !maxDistance && !inpaint;
  if (!maxDistance && !inpaint) maxDistance = defaultSampleShare * pairing.backgroundDiagonal;
  else if (maxDistance && std::isinf(*maxDistance)) maxDistance.reset();
  pairing.maxDistance = maxDistance;
  pairing.partners.resize(pairing.foreground.size());
  std::vector<std::uint32_t> alone;
  std::vector<Position> queries;
  {
    const std::vector<std::uint32_t> exact =
        firstCoincident(pairing.foregroundPositions, pairing.backgroundPositions, threads);
    for (std::size_t i = 0; i < exact.size(); ++i) {
      if (exact[i] != noPoint) {
        pairing.partners[i] = {PartnerKind::exact, exact[i],
                               distanceBetween(pairing.foregroundPositions[i], pairing.backgroundPositions[exact[i]])};
        continue;
      }
      alone.push_back(std::uint32_t(i));
      queries.push_back(pairing.foregroundPositions[i]);
    }
  }
  if (alone.empty()) {
    countPartners(pairing);
    return pairing;
  }

  std::vector<std::uint8_t> inBackground(object.layers.size(), 0);
  for (std::size_t l = 0; l < object.layers.size(); ++l)
    inBackground[l] = object.layers[l].role == mesh::LayerRole::background;
  SampledPoints sampled;
  std::optional<Inpainting> inpainting;  // filled in once the source's surface is let go
  std::vector<std::uint8_t> found(alone.size(), 0);
  {
    Surface surface = surfaceOf(object, inBackground, threads);
    pairing.surfacePolygons = surface.objectPolygon.size();
    const double withinSquared = maxDistance ? *maxDistance * *maxDistance : std::numeric_limits<double>::infinity();
    std::vector<SurfaceHit> kept;  // a chunk's hits, placed together
    sampleAlongCurve(*surface.index, queries, withinSquared, threads, [&](std::uint32_t k, const SurfaceHit& hit) {
      // A distance past the bound by rounding of the square is still beyond it.
      if (!hit.found() || (maxDistance && std::sqrt(hit.squared) > *maxDistance)) return;
      found[k] = 1;
      sampled.selected.push_back(alone[k]);
      sampled.distances.push_back(std::sqrt(hit.squared));
      kept.push_back(hit);
      if (kept.size() == queriesAtOnce) {
        sampled.places.addEach(*surface.index, kept, threads);
        kept.clear();
      }
    });
    sampled.places.addEach(*surface.index, kept, threads);
    std::vector<SurfaceHit>().swap(kept);
    if (inpaint) inpainting.emplace(trustSampled(object, pairing, *surface.index, *inpaint, sampled, alone, found));
    // The others are told with their nearest background point, as without sampling.
    std::vector<std::uint32_t> left;
    std::vector<Position> leftAt;
    for (std::size_t k = 0; k < alone.size(); ++k)
      if (!found[k]) {
        left.push_back(alone[k]);
        leftAt.push_back(queries[k]);
      }
    if (!left.empty()) {
      const std::vector<geometry::Nearest> nearest = geometry::NearestPoints(pairing.backgroundPositions).nearestOfEach(leftAt);
      for (std::size_t k = 0; k < left.size(); ++k)
        pairing.partners[left[k]] = {PartnerKind::none, nearest[k].index, nearest[k].distance};
      if (maxDistance && pairing.surfacePolygons > 0) {
        pairing.beyondMaxDistance = left.size();
        for (std::uint32_t i : left) pairing.beyondMaxDistancePoints.push_back(pairing.foreground[i]);
      }
    }
    // The layer is built from the object's own positions: the copies and the queries go first.
    std::vector<std::uint32_t>().swap(alone);
    std::vector<Position>().swap(queries);
    std::vector<std::uint8_t>().swap(found);
    releasePositions(pairing);
    if (!sampled.selected.empty()) LayerBuilder(object, pairing, surface, sampled, layer, threads).build();
  }
  if (inpainting && layer.before)
    inpainting->fillMaps(object, pairing, sampled.selected, std::uint32_t(layer.before->points), inpaint->smoothSteps);
  countPartners(pairing);
  return pairing;
}

void setSourceAside(Object& object, const Pairing& pairing, SampledLayer& layer) {
  if (!layer.before || pairing.exact > 0) return;
  std::vector<std::uint8_t> aside(object.layers.size(), 0);
  for (std::size_t l = 0; l < layer.before->layers; ++l)
    aside[l] = object.layers[l].role == mesh::LayerRole::background;
  if (!surveyedWithout(object, pairing, layer, aside)) return;
  for (std::uint32_t l = 0; l < aside.size(); ++l)
    if (aside[l]) {
      object.layers[l].role = mesh::LayerRole::none;
      layer.setAside.push_back(l);
    }
}

void dropSampledLayer(Object& object, SampledLayer& layer) {
  for (std::uint32_t l : layer.setAside) object.layers[l].role = mesh::LayerRole::background;
  layer.setAside.clear();
  if (!layer.before) return;
  object.cutBackTo(*layer.before);
  layer.before.reset();
}

std::vector<float> sampledWeights(const Object& object, std::span<const std::uint32_t> layers, const VertexMap& map,
                                  std::span<const Position> at) {
  std::vector<float> values(at.size(), std::numeric_limits<float>::quiet_NaN());
  std::vector<std::uint8_t> inLayers(object.layers.size(), 0);
  for (std::uint32_t layer : layers)
    if (layer < inLayers.size()) inLayers[layer] = 1;
  const Surface surface = surfaceOf(object, inLayers, samplingThreads());
  if (surface.index->empty()) return values;
  const MapSampler sampler(object, surface, map, Rule::linear);
  std::vector<double> weights;
  std::vector<float> narrow;
  sampleAlongCurve(*surface.index, at, std::numeric_limits<double>::infinity(), samplingThreads(),
                   [&](std::uint32_t k, const SurfaceHit& hit) {
    if (!hit.found()) return;
    Samples::weightsAt(*surface.index, hit, surface.index->polygons().of(hit.polygon), weights);
    narrow.assign(weights.begin(), weights.end());
    float value = 0;
    if (sampler.at(hit.polygon, narrow, &value)) values[k] = value;
  });
  return values;
}

}  // namespace cli
