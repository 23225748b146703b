// Every form of --choose on a panel of 1,000 to 32,000 maps, from the object
// file to the written result through cli::runCommand and the loaded module:
// the transfer's all (the maps the source holds), every, weight:* and one
// weight:NAME per map, and the normalization's all. The time per map
// (items_per_second) stays level and the fitted growth is O(N) when the work
// is near-linear in the maps; --choose all once grew with their square.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/hostile_objects.h"
#include "cli/run/driver.h"
#include "lwo/new_object.h"
#include "mesh/object.h"

namespace {

namespace fs = std::filesystem;

// The objects' files, one per map count, removed when the benchmarks end.
class ObjectFiles {
 public:
  ObjectFiles() : folder_(fs::temp_directory_path() / ("brackwen-choose-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
  }
  ~ObjectFiles() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string object(std::size_t maps) {
    auto [at, added] = files_.try_emplace(maps, (folder_ / ("maps-" + std::to_string(maps) + ".lwo")).string());
    if (added) {
      const std::vector<std::uint8_t> bytes = lwo::writeNewObject(bench::manyWeightMaps(maps));
      std::ofstream(at->second, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return at->second;
  }
  std::string output() const { return (folder_ / "out.lwo").string(); }

 private:
  fs::path folder_;
  std::map<std::size_t, std::string> files_;
};

ObjectFiles& objectFiles() {
  static ObjectFiles files;
  return files;
}

enum class Form { all, every, kindStar, eachName };

void choose(benchmark::State& state, const char* server, Form form) {
  const auto maps = std::size_t(state.range(0));
  cli::RunOptions options;
  options.object = objectFiles().object(maps);
  options.output = objectFiles().output();
  options.fg = "2";
  if (std::string(server) == "Brackwen") options.bg = "1";
  switch (form) {
    case Form::all: options.choices = {"all"}; break;
    case Form::every: options.choices = {"every"}; break;
    case Form::kindStar: options.choices = {"weight:*"}; break;
    case Form::eachName:
      for (std::size_t m = 0; m < maps; ++m) options.choices.push_back("weight:Weight " + std::to_string(m));
      break;
  }
  for (auto _ : state) {
    std::ostringstream out, err;
    if (cli::runCommand(BRACKWEN_MODULE_FILE, server, options, {out, err}) != cli::exitSuccess)
      state.SkipWithError(err.str().c_str());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(maps));
  state.SetComplexityN(std::int64_t(maps));
}

void mapCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(2)->Range(1'000, 32'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(choose, transferAll, "Brackwen", Form::all)->Apply(mapCounts);
BENCHMARK_CAPTURE(choose, transferEvery, "Brackwen", Form::every)->Apply(mapCounts);
BENCHMARK_CAPTURE(choose, transferWeightStar, "Brackwen", Form::kindStar)->Apply(mapCounts);
BENCHMARK_CAPTURE(choose, transferEachName, "Brackwen", Form::eachName)->Apply(mapCounts);
BENCHMARK_CAPTURE(choose, normalizeAll, "NormalizeWghtMap", Form::all)->Apply(mapCounts);

}  // namespace
