// The emulated Modeler on a million-point object: scans, reads and a kept
// write of every point, and the time of one call of each read the transfer
// makes most. The host must stay far below the module's own cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "host/modeling.h"
#include "modeler/modeler.h"

namespace {

using modeler::Modeler;

constexpr std::size_t millionPoints = 1'000'000;

mesh::Object millionPointObject() {
  mesh::Object object;
  mesh::Layer layer;
  layer.role = mesh::LayerRole::foreground;
  object.layers.push_back(layer);
  object.points.resize(millionPoints);
  for (std::size_t i = 0; i < millionPoints; ++i) object.points[i] = {{double(i), 0.5, -1.0}, 0, i % 2 == 0};
  mesh::VertexMap& weight = object.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  for (std::uint32_t i = 0; i < millionPoints; i += 3) {
    float value = float(i) * 1e-6f;
    weight.set(i, &value);
  }
  return object;
}

thread_local const std::function<void(const LWModCommand*)>* benchBody = nullptr;

int32_t benchActivation(int32_t, GlobalFunc*, void* local, void*) {
  (*benchBody)(static_cast<const LWModCommand*>(local));
  return 0;
}

void runBody(Modeler& modeler, const std::function<void(const LWModCommand*)>& body) {
  benchBody = &body;
  modeler.run(benchActivation);
  benchBody = nullptr;
}

std::vector<LWPntID> allPoints(const MeshEditOp* edit) {
  std::vector<LWPntID> points;
  points.reserve(millionPoints);
  edit->fastPointScan(
      edit->state,
      [](void* data, LWPntID point) -> int32_t {
        static_cast<std::vector<LWPntID>*>(data)->push_back(point);
        return 0;
      },
      &points, OPLYR_FG, 0);
  return points;
}

void fastPointScan(benchmark::State& state) {
  Modeler modeler(millionPointObject());
  modeler.settings().recordCalls = false;
  for (auto _ : state) {
    runBody(modeler, [](const LWModCommand* command) {
      MeshEditOp* edit = command->editBegin(0, 0, 1);
      benchmark::DoNotOptimize(allPoints(edit));
      edit->done(edit->state, EDERR_DISCARD, 0);
    });
  }
  state.SetItemsProcessed(int64_t(state.iterations() * millionPoints));
}
BENCHMARK(fastPointScan)->Unit(benchmark::kMillisecond);

void classicPointScan(benchmark::State& state) {
  Modeler modeler(millionPointObject());
  modeler.settings().recordCalls = false;
  for (auto _ : state) {
    runBody(modeler, [](const LWModCommand* command) {
      MeshEditOp* edit = command->editBegin(0, 0, 1);
      double sum = 0;
      edit->pointScan(
          edit->state,
          [](void* data, const EDPointInfo* info) -> int32_t {
            *static_cast<double*>(data) += info->position[0];
            return 0;
          },
          &sum, OPLYR_FG);
      benchmark::DoNotOptimize(sum);
      edit->done(edit->state, EDERR_DISCARD, 0);
    });
  }
  state.SetItemsProcessed(int64_t(state.iterations() * millionPoints));
}
BENCHMARK(classicPointScan)->Unit(benchmark::kMillisecond);

// Every point: its record, its position and its value in the selected map.
void readEveryPoint(benchmark::State& state) {
  Modeler modeler(millionPointObject());
  modeler.settings().recordCalls = state.range(0) != 0;
  for (auto _ : state) {
    runBody(modeler, [](const LWModCommand* command) {
      MeshEditOp* edit = command->editBegin(0, 0, 1);
      std::vector<LWPntID> points = allPoints(edit);
      edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight");
      double sum = 0, position[3];
      float value;
      for (LWPntID point : points) {
        sum += edit->pointInfo(edit->state, point)->position[1];
        edit->pointPos(edit->state, point, position);
        if (edit->pointVGet(edit->state, point, &value) != 0) sum += value;
      }
      benchmark::DoNotOptimize(sum);
      edit->done(edit->state, EDERR_DISCARD, 0);
    });
  }
  state.SetItemsProcessed(int64_t(state.iterations() * millionPoints));
}
BENCHMARK(readEveryPoint)->Arg(0)->Arg(1)->ArgName("recordCalls")->Unit(benchmark::kMillisecond);

// A grid of a million points in quads, with a UV map holding a value on
// every point and, on every seventh corner, one on the polygon too.
mesh::Object millionPointGrid() {
  constexpr std::uint32_t side = 1000;
  mesh::Object object;
  mesh::Layer layer;
  layer.role = mesh::LayerRole::foreground;
  object.layers.push_back(layer);
  for (std::uint32_t i = 0; i < side * side; ++i) object.points.push_back({{double(i % side), double(i / side), 0.0}, 0, true});
  mesh::VertexMap& uv = object.addMap(mesh::typeCode("TXUV"), "UV", 2);
  for (std::uint32_t i = 0; i < side * side; ++i) {
    const float value[2] = {float(i % side) / side, float(i / side) / side};
    uv.set(i, value);
  }
  std::uint32_t corner = 0;
  for (std::uint32_t row = 0; row + 1 < side; ++row)
    for (std::uint32_t column = 0; column + 1 < side; ++column) {
      const std::uint32_t a = row * side + column;
      const std::uint32_t polygon = object.polygons.add({mesh::typeCode("FACE"), 0, 0, {a, a + 1, a + side + 1, a + side}});
      for (std::uint32_t p : {a, a + 1, a + side + 1, a + side})
        if (++corner % 7 == 0) {
          const float value[2] = {0.25f, 0.75f};
          uv.setOnPolygon(p, polygon, value);
        }
    }
  return object;
}

enum class TimedRead { pointVGet, pointInfo, pointVPGet, polyInfo };

// One call of a read, on points and polygons taken in a shuffled order, as
// the copy meets them: the time per call includes its misses in the cache.
void hostRead(benchmark::State& state) {
  const auto read = TimedRead(state.range(0));
  Modeler modeler(millionPointGrid());
  modeler.settings().recordCalls = false;
  struct Corner {
    LWPntID point;
    LWPolID polygon;
  };
  std::vector<Corner> corners;
  runBody(modeler, [&](const LWModCommand* command) {
    MeshEditOp* edit = command->editBegin(0, 0, 1);
    edit->polyScan(
        edit->state,
        [](void* data, const EDPolygonInfo* info) -> int32_t {
          for (int32_t j = 0; j < info->numPnts; ++j)
            static_cast<std::vector<Corner>*>(data)->push_back({info->points[j], info->pol});
          return 0;
        },
        &corners, OPLYR_FG);
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  // Handles stay the same from one edit to the next.
  std::shuffle(corners.begin(), corners.end(), std::mt19937_64(35));
  corners.resize(millionPoints);
  std::int64_t calls = 0;
  for (auto _ : state) {
    runBody(modeler, [&](const LWModCommand* command) {
      MeshEditOp* edit = command->editBegin(0, 0, 1);
      edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "UV");
      double sum = 0;
      float values[2];
      for (const Corner& corner : corners) switch (read) {
          case TimedRead::pointVGet: sum += edit->pointVGet(edit->state, corner.point, values); break;
          case TimedRead::pointInfo: sum += edit->pointInfo(edit->state, corner.point)->position[0]; break;
          case TimedRead::pointVPGet: sum += edit->pointVPGet(edit->state, corner.point, corner.polygon, values); break;
          case TimedRead::polyInfo: sum += edit->polyInfo(edit->state, corner.polygon)->numPnts; break;
        }
      benchmark::DoNotOptimize(sum);
      edit->done(edit->state, EDERR_DISCARD, 0);
    });
    calls += std::int64_t(corners.size());
  }
  state.counters["perCall"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(hostRead)
    ->Arg(int(TimedRead::pointVGet))->Arg(int(TimedRead::pointInfo))->Arg(int(TimedRead::pointVPGet))->Arg(int(TimedRead::polyInfo))
    ->ArgName("read")->Unit(benchmark::kMillisecond);

void writeEveryPointAndKeep(benchmark::State& state) {
  Modeler modeler(millionPointObject());
  modeler.settings().recordCalls = false;
  for (auto _ : state) {
    runBody(modeler, [](const LWModCommand* command) {
      MeshEditOp* edit = command->editBegin(0, 0, 2);
      std::vector<LWPntID> points = allPoints(edit);
      float value = 0.5f;
      for (LWPntID point : points) edit->pntVMap(edit->state, point, LWVMAP_WGHT, "Weight", 1, &value);
      edit->done(edit->state, EDERR_NONE, 0);
    });
  }
  state.SetItemsProcessed(int64_t(state.iterations() * millionPoints));
}
BENCHMARK(writeEveryPointAndKeep)->Unit(benchmark::kMillisecond);

}  // namespace
