#include "cli/run/scene.h"

#include <algorithm>
#include <cstdint>
#include <charconv>
#include <set>
#include <unordered_map>
#include <limits>
#include <vector>

#include "modeler/listing.h"
#include "cli/options/names.h"

namespace cli {
namespace {

using mesh::LayerRole;
using mesh::Object;
using mesh::typeCode;
using mesh::VertexMap;

long parseNumber(std::string_view text, const std::string& whole, const char* what) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    throw UsageError(std::string("bad ") + what + " \"" + whole + "\": expected numbers like 1,3-4");
  return value;
}

std::uint32_t parsePointNumber(std::string_view text, const std::string& whole) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && end == text.data() + text.size() && value > std::numeric_limits<std::uint32_t>::max()))
    throw UsageError("bad point list \"" + whole + "\": " + std::string(text) + " is past the largest point number, " +
                     std::to_string(std::numeric_limits<std::uint32_t>::max()));
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError("bad point list \"" + whole + "\": expected point numbers from 0 and ranges, like 12-15,20");
  return std::uint32_t(value);
}

std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::string layerText(const mesh::Layer& layer) {
  return std::to_string(layer.number + 1) + (layer.name.empty() ? "" : " (" + shownName(layer.name) + ")");
}

std::string layerListText(const Object& object) {
  std::string text = modeler::cappedList(object.layers.size(), [&](std::size_t i) { return layerText(object.layers[i]); });
  return text.empty() ? "none" : text;
}

// The layers of one number, when more than one has it: a layer list names only the number.
[[noreturn]] void refuseSharedNumber(const Object& object, const std::vector<std::uint32_t>& sharing) {
  const std::int32_t number = object.layers[sharing.front()].number + 1;
  throw LayerNumberClash(
      "the object has " + std::to_string(sharing.size()) + " layers numbered " + std::to_string(number) + " (" +
      modeler::cappedList(sharing.size(),
                          [&](std::size_t i) { return quotedName(object.layers[sharing[i]].name); }) +
      "), which a layer list cannot tell apart: only the first would take part; give each layer a number of its own");
}

// The point numbers of the foreground layers, as runs: "points 12-23", "no points".
std::string foregroundPointsText(const Object& object) {
  std::string text;
  std::size_t runs = 0;
  constexpr std::size_t runsTold = 8;
  for (std::uint32_t p = 0; p < object.points.size();) {
    if (object.layers[object.points[p].layer].role != LayerRole::foreground) {
      ++p;
      continue;
    }
    std::uint32_t last = p;
    while (last + 1 < object.points.size() && object.layers[object.points[last + 1].layer].role == LayerRole::foreground)
      ++last;
    if (runs++ < runsTold) text += (text.empty() ? "" : ", ") + std::to_string(p) + (last > p ? "-" + std::to_string(last) : "");
    p = last + 1;
  }
  if (runs > runsTold) text += " and " + std::to_string(runs - runsTold) + " more runs";
  return text.empty() ? "no points" : "points " + text;
}

}  // namespace

std::vector<int> parseLayerNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (std::string_view part : splitCommas(text)) {
    std::size_t dash = part.find('-');
    long first = parseNumber(part.substr(0, dash), text, "layer list");
    long last = dash == std::string_view::npos ? first : parseNumber(part.substr(dash + 1), text, "layer list");
    if (first < 1 || last < first || last > 65536)
      throw UsageError("bad layer list \"" + text + "\": layers count from 1, ranges go upward");
    for (long n = first; n <= last; ++n) numbers.push_back(int(n));
  }
  return numbers;
}

