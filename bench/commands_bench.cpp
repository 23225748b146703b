// The three commands from end to end through the loaded module, on a grid of
// quads in two coincident layers: every foreground point selected, the
// background carrying two weight maps, a morph and a UV map.
#include <benchmark/benchmark.h>

#include <cmath>

#include "modeler/modeler.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"

namespace {

using modeler::typeCode;

modeler::Object gridInTwoLayers(std::size_t pointsPerLayer) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(pointsPerLayer))));
  modeler::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, modeler::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, modeler::LayerRole::foreground});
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

void runCommand(benchmark::State& state, const char* server, const char* argument, bool choosesAll) {
  const modeler::Object object = gridInTwoLayers(std::size_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    modeler::Modeler host(object);
    host.settings().recordCalls = false;
    host.settings().currentMaps[0] = modeler::CurrentMap{typeCode("WGHT"), "Shoulder"};
    if (choosesAll) host.panels().enqueue(modeler::choiceDriver(modeler::parsePanelChoice({"all"}, false)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(host.run(module(), server, argument));
    state.PauseTiming();
    if (host.journal().changes.empty()) state.SkipWithError("the command changed nothing");
    state.ResumeTiming();
  }
  state.counters["points"] = double(object.points.size() / 2);
}

void transferEveryMap(benchmark::State& state) { runCommand(state, "Brackwen", "", true); }
void normalizeTwoWeights(benchmark::State& state) { runCommand(state, "NormalizeWghtMap", "", true); }
void distanceFalloff(benchmark::State& state) { runCommand(state, "SetWgtByDist", "", false); }

BENCHMARK(transferEveryMap)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizeTwoWeights)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(distanceFalloff)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
