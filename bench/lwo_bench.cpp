// Reading and writing object files of a million points, LWO2 and LWO3 side by side.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "lwo/file_io.h"
#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "lwo/writer.h"

namespace {

using mesh::typeCode;

constexpr std::uint32_t side = 1000;  // side x side points, (side - 1)^2 quads

// One layer: a grid with a weight map on every point and a UV map with
// per-polygon values along one seam; one surface, its image placed by the UV map.
const mesh::Object& millionPointGrid() {
  static const mesh::Object grid = [] {
    mesh::Object object;
    object.layers.push_back({});
    object.points.reserve(side * side);
    for (std::uint32_t y = 0; y < side; ++y)
      for (std::uint32_t x = 0; x < side; ++x) object.points.push_back({{double(x), double(y), 0}, 0});
    object.polygons.reserve((side - 1) * (side - 1));
    for (std::uint32_t y = 0; y + 1 < side; ++y)
      for (std::uint32_t x = 0; x + 1 < side; ++x) {
        std::uint32_t p = y * side + x;
        object.polygons.add({typeCode("FACE"), 0, 0, {p, p + 1, p + side + 1, p + side}});
      }
    object.addMap(typeCode("WGHT"), "Weight", 1);
    object.addMap(typeCode("TXUV"), "UV", 2);  // may move the weight map: take both afterwards
    mesh::VertexMap &weight = object.maps[0], &uv = object.maps[1];
    for (std::uint32_t p = 0; p < side * side; ++p) {
      const float w = float(p % side) / side, value[2] = {w, float(p / side) / side};
      weight.set(p, &w);
      uv.set(p, value);
    }
    for (std::uint32_t y = 0; y + 1 < side; ++y) {
      const float seam[2] = {1, float(y) / side};
      uv.setOnPolygon(y * side + side - 1, y * (side - 1) + side - 2, seam);
    }
    return object;
  }();
  return grid;
}

// The grid as each format holds it: the same geometry and map chunks; LWO3's
// surface and clip nested forms, and an OTAG of the UV map.
const std::vector<std::uint8_t>& millionPointFile(lwo::Format format = lwo::Format::lwo2) {
  auto write = [](lwo::Format inFormat) {
    lwo::NewFileForm form{inFormat};
    if (inFormat == lwo::Format::lwo3) form.objectTags = {{typeCode("TXUV"), "UV"}};
    return lwo::writeNewObject(millionPointGrid(), {{"Grid"}, {}, {{0, "grid.png", "UV"}}}, form);
  };
  static const std::vector<std::uint8_t> files[] = {write(lwo::Format::lwo2), write(lwo::Format::lwo3)};
  return files[format == lwo::Format::lwo3 ? 1 : 0];
}

// Each benchmark of the formats' shared chunks runs once per format, for the two to be compared.
#define BENCHMARK_BOTH_FORMATS(function)                                         \
  BENCHMARK_CAPTURE(function, LWO2, lwo::Format::lwo2)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(function, LWO3, lwo::Format::lwo3)->Unit(benchmark::kMillisecond)

void readMillionPoints(benchmark::State& state, lwo::Format format) {
  const std::vector<std::uint8_t>& bytes = millionPointFile(format);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::uint8_t> copy = bytes;
    state.ResumeTiming();
    lwo::LoadedObject loaded = lwo::readObjectBytes(std::move(copy), "grid.lwo");
    benchmark::DoNotOptimize(loaded.object.points.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK_BOTH_FORMATS(readMillionPoints);

void writeMillionPointsUnchanged(benchmark::State& state, lwo::Format format) {
  const lwo::LoadedObject loaded = lwo::readObjectBytes(millionPointFile(format), "grid.lwo");
  for (auto _ : state) benchmark::DoNotOptimize(lwo::writeObject(loaded).data());
}
BENCHMARK_BOTH_FORMATS(writeMillionPointsUnchanged);

// Every chunk of the weight map and of the UV map written anew from their values.
void writeMillionPointsWithChangedMaps(benchmark::State& state, lwo::Format format) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(millionPointFile(format), "grid.lwo");
  const float changed[2] = {0.5f, 0.5f};
  for (mesh::VertexMap& map : loaded.object.maps) {
    map.set(12345, changed);
    map.modified = true;
  }
  for (auto _ : state) benchmark::DoNotOptimize(lwo::writeObject(loaded).data());
}
BENCHMARK_BOTH_FORMATS(writeMillionPointsWithChangedMaps);

// What a command's whole file round costs: read, change one map, write.
void readChangeWriteMillionPoints(benchmark::State& state, lwo::Format format) {
  const std::vector<std::uint8_t>& bytes = millionPointFile(format);
  const float changed = 0.5f;
  for (auto _ : state) {
    lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "grid.lwo");
    loaded.object.maps[0].set(12345, &changed);
    loaded.object.maps[0].modified = true;
    benchmark::DoNotOptimize(lwo::writeObject(loaded).data());
  }
}
BENCHMARK_BOTH_FORMATS(readChangeWriteMillionPoints);

// The file on disk, for the reads and writes through the file system.
class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() / ("brackwen-bench-" + std::to_string(std::random_device()()) + ".lwo"))
                  .string()) {
    lwo::replaceFile(path_, millionPointFile());
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void readMillionPointFileBytes(benchmark::State& state) {
  ScratchFile file;
  for (auto _ : state) benchmark::DoNotOptimize(lwo::readFileBytes(file.path()).data());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(millionPointFile().size()));
}
BENCHMARK(readMillionPointFileBytes)->Unit(benchmark::kMillisecond);

// Prepared, written, flushed to disk and put in place over the old file, as a run in place does.
void replaceMillionPointFile(benchmark::State& state) {
  ScratchFile file;
  for (auto _ : state) lwo::replaceFile(file.path(), millionPointFile());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(millionPointFile().size()));
}
BENCHMARK(replaceMillionPointFile)->Unit(benchmark::kMillisecond);

// What a run pays before its work for a target in a folder of 1000 files: the checks, the lock, the
// search for temporaries left by ended runs and the temporary made.
void prepareInABusyFolder(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("brackwen-bench-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 1000; ++i) lwo::replaceFile((folder / ("object" + std::to_string(i) + ".lwo")).string(), {});
  const std::string target = (folder / "object0.lwo").string();
  for (auto _ : state) lwo::FileReplacement replacement(target);
  std::filesystem::remove_all(folder);
}
BENCHMARK(prepareInABusyFolder)->Unit(benchmark::kMicrosecond);

}  // namespace
