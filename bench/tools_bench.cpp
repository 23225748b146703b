// The weight tools of BrackwenTools.p from end to end through the loaded
// module, at a million points with eight weight maps, beside a read and a
// write of the same object as LWO2 bytes (the goal: each tool within twice
// that). A grid of quads symmetric about x = 0, every point selected; the
// maps come in pairs named for their side, with four weights on each point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/module_runs.h"
#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
#include "modeler/modeler.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"

namespace {

using mesh::typeCode;

constexpr std::size_t weightMaps = 8;

mesh::Object weightedGrid(std::size_t points) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(points))));
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Body", std::nullopt, mesh::LayerRole::foreground});
  std::vector<mesh::VertexMap*> maps;
  for (std::size_t m = 0; m < weightMaps; ++m)
    maps.push_back(&object.addMap(typeCode("WGHT"), "bone" + std::to_string(m / 2) + (m % 2 == 0 ? ".L" : ".R"), 1));
  for (std::uint32_t row = 0; row < side; ++row)
    for (std::uint32_t column = 0; column < side; ++column) {
      const auto p = std::uint32_t(object.points.size());
      object.points.push_back({{(double(column) - double(side - 1) / 2) * 0.01, row * 0.01, 0.0}, 0, true});
      for (std::uint32_t k = 0; k < 4; ++k) {
        const float weight = 0.1f + 0.2f * float((p + k) % 5) / 4.0f;
        maps[(p + 2 * k) % weightMaps]->set(p, &weight);
      }
    }
  for (std::uint32_t row = 0; row + 1 < side; ++row)
    for (std::uint32_t column = 0; column + 1 < side; ++column) {
      const std::uint32_t a = row * side + column;
      object.polygons.add({typeCode("FACE"), 0, 0, {a, a + 1, a + side + 1, a + side}});
    }
  return object;
}

const mesh::Object& millionPoints() {
  static const mesh::Object object = weightedGrid(1'000'000);
  return object;
}

const modeler::LoadedModule& toolsModule() {
  static const modeler::LoadedModule loaded = modeler::LoadedModule::open(BRACKWEN_TOOLS_MODULE_FILE);
  return loaded;
}

void runTool(benchmark::State& state, const char* server, const char* argument) {
  const mesh::Object& object = millionPoints();
  bench::timeModuleRuns(state, object, toolsModule(), server, argument, [](modeler::Modeler& host) {
    host.panels().enqueue(modeler::choiceDriver(modeler::parsePanelChoice({"all"}, false)));
  });
  state.counters["points"] = double(object.points.size());
}

void mirror(benchmark::State& state) { runTool(state, "BrackwenMirror", "+X"); }
void limitToFour(benchmark::State& state) { runTool(state, "BrackwenLimitWeights", "4"); }
void pruneBelow(benchmark::State& state) { runTool(state, "BrackwenPruneWeights", "0.2"); }
void smoothOnce(benchmark::State& state) { runTool(state, "BrackwenSmoothWeights", "1 0.5"); }
void smoothTenTimes(benchmark::State& state) { runTool(state, "BrackwenSmoothWeights", "10 0.5"); }
void quantizeTo255(benchmark::State& state) { runTool(state, "BrackwenQuantizeWeights", "255"); }

BENCHMARK(mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(limitToFour)->Unit(benchmark::kMillisecond);
BENCHMARK(pruneBelow)->Unit(benchmark::kMillisecond);
BENCHMARK(smoothOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(smoothTenTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(quantizeTo255)->Unit(benchmark::kMillisecond);

// What the tools are measured against: the object read from its bytes and written again.
void readAndWriteTheObject(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes =
      lwo::writeNewObject(millionPoints());
  for (auto _ : state) {
    std::vector<std::uint8_t> copy = bytes;
    lwo::LoadedObject loaded = lwo::readObjectBytes(std::move(copy), "body.lwo");
    benchmark::DoNotOptimize(lwo::writeObject(loaded).data());
  }
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(readAndWriteTheObject)->Unit(benchmark::kMillisecond);

}  // namespace
