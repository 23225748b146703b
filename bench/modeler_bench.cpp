// The emulated Modeler on a million-point object: scans, reads and a kept
// write of every point. The host must stay far below the module's own cost.
#include <benchmark/benchmark.h>

#include <functional>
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
