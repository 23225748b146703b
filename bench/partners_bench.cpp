// The command line's pairing for the transfer's report at 10k to 1M points:
// exact partners, near partners within a distance when every foreground
// point is jittered off its background point, and the nearest background
// points of a foreground that pairs with nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cli/transfer/pairing.h"
#include "geometry/coincidence.h"

namespace {

constexpr double spacing = 1.0 / 512;
constexpr double jitter = 1e-6;

// A square grid of about count points around (1, 1, 1), as a scanned surface
// lies: its points in rows.
std::vector<cli::Position> surface(int count) {
  const int side = int(std::ceil(std::sqrt(double(count))));
  std::vector<cli::Position> points;
  points.reserve(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    const double u = (k % side) * spacing, v = (k / side) * spacing;
    points.push_back({1 + u, 1 + v, 1 + 0.1 * std::sin(8 * u) * std::cos(8 * v)});
  }
  return points;
}

// The background in shuffled scan order, as a model rebuilt by other means numbers its points.
std::vector<cli::Position> shuffled(std::vector<cli::Position> points) {
  std::mt19937_64 random(5);
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// Half the points within the tolerance of the background, half just beyond it.
void ExactPartners(benchmark::State& state) {
  const std::vector<cli::Position> background = shuffled(surface(int(state.range(0))));
  std::vector<cli::Position> foreground = surface(int(state.range(0)));
  for (std::size_t i = 0; i < foreground.size(); ++i) foreground[i].z += (i % 2 ? 0.5 : 1.5) * geometry::matchTolerance;
  for (auto _ : state) benchmark::DoNotOptimize(geometry::firstCoincident(foreground, background));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ExactPartners)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Every foreground point about 1e-6 off its background point in a random
// direction, none an exact partner: all are paired within 1e-5. The second
// argument adds a stray background point a million units away, which crowds
// the whole surface into a few cells of the nearest-point tree's curve.
void NearPartners(benchmark::State& state) {
  std::vector<cli::Position> background = shuffled(surface(int(state.range(0))));
  if (state.range(1) != 0) background.push_back({1e6, 0, 0});
  std::vector<cli::Position> foreground = surface(int(state.range(0)));
  std::mt19937_64 random(9);
  std::normal_distribution<double> direction;
  for (cli::Position& p : foreground) {
    const double dx = direction(random), dy = direction(random), dz = direction(random);
    const double scale = jitter / std::sqrt(dx * dx + dy * dy + dz * dz);
    p = {p.x + dx * scale, p.y + dy * scale, p.z + dz * scale};
  }
  for (auto _ : state) benchmark::DoNotOptimize(cli::findPartners(foreground, background, 1e-5));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NearPartners)
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

// A foreground that is another model: every point a third of the spacing
// off on x and y and 0.01 above. None is paired, and for the report each
// still looks for its nearest background point, well beyond its own leaf.
void NearestOfThoseWithout(benchmark::State& state) {
  const std::vector<cli::Position> background = shuffled(surface(int(state.range(0))));
  std::vector<cli::Position> foreground = surface(int(state.range(0)));
  for (cli::Position& p : foreground) p = {p.x + spacing / 3, p.y + spacing / 3, p.z + 0.01};
  for (auto _ : state) benchmark::DoNotOptimize(cli::findPartners(foreground, background, std::nullopt));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NearestOfThoseWithout)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
