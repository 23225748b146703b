/*
 * Decides which sampled points keep their surface values and works out replacements for the rest
 * across the target mesh. The Inpainting constructor numbers the foreground points from 0, fans
 * their polygons into triangles, judges the sampled points and records what holds each point's
 * value, then builds the solver from that. fillMaps comes later, once the temporary layer carries
 * the sampled values: it reads the held values map by map, solves for the filled points, smooths
 * if asked and writes to temporary points only. Both steps share Target, whose local numbers index
 * the held states and the solver alike, so the object's earlier point numbers must not shift
 * between them.
 */
#include "cli/transfer/inpainting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cli/options/exit_status.h"
#include "inpaint/mesh_parts.h"
#include "inpaint/smooth_fill.h"

namespace cli {
namespace {

using mesh::typeCode;

// Compared with the float about to be stored; for an absolute morph that is the offset, not the
// position.
constexpr float noneWithin = 1e-6f;  // a filled value this close to none is none

double coordinate(const Position& at, int axis) { return axis == 0 ? at.x : axis == 1 ? at.y : at.z; }

// Polygons of other types give neither normals nor triangles, so a point lying only on those is
// judged by distance alone.
bool filledPolygonType(mesh::TypeCode type) { return type == typeCode("FACE") || type == typeCode("SUBD"); }

// What a point's value is read from: its own entry, its exact partner's, its temporary point's, or
// nothing yet. All but filled are fixed for the solver.
enum class Held : std::uint8_t { own, exact, sampled, filled };

// How a map's filled values are read and kept.
enum class Kind { weight, subpatch, relative, absolute, selection };

// A map with no kind is left out of the fill and keeps its sampled values. The dimension checks
// keep reads within the four-float buffers of fillMaps; a selection needs none, as only membership
// is read.
std::optional<Kind> kindOf(const mesh::VertexMap& map) {
  const mesh::TypeCode type = map.type();
  if (type == typeCode("WGHT") && map.dimension() == 1) return Kind::weight;
  if (type == typeCode("MNVW") && map.dimension() == 1) return Kind::subpatch;
  if (type == typeCode("MORF") && map.dimension() == 3) return Kind::relative;
  if (type == typeCode("SPOT") && map.dimension() == 3) return Kind::absolute;
  if (type == typeCode("PICK")) return Kind::selection;
  return std::nullopt;
}

}  // namespace

void checkInpaintChoice(const InpaintChoice& choice) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(choice.maxAngle >= 0 && choice.maxAngle <= 180))
    throw UsageError("--max-angle takes an angle in degrees from 0 to 180: sampled points whose normal turns farther "
                     "from the source's are filled in");
  if (choice.smoothSteps < 0) throw UsageError("--smooth-inpainted takes a count of steps, 0 or more");
}

// The sums stay unscaled until the end, which is what weights them by area. A unit square in the
// xy plane fans into two cross products of (0, 0, 1), so each corner gains (0, 0, 2).
std::vector<Position> pointNormals(std::span<const Position> points, const SurfacePolygons& polygons) {
  std::vector<Position> normals(points.size(), Position{0, 0, 0});
  for (std::size_t q = 0; q < polygons.size(); ++q) {
    const std::span<const std::uint32_t> corners = polygons.of(q);
    if (corners.size() < 3) continue;
    // Twice the polygon's area along its normal: the fan's cross products added up.
    Position sum{0, 0, 0};
    const Position& first = points[corners[0]];
    for (std::size_t k = 1; k + 1 < corners.size(); ++k)
      sum = sum + cross(points[corners[k]] - first, points[corners[k + 1]] - first);
    // A polygon with an infinite or NaN corner is left out whole, or it would spoil the normals
    // its other corners get from sound neighbours.
    if (!isFinite(sum)) continue;
    for (std::uint32_t corner : corners) normals[corner] = normals[corner] + sum;
  }
  for (Position& normal : normals) {
    const double length = std::sqrt(dot(normal, normal));
    normal = length > 0 && std::isfinite(length) ? (1 / length) * normal : Position{0, 0, 0};
  }
  return normals;
}

