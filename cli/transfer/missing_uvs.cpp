#include "cli/transfer/missing_uvs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "cli/options/json_report.h"
#include "geometry/coincidence.h"

namespace cli {
namespace {

using mesh::LayerRole;
using mesh::Object;
using mesh::VertexMap;

const mesh::TypeCode uvType = mesh::typeCode("TXUV");

std::uint64_t bitsOf(const float* value) {
  std::uint32_t u = 0, v = 0;
  std::memcpy(&u, &value[0], sizeof u);
  std::memcpy(&v, &value[1], sizeof v);
  return (std::uint64_t(u) << 32) | v;
}

// One UV map as the placeholders are placed in it.
struct UvMap {
  VertexMap* map;
  std::array<float, 2> placeholder;
  // Per point, whether it has a per-polygon value: most have none, and a
  // look-up of the polygon values costs a miss in a large table.
  std::vector<std::uint8_t> onPolygons;

  bool hasOnPolygon(std::uint32_t point, std::uint32_t polygon) const {
    return onPolygons[point] != 0 && map->hasOnPolygon(point, polygon);
  }
};

// The placeholder is a quiet NaN, which no layout holds and which shows
// itself should one ever leak; its payload steps past any pair the map
// already holds.
UvMap surveyed(VertexMap& map, std::size_t pointCount) {
  UvMap uv{&map, {}, std::vector<std::uint8_t>(pointCount, 0)};
  std::unordered_set<std::uint64_t> held;
  auto note = [&](const float* value) {
    if (std::isnan(value[0])) held.insert(bitsOf(value));
  };
  map.forEachPointValue([&](std::uint32_t, const float* value) { note(value); });
  map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t, const float* value) {
    note(value);
    if (point < pointCount) uv.onPolygons[point] = 1;
  });
  for (std::uint32_t payload = 0x1ace5;; ++payload) {
    const std::uint32_t bits = 0x7fc00000u | (payload & 0x3fffffu);
    std::memcpy(&uv.placeholder[0], &bits, sizeof bits);
    std::memcpy(&uv.placeholder[1], &bits, sizeof bits);
    if (!held.count(bitsOf(uv.placeholder.data()))) return uv;
  }
}

// The polygons of the layers in one role around each point, a polygon once
// per corner that names the point, as the module's incidence lists hold them.
class PolygonsAround {
 public:
  PolygonsAround(const Object& object, LayerRole role) : start_(object.points.size() + 1, 0) {
    forEachPolygon(object, role, [&](std::uint32_t, std::span<const std::uint32_t> corners) {
      for (std::uint32_t corner : corners) ++start_[corner + 1];
    });
    for (std::size_t p = 1; p < start_.size(); ++p) start_[p] += start_[p - 1];
    polygons_.resize(start_.back());
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    forEachPolygon(object, role, [&](std::uint32_t polygon, std::span<const std::uint32_t> corners) {
      for (std::uint32_t corner : corners) polygons_[next[corner]++] = polygon;
    });
  }
  std::span<const std::uint32_t> of(std::uint32_t point) const {
    return {polygons_.data() + start_[point], polygons_.data() + start_[point + 1]};
  }

 private:
  template <typename Visit>
  static void forEachPolygon(const Object& object, LayerRole role, Visit&& visit) {
    const auto& runs = object.polygons.runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (object.layers[runs[r].layer].role != role) continue;
      const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : object.polygons.size();
      for (std::size_t polygon = runs[r].first; polygon < end; ++polygon)
        visit(std::uint32_t(polygon), object.polygons.corners(polygon));
    }
  }

  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> polygons_;
};

// Each selected point's partner as the module finds it on the object placed
// for the run: an exact partner stays; a near-paired point, placed on its
// partner, pairs with the first background point that coincides there.
std::vector<std::uint32_t> partnersAsPlaced(const Pairing& pairing) {
  std::vector<std::uint32_t> partners(pairing.partners.size(), noPoint);
  std::vector<std::size_t> placed;
  std::vector<Position> places;
  for (std::size_t i = 0; i < pairing.partners.size(); ++i) {
    const PointPartner& partner = pairing.partners[i];
    if (partner.kind == PartnerKind::exact || partner.kind == PartnerKind::sampled) partners[i] = partner.background;
    if (partner.kind != PartnerKind::near) continue;
    placed.push_back(i);
    places.push_back(pairing.backgroundPositions[partner.background]);
  }
  const std::vector<std::uint32_t> found = firstCoincident(places, pairing.backgroundPositions);
  for (std::size_t k = 0; k < placed.size(); ++k) partners[placed[k]] = found[k];
  return partners;
}