std::vector<std::uint32_t> findLayers(const Object& object, const std::vector<int>& numbers) {
  if (numbers.empty()) return {};
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> byNumber;
  for (std::uint32_t i = 0; i < object.layers.size(); ++i) byNumber[object.layers[i].number + 1].push_back(i);
  std::vector<std::uint32_t> indexes;
  for (int number : numbers) {
    auto found = byNumber.find(number);
    if (found == byNumber.end())
      throw UsageError("the object has no layer " + std::to_string(number) + "; its layers are " +
                       layerListText(object));
    if (found->second.size() > 1) refuseSharedNumber(object, found->second);
    indexes.push_back(found->second.front());
  }
  return indexes;
}

Selection parseSelection(const std::string& text) {
  Selection selection;
  if (text == "all") return selection;
  if (text == "none") {
    selection.kind = Selection::Kind::none;
  } else if (text.rfind("set:", 0) == 0 && text.size() > 4) {
    selection.kind = Selection::Kind::set;
    selection.setName = text.substr(4);
  } else if (text.rfind("points:", 0) == 0 && text.size() > 7) {
    selection.kind = Selection::Kind::points;
    for (std::string_view part : splitCommas(std::string_view(text).substr(7))) {
      const std::size_t dash = part.find('-');
      const std::uint32_t first = parsePointNumber(part.substr(0, dash), text);
      if (dash == std::string_view::npos) {
        selection.points.push_back(first);
        continue;
      }
      const std::uint32_t last = parsePointNumber(part.substr(dash + 1), text);
      if (last < first)
        throw UsageError("bad point list \"" + text + "\": the range " + std::string(part) + " runs downward");
      selection.ranges.push_back({first, last});
    }
  } else {
    throw UsageError("bad selection \"" + text + "\": use all, none, set:NAME or points:I,J,K-L,...");
  }
  return selection;
}

void applySelection(Object& object, const Selection& selection) {
  auto inForeground = [&](std::uint32_t point) {
    return object.layers[object.points[point].layer].role == LayerRole::foreground;
  };
  const VertexMap* set = nullptr;
  if (selection.kind == Selection::Kind::set) {
    const std::string name = mapNameFromArgument(object, selection.setName);
    set = object.findMap(typeCode("PICK"), name);
    if (set == nullptr) {
      std::vector<const std::string*> names;
      for (const auto& map : object.maps)
        if (map.type() == typeCode("PICK")) names.push_back(&map.name());
      throw UsageError("the object has no selection set " + quotedName(name) + "; its sets are " +
                       (names.empty() ? "none" : modeler::cappedList(names.size(), [&](std::size_t i) {
                         return shownName(*names[i]) + byteFormNote(*names[i]);
                       })));
    }
  }
  std::vector<bool> listed;
  if (selection.kind == Selection::Kind::points) {
    listed.assign(object.points.size(), false);
    auto mark = [&](std::uint32_t first, std::uint32_t last) {
      for (std::uint64_t p = first; p <= last; ++p) {
        if (p >= object.points.size() || !inForeground(std::uint32_t(p)))
          throw UsageError("point " + std::to_string(p) + " is not a point of the foreground layers; they hold " +
                           foregroundPointsText(object));
        listed[p] = true;
      }
    };
    for (std::uint32_t point : selection.points) mark(point, point);
    for (const PointRange& range : selection.ranges) mark(range.first, range.last);
  }
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    bool chosen = false;
    switch (selection.kind) {
      case Selection::Kind::all: chosen = true; break;
      case Selection::Kind::none: chosen = false; break;
      case Selection::Kind::set: chosen = set->has(p); break;
      case Selection::Kind::points: chosen = listed[p]; break;
    }
    object.points[p].selected = chosen && inForeground(p);
  }
}

