#include "commands/transfer/point_gathering.h"

#include <math.h>

#include "geometry/coincidence.h"
#include "commands/transfer/incidence.h"
#include "commands/transfer/scan_callbacks.h"
#include "host/host_version.h"
#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

// Fills list from the scan of one layer set; answers the corners stored, or
// -1 when the sort's scratch memory was not obtained.
int32_t scanIncidence(TransferContext* context, PolyIncidence* list, int32_t capacity, int32_t layers) {
  context->scanTarget = list;
  context->scanCount = 0;
  context->scanCapacity = capacity;
  context->edit->polyScan(context->edit->state, collectIncidence, context, layers);
  int32_t stored = context->scanCount;
  list[stored] = PolyIncidence{};
  return sortIncidence(list, stored) ? stored : -1;
}

}  // namespace

GatherStatus countBackgroundPoints(TransferContext* context, TransferCounts* counts, int build) {
  MeshEditOp* edit = context->edit;
  int32_t counter = 0;
  if (hasFastScans(build)) {
    edit->fastPointScan(edit->state, countPoint, &counter, OPLYR_BG, 0);
  } else {
    edit->pointScan(edit->state, countPoint, &counter, OPLYR_BG);
  }
  counts->bgTotal = counter;
  return counter == 0 ? gatherBackgroundEmpty : gatherOk;
}

void countSelectedPoints(TransferContext* context, TransferCounts* counts) {
  int32_t selected = context->edit->pointCount(context->edit->state, OPLYR_FG, EDCOUNT_SELECT);
  counts->fgCount = selected > 0 ? selected : 0;
}

void measurePolygons(TransferContext* context, TransferCounts* counts) {
  MeshEditOp* edit = context->edit;
  PolygonMeasure measure = {0, 0};
  edit->polyScan(edit->state, measurePolygon, &measure, OPLYR_BG);
  counts->bgSlots = measure.total;
  measure = PolygonMeasure{0, 0};
  edit->polyScan(edit->state, measurePolygon, &measure, OPLYR_FG);
  counts->fgSlots = measure.total;
  context->fgMaxPolySize = measure.largest;
}

GatherStatus gatherIncidence(TransferContext* context, TransferCounts* counts) {
  // The background's list is obtained once the foreground's is sorted, in the
  // block that sort's scratch leaves, rather than in memory touched afresh.
  context->fgIncidence = heapArray<PolyIncidence>(static_cast<size_t>(counts->fgSlots) + 1);
  if (context->fgIncidence == nullptr) return gatherOutOfMemory;
  context->fgIncidence[counts->fgSlots] = PolyIncidence{};
  counts->fgSlots = scanIncidence(context, context->fgIncidence, counts->fgSlots, OPLYR_FG);
  if (counts->fgSlots >= 0) {
    context->bgIncidence = heapArray<PolyIncidence>(static_cast<size_t>(counts->bgSlots) + 1);
    if (context->bgIncidence == nullptr) {
      counts->bgSlots = 0;
      return gatherOutOfMemory;
    }
    context->bgIncidence[counts->bgSlots] = PolyIncidence{};
    counts->bgSlots = scanIncidence(context, context->bgIncidence, counts->bgSlots, OPLYR_BG);
  }
  context->scanTarget = nullptr;
  if (counts->fgSlots < 0 || counts->bgSlots < 0) {
    counts->fgSlots = counts->bgSlots = 0;  // the lists are still ended by their zero entries
    return gatherOutOfMemory;
  }
  return gatherOk;
}

GatherStatus tabulateIncidenceLists(TransferContext* context) {
  if (!tabulateIncidence(context->fgIncidence, incidenceLength(context->fgIncidence), &context->fgTable))
    return gatherOutOfMemory;
  heapRelease(context->fgIncidence);
  context->fgIncidence = nullptr;
  if (!tabulateIncidence(context->bgIncidence, incidenceLength(context->bgIncidence), &context->bgTable))
    return gatherOutOfMemory;
  heapRelease(context->bgIncidence);
  context->bgIncidence = nullptr;
  return gatherOk;
}

GatherStatus gatherSelectedSamples(TransferContext* context, TransferCounts* counts, int build) {
  context->fgPoints = heapArray<PointSample>(static_cast<size_t>(counts->fgCount) + 1);
  if (context->fgPoints == nullptr) return gatherOutOfMemory;
  context->bgPoints = heapArray<PointSample>(static_cast<size_t>(counts->bgTotal) + 1);
  if (context->bgPoints == nullptr) return gatherOutOfMemory;
  context->fgPoints[counts->fgCount] = PointSample{};
  context->bgPoints[counts->bgTotal] = PointSample{};
  context->scanCount = 0;
  context->scanCapacity = counts->fgCount;
  MeshEditOp* edit = context->edit;
  if (hasFastScans(build)) {
    edit->fastPointScan(edit->state, collectSelectedSampleFast, context, OPLYR_FG, 1);
  } else {
    edit->pointScan(edit->state, collectSelectedSample, context, OPLYR_FG);
  }
  // Later steps read exactly fgCount entries, so each of them must be filled.
  if (context->scanCount < counts->fgCount) {
    counts->fgCount = context->scanCount;
    context->fgPoints[counts->fgCount] = PointSample{};
  }
  return gatherOk;
}

void computeSearchBox(TransferContext* context, const TransferCounts* counts) {
  const PointSample* points = context->fgPoints;
  double* boxMax = context->boxMax;
  double* boxMin = context->boxMin;
  boxMax[0] = boxMin[0] = points[0].x;
  boxMax[1] = boxMin[1] = points[0].y;
  boxMax[2] = boxMin[2] = points[0].z;
  // fmax and fmin pass over a coordinate that is not a number, so one such
  // point cannot spoil the box of the others.
  for (int32_t i = 1; i < counts->fgCount; ++i) {
    const double position[3] = {points[i].x, points[i].y, points[i].z};
    for (int axis = 0; axis < 3; ++axis) {
      boxMax[axis] = fmax(boxMax[axis], position[axis]);
      boxMin[axis] = fmin(boxMin[axis], position[axis]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    boxMax[axis] += geometry::matchTolerance;
    boxMin[axis] -= geometry::matchTolerance;
  }
}

GatherStatus gatherBoxSamples(TransferContext* context, TransferCounts* counts, int build) {
  context->scanCount = 0;
  context->scanCapacity = counts->bgTotal;
  MeshEditOp* edit = context->edit;
  if (hasFastScans(build)) {
    edit->fastPointScan(edit->state, collectBoxSampleFast, context, OPLYR_BG, 0);
  } else {
    edit->pointScan(edit->state, collectBoxSample, context, OPLYR_BG);
  }
  counts->bgCount = context->scanCount;
  return counts->bgCount == 0 ? gatherNoBoxPoints : gatherOk;
}

GatherStatus buildCandidateList(TransferContext* context, const TransferCounts* counts) {
  int64_t candidates = int64_t{counts->fgCount} + counts->bgCount;
  if (candidates > INT32_MAX) return gatherOutOfMemory;
  LWPntID* ids = allocPointerArrayOf<LWPntID>(static_cast<int>(candidates));
  context->pointIds = ids;
  if (ids == nullptr) return gatherOutOfMemory;
  for (int32_t i = 0; i < counts->fgCount; ++i) ids[i] = context->fgPoints[i].id;
  for (int32_t j = 0; j < counts->bgCount; ++j) ids[counts->fgCount + j] = context->bgPoints[j].id;
  return gatherOk;
}
