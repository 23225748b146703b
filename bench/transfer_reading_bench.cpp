// The transfer's reading side at scale: gathering, the map catalog and the
// pairing through the emulated Modeler (the GatherProbe module), and the
// pairing and the run-finding alone, each beside its plain reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "geometry/coincidence.h"
#include "commands/transfer/incidence.h"
#include "commands/transfer/matching.h"
#include "modeler/modeler.h"
#include "module/heap.h"
#include "module/pointer_array.h"
#include "tests/transfer/incidence_order.h"
#include "tests/transfer/literal_references.h"

namespace {

using mesh::typeCode;

constexpr double spacing = 1.0 / 512;

// A square grid of side points, all selected, with a quad between every four;
// the background is the same grid, half its points within tolerance of the
// foreground's and half beyond, in shuffled order. Three weight maps: one
// used by the first candidate, one only by the last, one by none.
mesh::Object gridObject(int count) {
  int side = int(std::ceil(std::sqrt(double(count))));
  mesh::Object object;
  object.layers.resize(2);
  object.layers[0].role = mesh::LayerRole::foreground;
  object.layers[1].number = 1;
  object.layers[1].role = mesh::LayerRole::background;
  std::mt19937_64 random(3);
  for (std::uint32_t layer : {0u, 1u}) {
    std::uint32_t first = std::uint32_t(object.points.size());
    std::vector<mesh::Vec3> positions;
    for (int k = 0; k < count; ++k) {
      mesh::Vec3 p = {(k % side) * spacing, (k / side) * spacing, 0.25};
      if (layer == 1) p.z += (random() % 2 ? 0.5 : 1.5) * geometry::matchTolerance;
      positions.push_back(p);
    }
    if (layer == 1) std::shuffle(positions.begin(), positions.end(), random);
    for (const mesh::Vec3& p : positions) object.points.push_back({p, layer, layer == 0});
    for (int row = 0; row + 1 < side; ++row)
      for (int column = 0; column + 1 < side; ++column) {
        std::uint32_t a = first + std::uint32_t(row * side + column);
        if (a + std::uint32_t(side) + 1 >= first + std::uint32_t(count)) continue;
        mesh::Polygon quad;
        quad.layer = layer;
        quad.corners = {a, a + 1, a + std::uint32_t(side) + 1, a + std::uint32_t(side)};
        object.polygons.add(std::move(quad));
      }
  }
  const float one = 1;
  object.addMap(typeCode("WGHT"), "first", 1).set(0, &one);
  object.addMap(typeCode("WGHT"), "last", 1).set(std::uint32_t(object.points.size() - 1), &one);
  object.addMap(typeCode("WGHT"), "unused", 1);
  return object;
}

const modeler::LoadedModule& probe() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(GATHER_PROBE_FILE);
  return module;
}

void throughModeler(benchmark::State& state, const char* argument) {
  int count = int(state.range(0));
  modeler::Modeler modeler(gridObject(count));
  modeler.settings().recordCalls = false;
  for (auto _ : state) {
    std::int32_t result = modeler.run(probe(), "GatherProbe", argument);
    if (result != 0 || modeler.misuse() || !modeler.journal().messages.empty()) {
      state.SkipWithError("the probe did not run cleanly");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Gathering(benchmark::State& state) { throughModeler(state, ""); }
void BM_GatheringAndCatalog(benchmark::State& state) { throughModeler(state, "catalog"); }
void BM_GatheringAndMatching(benchmark::State& state) { throughModeler(state, "match"); }
void BM_GatheringAndPlainMatching(benchmark::State& state) { throughModeler(state, "reference"); }

BENCHMARK(BM_Gathering)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheringAndCatalog)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheringAndMatching)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheringAndPlainMatching)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheringAndPlainMatching)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pairing and the run-finding alone, on points laid out as above.
struct Samples {
  std::vector<PointSample> fg, bg;
  explicit Samples(int count) {
    mesh::Object object = gridObject(count);
    for (std::size_t k = 0; k < object.points.size(); ++k) {
      const mesh::Point& p = object.points[k];
      PointSample s = {reinterpret_cast<LWPntID>(std::uintptr_t(k + 1)), p.position.x, p.position.y, p.position.z};
      (p.layer == 0 ? fg : bg).push_back(s);
    }
    fg.push_back({});
    bg.push_back({});
  }
  int32_t fgCount() const { return int32_t(fg.size() - 1); }
  int32_t bgCount() const { return int32_t(bg.size() - 1); }
};

void BM_MatchPoints(benchmark::State& state) {
  Samples samples(int(state.range(0)));
  TransferContext context = {};
  context.fgPoints = samples.fg.data();
  context.bgPoints = samples.bg.data();
  context.pointIds = allocPointerArrayOf<LWPntID>(samples.fgCount() + samples.bgCount());
  for (auto _ : state) {
    if (!matchPoints(&context, samples.fgCount(), samples.bgCount())) state.SkipWithError("no memory");
    benchmark::DoNotOptimize(context.pointIds[0]);
  }
  heapRelease(context.pointIds);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainMatchLoop(benchmark::State& state) {
  Samples samples(int(state.range(0)));
  std::vector<int32_t> partners(samples.fg.size());
  for (auto _ : state) {
    for (int32_t i = 0; i < samples.fgCount(); ++i)
      partners[std::size_t(i)] = literalPartner(samples.fg[std::size_t(i)], samples.bg.data(), samples.bgCount());
    benchmark::DoNotOptimize(partners.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MatchPoints)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMatchLoop)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMatchLoop)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An incidence list of four corners per point, and one lookup per point.
struct IncidenceList {
  std::vector<PolyIncidence> entries;
  std::vector<LWPntID> queries;
  explicit IncidenceList(int points) {
    std::mt19937_64 random(9);
    for (int k = 0; k < points; ++k) queries.push_back(reinterpret_cast<LWPntID>(std::uintptr_t(random() | 1)));
    for (int corner = 0; corner < 4; ++corner)
      for (int k = 0; k < points; ++k)
        entries.push_back({queries[std::size_t(k)], reinterpret_cast<LWPolID>(std::uintptr_t(corner * points + k + 1))});
    sortIncidence(entries.data(), int32_t(entries.size()));
    entries.push_back({});
    std::shuffle(queries.begin(), queries.end(), random);
  }
};

void BM_FindRun(benchmark::State& state) {
  IncidenceList list(int(state.range(0)));
  int32_t length = int32_t(list.entries.size() - 1);
  for (auto _ : state) {
    int64_t total = 0;
    for (LWPntID point : list.queries) {
      IncidenceRun run = findRun(list.entries.data(), length, point);
      total += run.end - run.start;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainRunScan(benchmark::State& state) {
  IncidenceList list(int(state.range(0)));
  for (auto _ : state) {
    int64_t total = 0;
    for (LWPntID point : list.queries) {
      LiteralRun run = literalRun(list.entries.data(), point);
      total += run.end - run.start;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FindRun)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRunScan)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRunScan)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