Trust trustOf(double distance, const Position& normal, const Position& surfaceNormal, double maxDistance,
              double maxAngleDegrees) {
  // Negated so that a NaN distance counts as too far; an infinite maxDistance lets every other
  // distance through.
  if (!(distance <= maxDistance)) return Trust::tooFar;
  const double lengths = std::sqrt(dot(normal, normal)) * std::sqrt(dot(surfaceNormal, surfaceNormal));
  if (!(lengths > 0) || !std::isfinite(lengths)) return Trust::trusted;
  // The absolute value folds the angle into 0 to 90 degrees: normals 120 degrees apart give cosine
  // -0.5, read as 60, which fails a limit of 30. Rounding can push the ratio just above 1, where
  // acos would return NaN, hence the min.
  const double cosine = std::min(1.0, std::abs(dot(normal, surfaceNormal)) / lengths);
  return std::acos(cosine) * (180 / std::numbers::pi) <= maxAngleDegrees ? Trust::trusted : Trust::facingAway;
}

// The target as the fill sees it: the foreground's points, its FACE and SUBD
// polygons as triangles, and what holds each point's value.
struct Inpainting::Target {
  std::vector<std::uint32_t> objectPoint;  // per target point
  // noPoint for a point outside the foreground layers.
  std::vector<std::uint32_t> localOf;      // per object point before the temporary layer
  std::vector<Position> points;
  std::vector<inpaint::Triangle> triangles;
  std::vector<Held> held;
  std::vector<std::uint32_t> source;  // exact: the partner's object point
  // Optional because it can be built only once the points, triangles and held states are settled.
  std::optional<inpaint::SmoothFill> fill;
  std::vector<std::vector<std::uint32_t>> unreached;  // object points
};

// Defined here, as are the move constructor and the constructor below, because unique_ptr needs
// the complete Target to destroy it.
Inpainting::~Inpainting() = default;
Inpainting::Inpainting(Inpainting&&) noexcept = default;

// distances and surfaceNormals run parallel to sampledSelected. Lookups through localOf are
// unchecked, so the pairing's foreground points used here must lie on foreground layers.
Inpainting::Inpainting(const mesh::Object& object, const Pairing& pairing,
                       std::span<const std::uint32_t> sampledSelected, std::span<const double> distances,
                       std::span<const Position> surfaceNormals, double maxDistance, double maxAngleDegrees)
    : target_(std::make_unique<Target>()) {
  Target& target = *target_;
  target.localOf.assign(object.points.size(), noPoint);
  std::vector<Position> positions;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    if (object.layers[object.points[p].layer].role != mesh::LayerRole::foreground) continue;
    target.localOf[p] = std::uint32_t(target.objectPoint.size());
    target.objectPoint.push_back(p);
    positions.push_back(object.points[p].position);
  }
  SurfacePolygons polygons;
  const auto& runs = object.polygons.runs();
  std::vector<std::uint32_t> corners;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (object.layers[runs[r].layer].role != mesh::LayerRole::foreground || !filledPolygonType(runs[r].type)) continue;
    const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : object.polygons.size();
    for (std::size_t q = runs[r].first; q < end; ++q) {
      corners.clear();
      // Corners off the foreground are dropped, and a polygon left with fewer than three is
      // skipped. A quad 0 1 2 3 gives the triangles 0 1 2 and 0 2 3.
      for (std::uint32_t corner : object.polygons.corners(q))
        if (target.localOf[corner] != noPoint) corners.push_back(target.localOf[corner]);
      if (corners.size() < 3) continue;
      polygons.add(corners);
      for (std::size_t k = 1; k + 1 < corners.size(); ++k) target.triangles.push_back({corners[0], corners[k], corners[k + 1]});
    }
  }
  {
    const std::vector<Position> normals = pointNormals(positions, polygons);
    trust_.resize(sampledSelected.size());
    for (std::size_t t = 0; t < sampledSelected.size(); ++t) {
      const std::uint32_t local = target.localOf[pairing.foreground[sampledSelected[t]]];
      trust_[t] = trustOf(distances[t], normals[local], surfaceNormals[t], maxDistance, maxAngleDegrees);
    }
  }
  polygons = {};

  target.held.assign(target.objectPoint.size(), Held::own);
  target.source.assign(target.objectPoint.size(), noPoint);
  for (std::size_t i = 0; i < pairing.partners.size(); ++i)
    if (pairing.partners[i].kind == PartnerKind::exact) {
      const std::uint32_t local = target.localOf[pairing.foreground[i]];
      target.held[local] = Held::exact;
      target.source[local] = pairing.background[pairing.partners[i].background];
    }
  // Runs after the exact partners are marked, and needs trust_ filled; whatever neither loop
  // touches stays own.
  for (std::size_t t = 0; t < sampledSelected.size(); ++t)
    target.held[target.localOf[pairing.foreground[sampledSelected[t]]]] =
        trust_[t] == Trust::trusted ? Held::sampled : Held::filled;
  std::vector<std::uint8_t> fixed(target.held.size());
  for (std::size_t k = 0; k < fixed.size(); ++k) fixed[k] = target.held[k] != Held::filled;
  target.points = std::move(positions);
  target.fill.emplace(target.points, target.triangles, fixed);
  std::vector<std::uint8_t> unreached(target.held.size(), 0);
  for (const std::vector<std::uint32_t>& part : target.fill->unreachedParts()) {
    std::vector<std::uint32_t>& points = target.unreached.emplace_back();
    for (std::uint32_t local : part) {
      unreached[local] = 1;
      points.push_back(target.objectPoint[local]);
    }
  }
  filledSampled_.resize(sampledSelected.size());
  for (std::size_t t = 0; t < sampledSelected.size(); ++t) {
    const std::uint32_t local = target.localOf[pairing.foreground[sampledSelected[t]]];
    // An untrusted point in an unreached part is still marked filled in held, so the state alone
    // does not tell whether it gets a value.
    filledSampled_[t] = target.held[local] == Held::filled && !unreached[local];
  }
}

