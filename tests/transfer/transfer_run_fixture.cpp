#include "tests/transfer/transfer_run_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace transfer_test {

const modeler::LoadedModule& countedModule() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  return module;
}

int dimensionOf(TypeCode type) {
  if (type == mesh::typeCode("PICK")) return 0;
  if (type == mesh::typeCode("TXUV")) return 2;
  if (type == mesh::typeCode("MORF") || type == mesh::typeCode("SPOT")) return 3;
  return 1;
}

Scene::Scene() {
  mesh::Layer foreground;
  foreground.number = 0;
  foreground.name = "target";
  foreground.role = mesh::LayerRole::foreground;
  mesh::Layer background;
  background.number = 1;
  background.name = "source";
  background.role = mesh::LayerRole::background;
  object.layers = {foreground, background};
}

std::uint32_t Scene::point(Vec3 position, std::uint32_t layer, bool selected) {
  object.points.push_back({position, layer, selected});
  return std::uint32_t(object.points.size() - 1);
}

std::uint32_t Scene::fg(Vec3 position, bool selected) { return point(position, 0, selected); }
std::uint32_t Scene::bg(Vec3 position) { return point(position, 1, false); }

std::uint32_t Scene::polygon(const std::vector<std::uint32_t>& corners, std::uint32_t layer) {
  return object.polygons.add(mesh::typeCode("FACE"), 0, layer, corners);
}

std::uint32_t Scene::fgPolygon(const std::vector<std::uint32_t>& corners) { return polygon(corners, 0); }
std::uint32_t Scene::bgPolygon(const std::vector<std::uint32_t>& corners) { return polygon(corners, 1); }

mesh::VertexMap& Scene::map(TypeCode type, const std::string& name) {
  if (mesh::VertexMap* found = object.findMap(type, name)) return *found;
  return object.addMap(type, name, dimensionOf(type));
}

FullScene fullScene() {
  FullScene full;
  Scene& s = full.scene;
  const Vec3 corners[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  for (const Vec3& corner : corners) s.fg(corner);
  s.fg({3, 0, 0});
  for (const Vec3& corner : corners) s.bg(corner);
  full.fgQuad = s.fgPolygon({0, 1, 2, 3});
  full.bgQuad = s.bgPolygon({5, 6, 7, 8});
  const float half = 0.5f, quarter = 0.25f, high = 0.9f, present = 0.0f;
  s.map(mesh::typeCode("MNVW"), "Subdiv").set(6, &half);
  mesh::VertexMap& weight = s.map(mesh::typeCode("WGHT"), "Weight");
  weight.set(5, &quarter);
  weight.set(6, &half);
  weight.set(2, &high);
  s.map(mesh::typeCode("PICK"), "Set").set(8, &present);
  const float smile[3] = {1, 2, 3}, pose[3] = {4, 5, 6};
  s.map(mesh::typeCode("MORF"), "Smile").set(7, smile);
  s.map(mesh::typeCode("SPOT"), "Pose").set(5, pose);
  const float source[2] = {0.1f, 0.2f}, sourcePoint[2] = {0.3f, 0.3f}, old[2] = {0.7f, 0.7f},
              oldPoint[2] = {0.6f, 0.6f};
  mesh::VertexMap& uv = s.map(mesh::typeCode("TXUV"), "UV");
  uv.set(5, sourcePoint);
  uv.setOnPolygon(5, full.bgQuad, source);
  uv.set(0, oldPoint);
  uv.setOnPolygon(0, full.fgQuad, old);
  return full;
}

std::optional<Values> pointValue(const Object& object, TypeCode type, const std::string& name, std::uint32_t point) {
  const mesh::VertexMap* map = object.findMap(type, name);
  if (map == nullptr || !map->has(point)) return std::nullopt;
  Values values(std::size_t(map->dimension()));
  map->get(point, values.data());
  return values;
}

std::optional<Values> polygonValue(const Object& object, TypeCode type, const std::string& name, std::uint32_t point,
                                   std::uint32_t polygon) {
  const mesh::VertexMap* map = object.findMap(type, name);
  if (map == nullptr || !map->hasOnPolygon(point, polygon)) return std::nullopt;
  Values values(std::size_t(map->dimension()));
  map->getOnPolygon(point, polygon, values.data());
  return values;
}

std::vector<UserAction> chooseEverything() {
  return {UserAction::button(0), UserAction::tab(1), UserAction::button(0),
          UserAction::tab(2),    UserAction::button(0), UserAction::confirm()};
}

std::int32_t runTransfer(modeler::Modeler& modeler, std::vector<UserAction> script) {
  modeler.panels().enqueue(std::move(script));
  return modeler.run(countedModule(), "Brackwen");
}

void expectCleanEnd(modeler::Modeler& modeler) {
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
  EXPECT_FALSE(modeler.panels().misuse()) << modeler.panels().misuse()->operation << ": "
                                          << modeler.panels().misuse()->what;
  EXPECT_EQ(modeler.heap().outstanding(), 0u);
  for (const modeler::EditRecord& edit : modeler.journal().edits) {
    if (!edit.refused) {
      EXPECT_TRUE(edit.doneCode.has_value()) << "an edit was left open";
    }
  }
}

std::vector<int> doneCodes(const modeler::Journal& journal) {
  std::vector<int> codes;
  for (const modeler::EditRecord& edit : journal.edits) codes.push_back(edit.refused ? -1 : edit.doneCode.value_or(-2));
  return codes;
}

std::vector<std::string> commandNames(const modeler::Journal& journal) {
  std::vector<std::string> names;
  for (const modeler::HostCommand& command : journal.commands) names.push_back(command.name);
  return names;
}

std::size_t firstCall(const modeler::Journal& journal, const std::string& name, std::size_t from) {
  for (std::size_t i = from; i < journal.calls.size(); ++i)
    if (journal.calls[i] == name) return i;
  return std::string::npos;
}

std::size_t lastCall(const modeler::Journal& journal, const std::string& name) {
  for (std::size_t i = journal.calls.size(); i-- > 0;)
    if (journal.calls[i] == name) return i;
  return std::string::npos;
}

}  // namespace transfer_test
