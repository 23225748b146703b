// `transfer --add-missing-uvs`, the command line's side at 10k to 1M selected
// points, and on polygons of up to 1,023 corners: placing the placeholders
// before the run, and taking back those the run left (here all of them, as no
// module runs). On the large polygons the time per corner stays level and the
// fitted growth is O(N); it once grew with the cube of the corners.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "bench/hostile_objects.h"
#include "cli/run/scene.h"
#include "cli/transfer/missing_uvs.h"
#include "mesh/object.h"

namespace {

using mesh::typeCode;

// One grid of quads twice over: layer 1 the source in the background, with a
// UV on every point and, on every eighth column, a seam (per-polygon values
// on the quads to its right); layer 2 the target, selected, with no UV, its
// points in shuffled order as another tool numbers them.
mesh::Object sourceAndTarget(int pointCount) {
  const auto side = std::uint32_t(std::ceil(std::sqrt(double(pointCount))));
  const std::uint32_t count = side * side;
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Source", std::nullopt, mesh::LayerRole::background});
  object.layers.push_back({1, 0, {}, "Target", std::nullopt, mesh::LayerRole::foreground});
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  std::vector<std::uint32_t> order(count);  // grid place of each target point
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<std::uint32_t> targetAt(count);
  for (std::uint32_t t = 0; t < count; ++t) targetAt[order[t]] = count + t;
  auto place = [&](std::uint32_t at) {
    return mesh::Vec3{(at % side) / 64.0, (at / side) / 64.0, std::sin((at % side) / 50.0)};
  };
  for (std::uint32_t at = 0; at < count; ++at) object.points.push_back({place(at), 0, false});
  for (std::uint32_t t = 0; t < count; ++t) object.points.push_back({place(order[t]), 1, true});
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::uint32_t row = 0; row + 1 < side; ++row)
      for (std::uint32_t column = 0; column + 1 < side; ++column) {
        const std::uint32_t at = row * side + column;
        std::vector<std::uint32_t> corners{at, at + 1, at + side + 1, at + side};
        if (layer == 1)
          for (std::uint32_t& corner : corners) corner = targetAt[corner];
        const std::uint32_t polygon = object.polygons.add(typeCode("FACE"), 0, layer, corners);
        if (layer == 0 && column % 8 == 0) {
          const float right[2] = {float(column) / float(side) + 0.01f, float(row) / float(side)};
          uv.setOnPolygon(at, polygon, right);
          uv.setOnPolygon(at + side, polygon, right);
        }
      }
  for (std::uint32_t at = 0; at < count; ++at) {
    const float value[2] = {float(at % side) / float(side), float(at / side) / float(side)};
    uv.set(at, value);
  }
  return object;
}

void AddMissingUvs(benchmark::State& state) {
  const mesh::Object prepared = sourceAndTarget(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    mesh::Object object = prepared;
    state.ResumeTiming();
    const cli::UvPlaceholders placeholders = cli::addUvPlaceholders(object, cli::pairSelectedPoints(object, std::nullopt));
    benchmark::DoNotOptimize(cli::takeBackUvPlaceholders(object, placeholders));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddMissingUvs)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Discs of many corners, source and target at one place: polygons of 1,023
// corners from 10 to 160 of them, and 40 polygons of 127 to 1,023 corners.
void placeOnLargePolygons(benchmark::State& state, std::size_t polygons, std::size_t corners) {
  mesh::Object prepared = bench::largePolygons(polygons, corners);
  modeler::HostSettings settings;
  cli::applyScene(prepared, settings, {{2}, {1}, {}, {}, {}, {}, {}});
  const cli::Pairing pairing = cli::pairSelectedPoints(prepared, std::nullopt);
  for (auto _ : state) {
    state.PauseTiming();
    mesh::Object object = prepared;
    state.ResumeTiming();
    const cli::UvPlaceholders placeholders = cli::addUvPlaceholders(object, pairing);
    benchmark::DoNotOptimize(cli::takeBackUvPlaceholders(object, placeholders));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(polygons * corners));
  state.SetComplexityN(std::int64_t(polygons * corners));
}

void AddMissingUvsOnPolygonsOf1023Corners(benchmark::State& state) {
  placeOnLargePolygons(state, std::size_t(state.range(0)), 1023);
}
BENCHMARK(AddMissingUvsOnPolygonsOf1023Corners)
    ->RangeMultiplier(2)->Range(10, 160)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void AddMissingUvsOn40PolygonsByCorners(benchmark::State& state) {
  placeOnLargePolygons(state, 40, std::size_t(state.range(0)));
}
BENCHMARK(AddMissingUvsOn40PolygonsByCorners)
    ->Arg(127)->Arg(255)->Arg(511)->Arg(1023)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