void applyScene(Object& object, modeler::HostSettings& settings, const SceneChoice& choice) {
  if (object.layers.empty()) throw UsageError("the object has no layers");
  for (auto& layer : object.layers) layer.role = LayerRole::none;
  std::vector<std::uint32_t> foreground;
  if (choice.foreground.empty()) {
    auto first = std::min_element(object.layers.begin(), object.layers.end(),
                                  [](const auto& a, const auto& b) { return a.number < b.number; });
    foreground = findLayers(object, {first->number + 1});
  } else {
    foreground = findLayers(object, choice.foreground);
  }
  for (std::uint32_t index : findLayers(object, choice.background)) object.layers[index].role = LayerRole::background;
  for (std::uint32_t index : foreground) {
    if (object.layers[index].role == LayerRole::background)
      throw UsageError("layer " + std::to_string(object.layers[index].number + 1) +
                       " cannot be in the foreground and the background at once");
    object.layers[index].role = LayerRole::foreground;
  }
  applySelection(object, choice.selection);

  auto current = [&](int kind, mesh::TypeCode type, const std::optional<std::string>& name) {
    if (name) settings.currentMaps[kind] = modeler::CurrentMap{type, *name};
  };
  current(0, typeCode("WGHT"), choice.weightMap);
  current(1, typeCode("TXUV"), choice.uvMap);
  bool absolute = choice.morphMap && !object.findMap(typeCode("MORF"), *choice.morphMap) &&
                  object.findMap(typeCode("SPOT"), *choice.morphMap);
  current(2, absolute ? typeCode("SPOT") : typeCode("MORF"), choice.morphMap);
}

TargetExtent appendAsBackground(Object& target, const Object& source) {
  TargetExtent extent{target.layers.size(), target.points.size(), target.polygons.size(), target.maps.size()};
  const auto layerBase = std::uint32_t(target.layers.size());
  const auto pointBase = std::uint32_t(target.points.size());
  const auto polygonBase = std::uint32_t(target.polygons.size());
  std::int32_t nextNumber = 0;
  for (const auto& layer : target.layers) nextNumber = std::max(nextNumber, layer.number + 1);
  for (auto layer : source.layers) {
    layer.number = nextNumber++;
    layer.parent.reset();
    layer.role = LayerRole::background;
    target.layers.push_back(std::move(layer));
  }
  target.points.reserve(target.points.size() + source.points.size());
  for (auto point : source.points) {
    point.layer += layerBase;
    point.selected = false;
    target.points.push_back(point);
  }
  target.polygons.reserve(target.polygons.size() + source.polygons.size(),
                          target.polygons.cornerCount() + source.polygons.cornerCount());
  std::vector<std::uint32_t> corners;
  for (const mesh::PolygonTable::View polygon : source.polygons) {
    corners.assign(polygon.corners.begin(), polygon.corners.end());
    for (auto& corner : corners) corner += pointBase;
    target.polygons.add(polygon.type, polygon.flags, polygon.layer + layerBase, corners);
  }
  for (const auto& map : source.maps) {
    VertexMap* into = target.findMap(map.type(), map.name());
    if (into == nullptr) into = &target.addMap(map.type(), map.name(), map.dimension());
    if (into->dimension() != map.dimension()) continue;  // not the same map, whatever its name
    into->reservePoints(into->pointSlotCount() + map.pointValueCount());
    map.forEachPointValue([&](std::uint32_t p, const float* v) { into->set(p + pointBase, v); });
    map.forEachPolygonValue(
        [&](std::uint32_t p, std::uint32_t q, const float* v) { into->setOnPolygon(p + pointBase, q + polygonBase, v); });
  }
  return extent;
}

void cutBackTo(Object& object, const TargetExtent& extent) {
  const auto pointEnd = std::uint32_t(extent.points);
  const auto polygonEnd = std::uint32_t(extent.polygons);
  std::size_t index = 0;
  object.maps.keepIf([&](VertexMap& map) {
    bool targetsOwn = index++ < extent.maps;
    map.truncate(pointEnd, polygonEnd);
    return targetsOwn || map.pointValueCount() + map.polygonValueCount() > 0;
  });
  object.layers.resize(extent.layers);
  object.points.resize(extent.points);
  object.polygons.truncate(extent.polygons);
}

}  // namespace cli