// The module's test of two polygons: as many corners, and each corner of the
// background one near some corner of the foreground one (in any order). Small
// polygons are compared corner by corner; a pair of large ones is settled once
// through a grid of the foreground's corners and kept, since each corner of a
// polygon asks about the same pairs, so that the work grows with the corners
// rather than with their square or cube.
class PolygonPairing {
 public:
  explicit PolygonPairing(const Object& object) : object_(object) {}

  bool operator()(std::uint32_t foreground, std::uint32_t background) {
    const std::span<const std::uint32_t> fg = object_.polygons.corners(foreground);
    const std::span<const std::uint32_t> bg = object_.polygons.corners(background);
    if (fg.size() != bg.size()) return false;
    if (fg.size() <= smallPolygon) {
      cornerTests_ += fg.size() * bg.size();
      return std::all_of(bg.begin(), bg.end(), [&](std::uint32_t corner) {
        const mesh::Vec3& at = object_.points[corner].position;
        return std::any_of(fg.begin(), fg.end(),
                           [&](std::uint32_t other) { return geometry::coincide(at, object_.points[other].position); });
      });
    }
    const auto [known, added] = known_.try_emplace((std::uint64_t(foreground) << 32) | background, false);
    if (!added) return known->second;
    cornerTests_ += fg.size() + bg.size();
    auto positions = [&](std::span<const std::uint32_t> corners, std::vector<Position>& into) {
      into.clear();
      for (std::uint32_t corner : corners) into.push_back(object_.points[corner].position);
    };
    positions(fg, fgPositions_);
    positions(bg, bgPositions_);
    const std::vector<std::uint32_t> near = firstCoincident(bgPositions_, fgPositions_);
    known->second = std::none_of(near.begin(), near.end(), [](std::uint32_t at) { return at == noPoint; });
    return known->second;
  }

  std::size_t cornerTests() const { return cornerTests_; }

 private:
  static constexpr std::size_t smallPolygon = 16;
  const Object& object_;
  std::unordered_map<std::uint64_t, bool> known_;  // foreground << 32 | background
  std::vector<Position> fgPositions_, bgPositions_;
  std::size_t cornerTests_ = 0;
};

bool holds(const VertexMap& map, std::uint32_t point, const std::array<float, 2>& placeholder) {
  float value[2];
  return map.get(point, value) && bitsOf(value) == bitsOf(placeholder.data());
}

bool holdsOnPolygon(const VertexMap& map, std::uint32_t point, std::uint32_t polygon,
                    const std::array<float, 2>& placeholder) {
  float value[2];
  return map.getOnPolygon(point, polygon, value) && bitsOf(value) == bitsOf(placeholder.data());
}

}  // namespace