const std::vector<std::vector<std::uint32_t>>& Inpainting::unreachedParts() const { return target_->unreached; }

// Meant to run once, since factorising gives up the points and triangles. sampledSelected may be
// shorter than the constructor's list, but its order must match the temporary points: with
// firstTemporary 500, its third entry writes to point 502.
void Inpainting::fillMaps(mesh::Object& object, const Pairing& pairing, std::span<const std::uint32_t> sampledSelected,
                          std::uint32_t firstTemporary, int smoothSteps) {
  Target& target = *target_;
  if (target.fill->filled().empty()) return;
  // Swapping with an empty vector gives the memory back, which clear() would not; nothing after
  // this reads either list.
  target.fill->factorise([&target] {
    std::vector<Position>().swap(target.points);
    std::vector<inpaint::Triangle>().swap(target.triangles);
  });
  // Without a solution the sampled values stay on the temporary points as they were.
  if (!target.fill->solvable()) return;
  const inpaint::SmoothFill& fill = *target.fill;
  const std::size_t n = target.objectPoint.size();
  std::vector<std::uint32_t> temporary(n, noPoint);
  for (std::size_t t = 0; t < sampledSelected.size(); ++t)
    temporary[target.localOf[pairing.foreground[sampledSelected[t]]]] = firstTemporary + std::uint32_t(t);
  // The points written: the filled ones, and the sampled points the smoothing moves with them.
  std::vector<std::uint8_t> moving(n, 0);
  for (std::uint32_t local : fill.filled()) moving[local] = 1;
  const inpaint::EdgeNeighbours& neighbours = fill.neighbours();
  // Exact and own points never join the moving set: they have no temporary point to write to, so
  // the smoothing reads them as constants.
  if (smoothSteps > 0)
    for (std::uint32_t local : fill.filled())
      for (std::uint32_t other : neighbours.of(local))
        if (target.held[other] == Held::sampled) moving[other] = 1;
  std::vector<std::uint32_t> written, around;  // around: the held points the smoothing reads
  for (std::uint32_t k = 0; k < n; ++k)
    if (moving[k]) written.push_back(k);
  if (smoothSteps > 0) {
    // Starting from a copy of moving, the marks keep a neighbour shared by several points from
    // being listed twice. The moving sampled points are added after, since the smoothing needs
    // their starting values as well.
    std::vector<std::uint8_t> read(moving);
    for (std::uint32_t k : written)
      for (std::uint32_t other : neighbours.of(k))
        if (!read[other]) read[other] = 1, around.push_back(other);
    for (std::uint32_t k : written)
      if (target.held[k] != Held::filled) around.push_back(k);
  }

  // A held point's value of a map's component, as the fill reads it.
  auto heldValue = [&](const mesh::VertexMap& map, Kind kind, int d, std::uint32_t k) {
    float value[4];
    const std::uint32_t own = target.objectPoint[k];
    const std::uint32_t from = target.held[k] == Held::exact     ? target.source[k]
                               : target.held[k] == Held::sampled ? temporary[k]
                               : target.held[k] == Held::own     ? own
                                                                 : noPoint;
    double v = 0;
    if (from != noPoint) {
      if (kind == Kind::selection) {
        v = map.has(from) ? 1 : 0;
      } else if (map.get(from, value)) {
        v = double(value[d]);
        // The fill works on offsets from the target point's own place, not the partner's. An x of
        // 2.5 held at a point at 2 reads as 0.5; solved as 0.5 for a point at 3, it is written
        // back as 3.5.
        if (kind == Kind::absolute) v -= coordinate(object.points[own].position, d);
      }
    }
    // A value that is not finite counts as 0, so that it cannot spread through the solve to every
    // point linked to it.
    return std::isfinite(v) ? v : 0.0;
  };

  // The maps' components are filled several at a time: each pass reads the
  // factor once for them all (a few times faster than one by one), and keeps
  // their values at the filled points only, a small share of the factor's room.
  constexpr int componentsAtOnce = 12;
  struct Filled {
    mesh::VertexMap* map;
    Kind kind;
    int dimension;
  };
  // Holds pointers into object.maps, so no map may be added or removed until the passes are done.
  std::vector<Filled> maps;
  for (mesh::VertexMap& map : object.maps)
    if (const std::optional<Kind> kind = kindOf(map))
      maps.push_back({&map, *kind, *kind == Kind::selection ? 1 : map.dimension()});
  const std::span<const std::uint32_t> reads = fill.reads(), filled = fill.filled();
  std::vector<double> known, solved, values(smoothSteps > 0 ? n : 0);
  std::vector<std::vector<double>> components;
  for (std::size_t first = 0; first < maps.size();) {
    std::size_t last = first;
    int columns = 0;
    // The first map of a pass is taken whatever its width, so each pass moves on. Dimensions 3, 3,
    // 3, 3, 1 make one pass of 12 columns and another of 1.
    while (last < maps.size() && (last == first || columns + maps[last].dimension <= componentsAtOnce))
      columns += maps[last++].dimension;
    known.clear();
    // known is laid out column after column, one value per point of reads; solved follows the same
    // column order with one value per filled point.
    for (std::size_t m = first; m < last; ++m)
      for (int d = 0; d < maps[m].dimension; ++d)
        for (std::uint32_t k : reads) known.push_back(heldValue(*maps[m].map, maps[m].kind, d, k));
    solved.resize(std::size_t(columns) * filled.size());
    fill.fillEach(known, solved, std::size_t(columns));
    const double* column = solved.data();  // the map's first component
    // column steps past the map just written before m moves on: a morph with 10 filled points
    // takes it 30 values further.
    for (std::size_t m = first; m < last; column += std::size_t(maps[m++].dimension) * filled.size()) {
      mesh::VertexMap& map = *maps[m].map;
      const Kind kind = maps[m].kind;
      const int dimension = maps[m].dimension;
      components.assign(std::size_t(dimension), {});
      for (int d = 0; d < dimension; ++d) {
        std::vector<double>& component = components[std::size_t(d)];
        const double* set = column + std::size_t(d) * filled.size();
        auto held = [&](double v) {
          if (kind == Kind::weight) return std::clamp(v, 0.0, 1.0);
          if (kind == Kind::subpatch) return std::clamp(v, -1.0, 1.0);
          return v;
        };
        if (smoothSteps == 0) {  // written is filled(), in its order
          component.assign(set, set + filled.size());
          for (double& v : component) v = held(v);
          continue;
        }
        // Reloaded for each component, because the smoothing overwrites values in place and the
        // moving sampled points would otherwise start from the last component's result.
        for (std::uint32_t k : around) values[k] = heldValue(map, kind, d, k);
        for (std::size_t f = 0; f < filled.size(); ++f) values[filled[f]] = held(set[f]);
        inpaint::smoothAlongEdges(neighbours, moving, smoothSteps, smoothingFactor, values);
        component.reserve(written.size());
        for (std::uint32_t k : written) component.push_back(values[k]);
      }
      float value[4];
      for (std::size_t w = 0; w < written.size(); ++w) {
        const std::uint32_t k = written[w];
        const std::uint32_t temp = temporary[k];
        if (kind == Kind::selection) {
          if (components[0][w] >= 0.5) map.set(temp, nullptr);
          else map.remove(temp);
          continue;
        }
        // Tested on the offset before an absolute morph's position is added back; tested after, a
        // point that does not move would look like a real entry.
        bool any = false;
        for (int d = 0; d < dimension; ++d) {
          value[d] = float(components[std::size_t(d)][w]);
          any = any || std::abs(value[d]) > noneWithin;
          if (kind == Kind::absolute)
            value[d] = float(coordinate(object.points[target.objectPoint[k]].position, d) + components[std::size_t(d)][w]);
        }
        // Removing matters as much as setting: the temporary point may still carry the sampled
        // value this result replaces.
        if (any) map.set(temp, value);
        else map.remove(temp);
      }
    }
    first = last;
  }
}

}  // namespace cli
