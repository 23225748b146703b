// The weight tools through the loaded BrackwenTools.p, as the Modeler runs
// them: small objects, their maps, a scripted user, and what a run left.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

namespace tools_test {

inline const mesh::TypeCode wght = mesh::typeCode("WGHT");

inline const modeler::LoadedModule& toolsModule() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_COUNTED_TOOLS_MODULE_FILE);
  return module;
}

using Value = std::optional<float>;

struct FixturePoint {
  mesh::Vec3 position;
  bool selected = true;
};

// A map of the fixture: its type, name, and per point a value of its dimension or none.
struct FixtureMap {
  mesh::TypeCode type = wght;
  std::string name;
  std::vector<std::optional<std::vector<float>>> values;
};

// A weight map from one value (or none) per point.
inline FixtureMap weightMap(std::string name, const std::vector<Value>& values) {
  FixtureMap map{wght, std::move(name), {}};
  for (const Value& value : values) {
    if (value)
      map.values.push_back(std::vector<float>{*value});
    else
      map.values.push_back(std::nullopt);
  }
  return map;
}

inline int dimensionOf(mesh::TypeCode type) {
  if (type == mesh::typeCode("PICK")) return 0;
  if (type == mesh::typeCode("TXUV")) return 2;
  return type == mesh::typeCode("MORF") || type == mesh::typeCode("SPOT") ? 3 : 1;
}

// One foreground layer holding the points, the polygons (corner lists) and the maps in the host's order.
inline mesh::Object toolObject(const std::vector<FixturePoint>& points, const std::vector<FixtureMap>& maps,
                               const std::vector<std::vector<std::uint32_t>>& polygons = {}) {
  mesh::Object object;
  mesh::Layer layer;
  layer.role = mesh::LayerRole::foreground;
  object.layers.push_back(layer);
  for (const FixturePoint& given : points) {
    mesh::Point point;
    point.position = given.position;
    point.selected = given.selected;
    object.points.push_back(point);
  }
  for (const std::vector<std::uint32_t>& corners : polygons) {
    mesh::Polygon polygon;
    polygon.layer = 0;
    polygon.corners = corners;
    object.polygons.add(polygon);
  }
  for (const FixtureMap& given : maps) {
    mesh::VertexMap& made = object.addMap(given.type, given.name, dimensionOf(given.type));
    for (std::uint32_t p = 0; p < given.values.size(); ++p)
      if (given.values[p]) made.set(p, given.values[p]->data());
  }
  return object;
}

// Points along x, each selected or not.
inline std::vector<FixturePoint> pointsInARow(const std::vector<bool>& selected) {
  std::vector<FixturePoint> points;
  for (std::size_t p = 0; p < selected.size(); ++p) points.push_back({{double(p) + 1, 0, 0}, selected[p]});
  return points;
}

inline std::optional<std::vector<float>> storedValues(const modeler::Modeler& host, mesh::TypeCode type,
                                                      const std::string& map, std::uint32_t point) {
  const mesh::VertexMap* found = host.object().findMap(type, map);
  if (found == nullptr) return std::nullopt;
  std::vector<float> values(std::size_t(std::max(found->dimension(), 1)));
  if (!found->get(point, values.data())) return std::nullopt;
  values.resize(std::size_t(found->dimension()));
  return values;
}

inline Value storedWeight(const modeler::Modeler& host, const std::string& map, std::uint32_t point) {
  std::optional<std::vector<float>> values = storedValues(host, wght, map, point);
  if (!values) return std::nullopt;
  return values->front();
}

inline std::size_t callsNamed(const modeler::Modeler& host, const std::string& name) {
  const auto& calls = host.journal().calls;
  return std::size_t(std::count(calls.begin(), calls.end(), name));
}

inline std::vector<std::string> messageTexts(const modeler::Modeler& host, modeler::Channel channel) {
  std::vector<std::string> texts;
  for (const modeler::Message& message : host.journal().messages)
    if (message.channel == channel) texts.push_back(message.text);
  return texts;
}

// Every edit that opened was closed exactly once, nothing is held, nothing misused.
inline void expectCleanEnd(const modeler::Modeler& host) {
  for (const modeler::EditRecord& edit : host.journal().edits) EXPECT_EQ(edit.doneCode.has_value(), !edit.refused);
  EXPECT_EQ(const_cast<modeler::Modeler&>(host).heap().outstanding(), 0u);
  EXPECT_FALSE(host.misuse().has_value()) << host.misuse()->operation << ": " << host.misuse()->what;
}

// Every listed map chosen (key 113), on one list or, for the mirror's panel, on both tabs.
inline std::vector<modeler::UserAction> chooseAll() {
  return {modeler::UserAction::key(113), modeler::UserAction::confirm()};
}
inline std::vector<modeler::UserAction> chooseAllOnBothTabs() {
  return {modeler::UserAction::key(113), modeler::UserAction::key(50), modeler::UserAction::key(113),
          modeler::UserAction::confirm()};
}

inline std::int32_t runTool(modeler::Modeler& host, const std::string& server, const std::string& argument,
                            std::vector<modeler::UserAction> script) {
  host.panels().enqueue(std::move(script));
  return host.run(toolsModule(), server, argument.c_str());
}

inline const char* const weightServers[] = {"BrackwenLimitWeights", "BrackwenPruneWeights", "BrackwenSmoothWeights",
                                            "BrackwenQuantizeWeights"};
inline const char* const allServers[] = {"BrackwenMirror", "BrackwenLimitWeights", "BrackwenPruneWeights",
                                         "BrackwenSmoothWeights", "BrackwenQuantizeWeights"};

// The script that chooses every map on the server's panel.
inline std::vector<modeler::UserAction> chooseEverything(const std::string& server) {
  return server == "BrackwenMirror" ? chooseAllOnBothTabs() : chooseAll();
}

}  // namespace tools_test
