// The three commands from end to end through the loaded module, on a grid of
// quads in two coincident layers: every foreground point selected, the
// background carrying two weight maps, a morph and a UV map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/module_runs.h"
#include "modeler/modeler.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"

namespace {

using mesh::typeCode;

mesh::Object gridInTwoLayers(std::size_t pointsPerLayer) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(pointsPerLayer))));
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, mesh::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, mesh::LayerRole::foreground});
  auto& shoulder = object.addMap(typeCode("WGHT"), "Shoulder", 1);
  auto& elbow = object.addMap(typeCode("WGHT"), "Elbow", 1);
  auto& bulge = object.addMap(typeCode("MORF"), "Bulge", 3);
  auto& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const auto first = std::uint32_t(object.points.size());
    for (std::uint32_t row = 0; row < side; ++row)
      for (std::uint32_t column = 0; column < side; ++column) {
        auto p = std::uint32_t(object.points.size());
        object.points.push_back({{column * 0.01, row * 0.01, 0.0}, layer, layer == 1});
        float u = float(column) / float(side), v = float(row) / float(side);
        float w = u, rest = 1 - u, offset[3] = {0, 0, u * v}, coordinates[2] = {u, v};
        if (layer == 0) {
          shoulder.set(p, &w);
          elbow.set(p, &rest);
          bulge.set(p, offset);
        }
        uv.set(p, coordinates);
        if (layer == 1) {  // the target's own weights, for the normalization
          shoulder.set(p, &w);
          elbow.set(p, &rest);
        }
      }
    for (std::uint32_t row = 0; row + 1 < side; ++row)
      for (std::uint32_t column = 0; column + 1 < side; ++column) {
        std::uint32_t a = first + row * side + column;
        object.polygons.add({typeCode("FACE"), 0, layer, {a, a + 1, a + side + 1, a + side}});
      }
  }
  return object;
}

const modeler::LoadedModule& module() {
  static const modeler::LoadedModule loaded = modeler::LoadedModule::open(BRACKWEN_MODULE_FILE);
  return loaded;
}

// Rings of corners points each, one polygon per ring, side by side: in the
// background with a UV map split on every polygon (a value per polygon on
// each corner beside the point's own), and again in the foreground, selected,
// with a rough UV map of its own (the transfer offers the maps the target has).
mesh::Object ringsInTwoLayers(std::size_t rings, std::size_t corners) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, mesh::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, mesh::LayerRole::foreground});
  auto& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  std::vector<std::uint32_t> ring(corners);
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::size_t r = 0; r < rings; ++r) {
      for (std::size_t c = 0; c < corners; ++c) {
        const double angle = 2 * M_PI * double(c) / double(corners);
        ring[c] = std::uint32_t(object.points.size());
        object.points.push_back({{double(r) * 3 + std::cos(angle), std::sin(angle), 0.0}, layer, layer == 1});
      }
      const std::uint32_t polygon = object.polygons.add({typeCode("FACE"), 0, layer, ring});
      for (std::size_t c = 0; c < corners; ++c) {
        float own[2] = {float(c) / float(corners), float(r) + 0.25f * float(layer)}, onPolygon[2] = {own[0], own[1] + 0.5f};
        uv.set(ring[c], own);
        if (layer == 0) uv.setOnPolygon(ring[c], polygon, onPolygon);
      }
    }
  return object;
}

// A fan of triangles around one centre in each layer, the background's
// listed the other way round, with a value on every triangle at the
// background's centre and on the foreground's: each foreground triangle looks
// for its partner among every triangle around the centre's partner.
mesh::Object fansInTwoLayers(std::size_t triangles) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, mesh::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, mesh::LayerRole::foreground});
  auto& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  const auto n = std::uint32_t(triangles);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const auto centre = std::uint32_t(object.points.size());
    object.points.push_back({{0.0, 0.0, 0.0}, layer, layer == 1});
    for (std::uint32_t k = 0; k < n; ++k) {
      const double angle = 2 * M_PI * double(k) / double(n);
      object.points.push_back({{std::cos(angle), std::sin(angle), 0.0}, layer, layer == 1});
    }
    const float own[2] = {0.5f, 0.5f};
    uv.set(centre, own);
    for (std::uint32_t t = 0; t < n; ++t) {
      const std::uint32_t k = layer == 0 ? n - 1 - t : t;
      const std::uint32_t polygon =
          object.polygons.add({typeCode("FACE"), 0, layer, {centre, centre + 1 + k, centre + 1 + (k + 1) % n}});
      const float onPolygon[2] = {float(k) / float(n), float(layer)};
      uv.setOnPolygon(centre, polygon, onPolygon);
    }
  }
  return object;
}

