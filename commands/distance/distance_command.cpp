// SetWgtByDist: the current weight map as a linear falloff by distance from
// the first selected point, 1.0 there and 0 at the farthest selected point.
#include <math.h>
#include <string.h>

#include "commands/points/point_list.h"
#include "host/host_version.h"
#include "host/modeling.h"
#include "host/services.h"
#include "module/activations.h"
#include "module/heap.h"
#include "module/messages.h"
#include "module/pointer_array.h"

namespace {

// Only the exact text selects squared distances; no text at all is not it.
bool selectsSquaredDistance(const char* argument) { return argument != nullptr && strcmp(argument, "SQRT") == 0; }

void writeWeight(const MeshEditOp* edit, LWPntID point, const char* mapName, float weight) {
  edit->pntVMap(edit->state, point, LWVMAP_WGHT, mapName, 1, &weight);
}

// Writes the falloff on points[0 .. count-1], points[0] being the reference,
// which is written last. False, with nothing written, when there is no
// reference to measure from.
bool writeFalloff(const MeshEditOp* edit, const char* mapName, LWPntID* points, double* distances, int32_t count,
                  bool squared) {
  if (count < 1) return false;
  const EDPointInfo* reference = edit->pointInfo(edit->state, points[0]);
  if (reference == nullptr) return false;
  const double x0 = reference->position[0], y0 = reference->position[1], z0 = reference->position[2];

  // A point the host gives no record for is dropped, keeping the others in scan order.
  int32_t measured = 1;
  double largest = 0.0;
  for (int32_t i = 1; i < count; ++i) {
    const EDPointInfo* point = edit->pointInfo(edit->state, points[i]);
    if (point == nullptr) continue;
    const double dx = point->position[0] - x0, dy = point->position[1] - y0, dz = point->position[2] - z0;
    const double sum = (dx * dx + dy * dy) + dz * dz;
    const double distance = squared ? sum : sqrt(sum);
    points[measured] = points[i];
    distances[measured] = distance;
    ++measured;
    largest = fmax(largest, distance);
  }

  if (measured >= 2) {
    const double reciprocal = largest > 0.0 ? 1.0 / largest : 0.0;
    for (int32_t i = 1; i < measured; ++i) {
      // With every point at the reference there is no falloff: each is as near as the reference and takes its 1.0.
      const float weight = largest > 0.0 ? static_cast<float>(1.0 - distances[i] * reciprocal) : 1.0f;
      writeWeight(edit, points[i], mapName, weight);
    }
  }
  writeWeight(edit, points[0], mapName, 1.0f);
  return true;
}

}  // namespace

extern "C" int32_t SetWgtByDist(int32_t, GlobalFunc* global, void* local, void*) {
  const auto* messages = findService(global, messageService);
  const auto* stateQuery = findService(global, stateQueryService);
  const auto* command = static_cast<const LWModCommand*>(local);
  if (messages == nullptr || stateQuery == nullptr || command == nullptr) return 2;

  LWID reportedType = 0;  // not consulted: the values go to a WGHT map of that name whatever it says
  const char* mapName = stateQuery->vmap(LWSQ_VMAP_WEIGHT, &reportedType);
  if (mapName == nullptr) {
    messages->warning(message::noCurrentWeightMap, nullptr);
    return 0;
  }
  const bool squared = selectsSquaredDistance(command->argument);

  MeshEditOp* edit = command->editBegin(0, 0, 2);
  if (edit == nullptr) return 2;

  const int32_t selected = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
  if (selected <= 2) {
    messages->warning(message::tooFewPoints, nullptr);
    edit->done(edit->state, EDERR_DISCARD, 0);
    return 0;
  }

  LWPntID* points = allocPointerArrayOf<LWPntID>(selected);
  double* distances = points != nullptr ? heapArray<double>(static_cast<size_t>(selected)) : nullptr;
  if (distances == nullptr) {
    edit->done(edit->state, EDERR_DISCARD, 0);
    messages->error(message::outOfMemory, nullptr);
    heapRelease(points);
    return 0;
  }

  PointList gathered = {points, 0, selected};
  gatherSelectedPoints(edit, &gathered, hasFastScansUnshifted(productInfo(global)));

  // The scan may deliver fewer points than counted, even none; with no reference nothing is written.
  if (!writeFalloff(edit, mapName, points, distances, gathered.count, squared)) {
    messages->warning(message::tooFewPoints, nullptr);
    edit->done(edit->state, EDERR_DISCARD, 0);
  } else {
    edit->done(edit->state, EDERR_NONE, 0);
    messages->info(message::done, nullptr);
  }
  heapRelease(distances);
  heapRelease(points);
  return 0;
}
