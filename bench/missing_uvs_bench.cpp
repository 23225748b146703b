// `transfer --add-missing-uvs`, the command line's side at 10k to 1M selected
// points: placing the placeholders before the run, and taking back those the
// run left (here all of them, as no module runs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "cli/missing_uvs.h"
#include "modeler/object.h"

namespace {

using modeler::typeCode;

// One grid of quads twice over: layer 1 the source in the background, with a
// UV on every point and, on every eighth column, a seam (per-polygon values
// on the quads to its right); layer 2 the target, selected, with no UV.
modeler::Object sourceAndTarget(int pointCount) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(pointCount))));
  modeler::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, modeler::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, modeler::LayerRole::foreground});
  modeler::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const auto base = std::uint32_t(object.points.size());
    for (std::uint32_t row = 0; row < side; ++row)
      for (std::uint32_t column = 0; column < side; ++column)
        object.points.push_back({{column / 64.0, row / 64.0, std::sin(column / 50.0)}, layer, layer == 1});
    for (std::uint32_t row = 0; row + 1 < side; ++row)
      for (std::uint32_t column = 0; column + 1 < side; ++column) {
        const std::uint32_t corner = base + row * side + column;
        const std::uint32_t polygon =
            object.polygons.add(typeCode("FACE"), 0, layer,
                                std::vector<std::uint32_t>{corner, corner + 1, corner + side + 1, corner + side});
        if (layer == 0 && column % 8 == 0) {
          const float right[2] = {float(column) / float(side) + 0.01f, float(row) / float(side)};
          uv.setOnPolygon(corner, polygon, right);
          uv.setOnPolygon(corner + side, polygon, right);
        }
      }
    if (layer == 0)
      for (std::uint32_t p = base; p < object.points.size(); ++p) {
        const float value[2] = {float(p % side) / float(side), float(p / side) / float(side)};
        uv.set(p, value);
      }
  }
  return object;
}

void AddMissingUvs(benchmark::State& state) {
  const modeler::Object prepared = sourceAndTarget(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    modeler::Object object = prepared;
    state.ResumeTiming();
    const cli::UvPlaceholders placeholders = cli::addUvPlaceholders(object);
    benchmark::DoNotOptimize(cli::takeBackUvPlaceholders(object, placeholders));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddMissingUvs)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