// maps weight maps in one foreground layer of 64 points, every point
// selected; map i holds one value, on point i mod 64.
mesh::Object manyWeightMaps(std::size_t maps) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Weights", std::nullopt, mesh::LayerRole::foreground});
  for (std::uint32_t p = 0; p < 64; ++p) object.points.push_back({{double(p), 0.0, 0.0}, 0, true});
  for (std::size_t i = 0; i < maps; ++i) {
    const float value = 0.25f + float(i % 7) / 8;
    object.addMap(typeCode("WGHT"), "Weight " + std::to_string(i), 1).set(std::uint32_t(i % 64), &value);
  }
  return object;
}

void runCommandOn(benchmark::State& state, const mesh::Object& object, const char* server, const char* argument,
                  bool choosesAll) {
  bench::timeModuleRuns(state, object, module(), server, argument, [choosesAll](modeler::Modeler& host) {
    host.settings().currentMaps[0] = modeler::CurrentMap{typeCode("WGHT"), "Shoulder"};
    if (choosesAll) host.panels().enqueue(modeler::choiceDriver(modeler::parsePanelChoice({"all"}, false)));
  });
}

void runCommand(benchmark::State& state, const char* server, const char* argument, bool choosesAll) {
  const mesh::Object object = gridInTwoLayers(std::size_t(state.range(0)));
  runCommandOn(state, object, server, argument, choosesAll);
  state.counters["points"] = double(object.points.size() / 2);
}

void transferEveryMap(benchmark::State& state) { runCommand(state, "Brackwen", "", true); }
void normalizeTwoWeights(benchmark::State& state) { runCommand(state, "NormalizeWghtMap", "", true); }
void distanceFalloff(benchmark::State& state) { runCommand(state, "SetWgtByDist", "", false); }

BENCHMARK(transferEveryMap)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizeTwoWeights)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(distanceFalloff)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The UV copy on polygons of many corners (the most a file's polygon holds
// is 1023): near-linear means the time per corner stays level, both as the
// polygons grow at a fixed count of corners and as 1023-corner polygons add up.
void transferManyCorneredPolygons(benchmark::State& state) {
  const mesh::Object object = ringsInTwoLayers(std::size_t(state.range(0)), std::size_t(state.range(1)));
  runCommandOn(state, object, "Brackwen", "", true);
  state.counters["corners"] = double(object.polygons.cornerCount() / 2);
  state.counters["perCorner"] = benchmark::Counter(double(object.polygons.cornerCount() / 2),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(transferManyCorneredPolygons)
    ->Args({1024, 64})->Args({256, 256})->Args({64, 1023})  // 65,000 corners a layer
    ->Args({16, 1023})->Args({256, 1023})->Args({1024, 1023})
    ->Unit(benchmark::kMillisecond);

// The UV copy around one point of many polygons: linear means the time per
// triangle stays level as the fan grows.
void transferTriangleFan(benchmark::State& state) {
  const mesh::Object object = fansInTwoLayers(std::size_t(state.range(0)));
  runCommandOn(state, object, "Brackwen", "", true);
  state.SetComplexityN(state.range(0));
  state.counters["perTriangle"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(transferTriangleFan)->Arg(8'000)->Arg(16'000)->Arg(32'000)->Complexity()->Unit(benchmark::kMillisecond);

// Normalizing every one of thousands of weight maps, chosen on the panel:
// near-linear means the time per map stays level.
void normalizeManyWeightMaps(benchmark::State& state) {
  const mesh::Object object = manyWeightMaps(std::size_t(state.range(0)));
  runCommandOn(state, object, "NormalizeWghtMap", "", true);
  state.counters["maps"] = double(object.maps.size());
  state.counters["perMap"] = benchmark::Counter(double(object.maps.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(normalizeManyWeightMaps)->Arg(2'500)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
