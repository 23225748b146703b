#include "commands/tools/point_index.h"

#include <stdlib.h>

#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

uint64_t idNumber(LWPntID point) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point)); }

int compareIndexed(const void* a, const void* b) {
  const uint64_t x = idNumber(static_cast<const IndexedPoint*>(a)->id);
  const uint64_t y = idNumber(static_cast<const IndexedPoint*>(b)->id);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

bool buildPointIndex(const MeshEditOp* edit, bool fastScans, PointIndex* index) {
  int32_t total = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  index->every = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  if (index->every.ids == nullptr) return false;
  gatherEveryPoint(edit, &index->every, fastScans);
  index->sorted = heapArray<IndexedPoint>(static_cast<size_t>(index->every.count));
  if (index->sorted == nullptr) return false;
  for (int32_t k = 0; k < index->every.count; ++k) index->sorted[k] = {index->every.ids[k], k};
  qsort(index->sorted, static_cast<size_t>(index->every.count), sizeof(IndexedPoint), compareIndexed);
  return true;
}

void releasePointIndex(PointIndex* index) {
  heapRelease(index->sorted);
  heapRelease(index->every.ids);
  *index = {};
}

int32_t indexOfPoint(const PointIndex& index, LWPntID point) {
  const uint64_t wanted = idNumber(point);
  size_t low = 0, high = static_cast<size_t>(index.every.count);
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const uint64_t at = idNumber(index.sorted[middle].id);
    if (at == wanted) return index.sorted[middle].index;
    if (at < wanted)
      low = middle + 1;
    else
      high = middle;
  }
  return -1;
}
