#include "tests/modeler/host_session.h"

namespace modeler::testing {

namespace {

// The body of the activation now running; tests run one at a time on one thread.
thread_local const std::function<void(const Host&)>* runningBody = nullptr;

int32_t activation(int32_t, GlobalFunc* global, void* local, void*) {
  (*runningBody)(Host{global, static_cast<const LWModCommand*>(local)});
  return 0;
}

}  // namespace

int32_t runAsActivation(Modeler& modeler, const std::function<void(const Host&)>& body, const char* argument) {
  runningBody = &body;
  int32_t result = modeler.run(activation, argument);
  runningBody = nullptr;
  return result;
}

std::vector<LWPntID> scanPoints(const MeshEditOp* edit, int32_t layers, bool selectedOnly) {
  std::vector<LWPntID> points;
  edit->fastPointScan(
      edit->state,
      [](void* data, LWPntID point) -> int32_t {
        static_cast<std::vector<LWPntID>*>(data)->push_back(point);
        return 0;
      },
      &points, layers, selectedOnly ? 1 : 0);
  return points;
}

std::vector<LWPolID> scanPolygons(const MeshEditOp* edit, int32_t layers) {
  std::vector<LWPolID> polygons;
  edit->polyScan(
      edit->state,
      [](void* data, const EDPolygonInfo* polygon) -> int32_t {
        static_cast<std::vector<LWPolID>*>(data)->push_back(polygon->pol);
        return 0;
      },
      &polygons, layers);
  return polygons;
}

mesh::Layer layer(std::int32_t number, mesh::LayerRole role) {
  mesh::Layer made;
  made.number = number;
  made.role = role;
  return made;
}

mesh::Polygon polygon(std::uint32_t layerIndex, std::vector<std::uint32_t> corners) {
  mesh::Polygon made;
  made.layer = layerIndex;
  made.corners = std::move(corners);
  return made;
}

mesh::Object smallObject() {
  mesh::Object object;
  object.layers = {layer(0, mesh::LayerRole::foreground), layer(1, mesh::LayerRole::background), layer(2, mesh::LayerRole::none)};
  object.points = {
      {{0, 0, 0}, 0, true},  {{1, 0, 0}, 0, false}, {{1, 1, 0}, 0, true},  {{0, 1, 0}, 0, false},
      {{0, 0, 1}, 1, false}, {{1, 0, 1}, 1, true},  {{5, 5, 5}, 2, false},
  };
  for (const mesh::Polygon& each : {polygon(0, {0, 1, 2}), polygon(0, {0, 2, 3}), polygon(1, {4, 5})}) object.polygons.add(each);
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  float quarter = 0.25f, threeQuarters = 0.75f;
  weight.set(0, &quarter);
  weight.set(4, &threeQuarters);
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  float pointUv[2] = {0.1f, 0.2f}, polygonUv[2] = {0.3f, 0.4f};
  uv.set(0, pointUv);
  uv.setOnPolygon(0, 1, polygonUv);
  object.addMap(mesh::typeCode("MORF"), "Morph", 3);
  return object;
}

}  // namespace modeler::testing