UvPlaceholders addUvPlaceholders(Object& object, const Pairing& pairing, PlacementWork* work) {
  std::vector<UvMap> maps;
  UvPlaceholders placeholders;
  for (VertexMap& map : object.maps) {
    if (map.type() != uvType || map.dimension() != 2) continue;
    maps.push_back(surveyed(map, object.points.size()));
    placeholders.push_back({map.name(), maps.back().placeholder, {}, {}, 0, 0});
  }
  if (maps.empty()) return {};

  const std::vector<std::uint32_t> partners = partnersAsPlaced(pairing);
  const PolygonsAround foregroundPolygons(object, LayerRole::foreground);
  const PolygonsAround backgroundPolygons(object, LayerRole::background);
  PolygonPairing pairs(object);
  // Per map: whether the partner's point value is wanted on the point, and
  // whether a polygon carries it there. The module writes a point's own value
  // only through a polygon around it that pairs and on which the point has no
  // per-polygon value.
  std::vector<std::uint8_t> wanted(maps.size()), carried(maps.size());
  for (std::size_t i = 0; i < partners.size(); ++i) {
    if (partners[i] == noPoint) continue;
    const std::uint32_t point = pairing.foreground[i], partner = pairing.background[partners[i]];
    std::size_t stillWanted = 0;
    bool seamed = false;  // the partner has per-polygon values in some map
    for (std::size_t k = 0; k < maps.size(); ++k) {
      wanted[k] = maps[k].map->has(partner) && !maps[k].map->has(point);
      carried[k] = 0;
      stillWanted += wanted[k];
      seamed = seamed || maps[k].onPolygons[partner] != 0;
    }
    if (stillWanted == 0 && !seamed) continue;  // most points of a target with a layout of its own

    const std::span<const std::uint32_t> around = backgroundPolygons.of(partner);
    bool anyPairs = false;
    for (std::uint32_t polygon : foregroundPolygons.of(point)) {
      if (stillWanted == 0 && !seamed) break;
      auto pairsWith = [&](std::uint32_t other) { return pairs(polygon, other); };
      bool paired = false;
      // Which of several coincident polygons the module takes is left open: any with a value of
      // the partner earns a placeholder, which the module replaces whichever it takes.
      for (std::size_t k = 0; seamed && k < maps.size(); ++k) {
        UvMap& uv = maps[k];
        if (uv.onPolygons[partner] == 0 || uv.hasOnPolygon(point, polygon)) continue;
        if (std::none_of(around.begin(), around.end(),
                         [&](std::uint32_t other) { return uv.map->hasOnPolygon(partner, other) && pairsWith(other); }))
          continue;
        paired = true;
        uv.map->setOnPolygon(point, polygon, uv.placeholder.data());
        uv.onPolygons[point] = 1;
        placeholders[k].corners.emplace_back(point, polygon);
      }
      if (stillWanted == 0) continue;
      paired = paired || std::any_of(around.begin(), around.end(), pairsWith);
      anyPairs = anyPairs || paired;
      if (!paired) continue;
      for (std::size_t k = 0; k < maps.size(); ++k)
        if (wanted[k] && !carried[k] && !maps[k].hasOnPolygon(point, polygon)) {
          carried[k] = 1;
          --stillWanted;
        }
    }
    for (std::size_t k = 0; k < maps.size(); ++k) {
      if (!wanted[k]) continue;
      if (carried[k]) {
        maps[k].map->set(point, maps[k].placeholder.data());
        placeholders[k].points.push_back(point);
      } else {
        ++(anyPairs ? placeholders[k].perPolygonOnly : placeholders[k].unpaired);
      }
    }
  }
  if (work != nullptr) work->cornerTests = pairs.cornerTests();
  return placeholders;
}

std::vector<AddedUvs> takeBackUvPlaceholders(Object& object, const UvPlaceholders& placeholders) {
  std::vector<AddedUvs> added;
  for (const MapPlaceholders& placed : placeholders) {
    VertexMap* map = object.findMap(uvType, placed.name);
    if (map == nullptr || map->dimension() != 2) continue;
    AddedUvs outcome{placed.name, 0, 0, placed.unpaired, placed.perPolygonOnly};
    for (std::uint32_t point : placed.points) {
      if (holds(*map, point, placed.value)) {
        map->remove(point);
        ++outcome.unpaired;
      } else if (map->has(point)) {
        ++outcome.pointValues;
      }
    }
    for (const auto& [point, polygon] : placed.corners) {
      if (holdsOnPolygon(*map, point, polygon, placed.value)) {
        map->removeOnPolygon(point, polygon);
        ++outcome.unpaired;
      } else if (map->hasOnPolygon(point, polygon)) {
        ++outcome.polygonValues;
      }
    }
    if (map->modified) added.push_back(outcome);  // a map the run wrote to, hence one that was chosen
  }
  return added;
}

void printAddedUvs(std::ostream& out, const std::vector<AddedUvs>& added, const NameReading& names) {
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  for (const AddedUvs& map : added) {
    out << "TXUV " << describedName(map.name, names) << ": ";
    if (map.pointValues + map.polygonValues + map.unpaired + map.perPolygonOnly == 0) {
      out << "no value missing on the target\n";
      continue;
    }
    out << count(map.pointValues, "point value", "point values") << " and "
        << count(map.polygonValues, "per-polygon value", "per-polygon values") << " added where the target had none";
    if (map.unpaired > 0)
      out << "; " << count(map.unpaired, "point", "points") << " left without: no polygon around "
          << (map.unpaired == 1 ? "it" : "them") << " pairs with one around the partner";
    if (map.perPolygonOnly > 0)
      out << "; " << count(map.perPolygonOnly, "point", "points")
          << " given per-polygon values only: each polygon around " << (map.perPolygonOnly == 1 ? "it" : "them")
          << " that pairs takes one";
    out << "\n";
  }
}

nlohmann::json addedUvsJson(const std::vector<AddedUvs>& added, const NameReading& names) {
  nlohmann::json list = nlohmann::json::array();
  for (const AddedUvs& map : added) {
    nlohmann::json entry = {{"pointValues", map.pointValues},
                            {"polygonValues", map.polygonValues},
                            {"unpaired", map.unpaired},
                            {"perPolygonOnly", map.perPolygonOnly}};
    putName(entry, "name", map.name, names);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace cli
