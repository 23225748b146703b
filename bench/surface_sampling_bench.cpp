// The search behind transfer --sample surface on a million points: building
// the tree over a grid of quads (two million triangles) and the closest
// point of each of a million queries moved off the grid's points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <map>

#include "cli/transfer/surface_index.h"
#include "cli/transfer/surface_sampling.h"

namespace {

using cli::Position;

struct Grid {
  std::vector<Position> points;
  cli::SurfacePolygons quads;
  std::vector<Position> queries;  // every point moved across its quad and a little up
};

const Grid& gridOf(std::uint32_t side) {
  static std::map<std::uint32_t, Grid> grids;
  Grid& grid = grids[side];
  if (!grid.points.empty()) return grid;
  constexpr double spacing = 0.01;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const double z = 0.05 * std::sin(3.0 * x / side) * std::cos(2.0 * y / side);
      grid.points.push_back({x * spacing, y * spacing, z});
      grid.queries.push_back({(x + 0.3) * spacing, (y + 0.4) * spacing, z + 0.001});
    }
  for (std::uint32_t y = 0; y + 1 < side; ++y)
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const std::uint32_t a = y * side + x;
      const std::uint32_t quad[4] = {a, a + side, a + side + 1, a + 1};
      grid.quads.add(quad);
    }
  return grid;
}

void SurfaceIndexBuild(benchmark::State& state) {
  const Grid& grid = gridOf(std::uint32_t(state.range(0)));
  const auto threads = unsigned(state.range(1));
  for (auto _ : state) {
    cli::SurfaceIndex index(grid.points, grid.quads, threads);
    benchmark::DoNotOptimize(index.empty());
  }
  state.counters["triangles"] = double(2 * grid.quads.size());
}

void SurfaceIndexQueries(benchmark::State& state) {
  const Grid& grid = gridOf(std::uint32_t(state.range(0)));
  const cli::SurfaceIndex index(grid.points, grid.quads);
  const auto threads = unsigned(state.range(1));
  for (auto _ : state) {
    const std::vector<cli::SurfaceHit> hits =
        index.nearestOfEach(grid.queries, std::numeric_limits<double>::infinity(), threads);
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["queries"] = double(grid.queries.size());
}

}  // namespace

BENCHMARK(SurfaceIndexBuild)->Args({316, 1})->Args({1000, 1})->Args({1000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(SurfaceIndexQueries)->Args({316, 1})->Args({1000, 1})->Args({1000, 8})->Unit(benchmark::kMillisecond);
