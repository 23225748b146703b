// brackwen show on a million points at 1024 x 1024: from the object file to
// the written picture (one object, or two and their differences), the scene
// building and the rasterizer alone; and quads drawn over each other, each
// covering the picture, 1 to 64 of them: the time per copy stays level and
// the fitted growth is O(N), the drawing's work being the pixels drawn.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "bench/hostile_objects.h"
#include "cli/show/raster.h"
#include "cli/show/scene.h"
#include "cli/show/show_command.h"
#include "cli/transfer/surface_sampling.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"
#include "lwo/reader.h"

namespace {

using mesh::typeCode;

constexpr std::uint32_t side = 1000;  // side x side points, (side - 1)^2 quads

mesh::Object millionPointGrid() {
  mesh::Object object;
  object.layers.push_back({});
  object.points.reserve(side * side);
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x)
      object.points.push_back({{double(x), double(y), 20 * std::sin(x / 50.0) * std::cos(y / 70.0)}, 0});
  object.polygons.reserve((side - 1) * (side - 1));
  for (std::uint32_t y = 0; y + 1 < side; ++y)
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const std::uint32_t p = y * side + x;
      object.polygons.add({typeCode("FACE"), 0, 0, {p, p + 1, p + side + 1, p + side}});
    }
  object.addMap(typeCode("WGHT"), "Weight", 1);
  object.addMap(typeCode("TXUV"), "UV", 2);
  mesh::VertexMap &weight = object.maps[0], &uv = object.maps[1];
  for (std::uint32_t p = 0; p < side * side; ++p) {
    const float w = float(p % side) / side, value[2] = {w, float(p / side) / side};
    weight.set(p, &w);
    uv.set(p, value);
  }
  return object;
}

// The grid's file, removed when the benchmarks end.
class GridFile {
 public:
  GridFile() : folder_(std::filesystem::temp_directory_path() / ("brackwen-show-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    lwo::replaceFile(object(), lwo::writeNewObject(millionPointGrid(), {{"Grid"}, {}}));
  }
  ~GridFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string object() const { return (folder_ / "grid.lwo").string(); }
  std::string picture() const { return (folder_ / "grid.png").string(); }

 private:
  std::filesystem::path folder_;
};

const GridFile& gridFile() {
  static const GridFile file;
  return file;
}

void showMillionPoints(benchmark::State& state, const char* map, bool compared) {
  cli::ShowOptions options;
  options.object = gridFile().object();
  if (compared) options.compare = gridFile().object();
  options.map = map;
  options.size = "1024x1024";
  options.output = gridFile().picture();
  for (auto _ : state) {
    std::ostringstream out, err;
    if (cli::runShowCommand(options, cli::sampledWeights, false, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
}
BENCHMARK_CAPTURE(showMillionPoints, weight, "weight:Weight", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showMillionPoints, uv, "uv:UV", false)->Unit(benchmark::kMillisecond);
// Two objects and the panel of their differences.
BENCHMARK_CAPTURE(showMillionPoints, weightCompared, "weight:Weight", true)->Unit(benchmark::kMillisecond);

// Two million triangles into 1024 x 1024 pixels, the scene already built.
void drawMillionPoints(benchmark::State& state) {
  const lwo::LoadedObject loaded = lwo::readObject(gridFile().object());
  const picture::Scene scene = picture::buildScene(loaded.object, {}, {picture::DrawnKind::weight, "Weight", {}, "weight"}, cli::NameReading{});
  const picture::ColourRamp ramp = picture::ColourRamp::perceptual(0, 1);
  const picture::Camera camera = picture::Camera::framing(picture::View::persp, scene.bounds, 1024, 1024);
  for (auto _ : state) {
    picture::Image image(1024, 1024, picture::colours::background);
    picture::drawValues(image, {0, 0, 1024, 1024}, camera, scene.mesh, scene.cornerValues, ramp);
    benchmark::DoNotOptimize(image.bytes().data());
  }
}
BENCHMARK(drawMillionPoints)->Unit(benchmark::kMillisecond);

// Turning the object into the rasterizer's arrays.
void buildMillionPointScene(benchmark::State& state) {
  const lwo::LoadedObject loaded = lwo::readObject(gridFile().object());
  for (auto _ : state) {
    const picture::Scene scene = picture::buildScene(loaded.object, {}, {picture::DrawnKind::uv, "UV", {}, "uv"}, cli::NameReading{});
    benchmark::DoNotOptimize(scene.cornerUvs.data());
  }
}
BENCHMARK(buildMillionPointScene)->Unit(benchmark::kMillisecond);

// Copies of one quad over each other at 1024 x 1024, each layer nearer than the
// last so that every pixel of every copy is drawn: the rasterizer alone, and
// from the file to the picture with the copies over one set of points.
void drawStackedQuads(benchmark::State& state) {
  const auto copies = std::size_t(state.range(0));
  picture::Mesh mesh;
  for (std::size_t k = 0; k < copies; ++k) {
    const auto first = std::uint32_t(mesh.positions.size());
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
      mesh.positions.push_back({x, y, -0.01f * float(k)});
    mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  const std::vector<float> values(mesh.triangles.size(), 0.5f);
  const picture::ColourRamp ramp = picture::ColourRamp::perceptual(0, 1);
  picture::Box box;
  for (const picture::Vec3f& p : mesh.positions) box.add(p);
  const picture::Camera camera = picture::Camera::framing(picture::View::front, box, 1024, 1024);
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    picture::Image image(1024, 1024, picture::colours::background);
    pixels = picture::drawValues(image, {0, 0, 1024, 1024}, camera, mesh, values, ramp).pixels;
    benchmark::DoNotOptimize(image.bytes().data());
  }
  state.counters["pixels"] = double(pixels);
  state.SetItemsProcessed(state.iterations() * std::int64_t(copies));
  state.SetComplexityN(std::int64_t(copies));
}
BENCHMARK(drawStackedQuads)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void showStackedQuads(benchmark::State& state) {
  const auto copies = std::size_t(state.range(0));
  const std::string object = gridFile().object() + ".stack.lwo";
  lwo::replaceFile(object, lwo::writeNewObject(bench::stackedQuads(copies)));
  cli::ShowOptions options;
  options.object = object;
  options.map = "weight:Weight";
  options.size = "1024x1024";
  options.output = gridFile().picture();
  for (auto _ : state) {
    std::ostringstream out, err;
    if (cli::runShowCommand(options, cli::sampledWeights, false, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(copies));
  state.SetComplexityN(std::int64_t(copies));
}
BENCHMARK(showStackedQuads)->RangeMultiplier(4)->Range(1, 256)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
