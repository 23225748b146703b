#include "commands/tools/point_index.h"

#include "module/cache_hint.h"
#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

// The identifier's bits mixed, so that identifiers the host hands out in steps spread over the slots.
size_t slotOf(const PointIndex& index, LWPntID point) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point));
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<size_t>(h) & index.slotMask;
}

}  // namespace

bool buildPointIndex(const MeshEditOp* edit, bool fastScans, PointIndex* index) {
  int32_t total = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  index->repeats = false;
  index->every = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  if (index->every.ids == nullptr) return false;
  gatherEveryPoint(edit, &index->every, fastScans);
  size_t slots = 16;
  while (slots < 2 * static_cast<size_t>(index->every.count)) slots *= 2;
  index->slotMask = slots - 1;
  index->slots = heapArray<IndexedPoint>(slots);
  if (index->slots == nullptr) return false;
  for (size_t s = 0; s < slots; ++s) index->slots[s] = {nullptr, -1};
  for (int32_t k = 0; k < index->every.count; ++k) {
    const LWPntID point = index->every.ids[k];
    size_t slot = slotOf(*index, point);
    // A point the scan delivered twice keeps its first place.
    while (index->slots[slot].index >= 0 && index->slots[slot].id != point) slot = (slot + 1) & index->slotMask;
    if (index->slots[slot].index < 0)
      index->slots[slot] = {point, k};
    else
      index->repeats = true;
  }
  return true;
}

void releasePointIndex(PointIndex* index) {
  heapRelease(index->slots);
  heapRelease(index->every.ids);
  *index = {};
}

int32_t indexOfPoint(const PointIndex& index, LWPntID point) {
  for (size_t slot = slotOf(index, point);; slot = (slot + 1) & index.slotMask) {
    const IndexedPoint& entry = index.slots[slot];
    if (entry.index < 0) return -1;
    if (entry.id == point) return entry.index;
  }
}

void indexesOfPoints(const PointIndex& index, const LWPntID* points, size_t count, int32_t* out) {
  constexpr size_t ahead = 16;
  for (size_t i = 0; i < count && i < ahead; ++i) prefetchForRead(&index.slots[slotOf(index, points[i])]);
  for (size_t i = 0; i < count; ++i) {
    if (i + ahead < count) prefetchForRead(&index.slots[slotOf(index, points[i + ahead])]);
    out[i] = indexOfPoint(index, points[i]);
  }
}
