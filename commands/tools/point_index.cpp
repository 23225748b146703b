#include "commands/tools/point_index.h"

#include "module/cache_hint.h"
#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

// The identifier's bits mixed, so that identifiers the host hands out in
// steps spread over the slots: the low bits choose the slot, the high ones
// are the slot's check. The mix is one to one, so equal hashes are equal
// identifiers; the check still leads to the identifier itself, as the slot
// and the check together hold only part of the hash.
uint64_t hashOf(LWPntID point) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point));
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

uint32_t checkOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// Far enough ahead that a slot's line has come when its turn does.
constexpr size_t lookAhead = 48;

int32_t find(const PointIndex& index, LWPntID point, uint64_t hash) {
  const uint32_t check = checkOf(hash);
  for (size_t slot = static_cast<size_t>(hash) & index.slotMask;; slot = (slot + 1) & index.slotMask) {
    const IndexedPoint& entry = index.slots[slot];
    if (entry.index < 0) return -1;
    if (entry.check == check && index.every.ids[entry.index] == point) return entry.index;
  }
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
  for (size_t s = 0; s < slots; ++s) index->slots[s] = {0, -1};
  const LWPntID* ids = index->every.ids;
  const int32_t count = index->every.count;
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(lookAhead); ++k)
    prefetchForWrite(&index->slots[hashOf(ids[k]) & index->slotMask]);
  for (int32_t k = 0; k < count; ++k) {
    if (k + static_cast<int32_t>(lookAhead) < count)
      prefetchForWrite(&index->slots[hashOf(ids[k + static_cast<int32_t>(lookAhead)]) & index->slotMask]);
    const uint64_t hash = hashOf(ids[k]);
    const uint32_t check = checkOf(hash);
    size_t slot = static_cast<size_t>(hash) & index->slotMask;
    // A point the scan delivered twice keeps its first place.
    while (index->slots[slot].index >= 0 &&
           (index->slots[slot].check != check || ids[index->slots[slot].index] != ids[k]))
      slot = (slot + 1) & index->slotMask;
    if (index->slots[slot].index < 0)
      index->slots[slot] = {check, k};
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

int32_t indexOfPoint(const PointIndex& index, LWPntID point) { return find(index, point, hashOf(point)); }

void indexesOfPoints(const PointIndex& index, const LWPntID* points, size_t count, int32_t* out) {
  for (size_t i = 0; i < count && i < lookAhead; ++i) prefetchForRead(&index.slots[hashOf(points[i]) & index.slotMask]);
  for (size_t i = 0; i < count; ++i) {
    if (i + lookAhead < count) prefetchForRead(&index.slots[hashOf(points[i + lookAhead]) & index.slotMask]);
    out[i] = find(index, points[i], hashOf(points[i]));
  }
}

namespace {

// Guesses are tried on a stretch of corners; where more than one in eight of
// them failed, the index alone serves a longer stretch, longer each time.
constexpr size_t guessStretch = 256, firstIndexStretch = 4096, longestIndexStretch = size_t(1) << 20;

}  // namespace

void indexesOfCorners(const PointIndex& index, const LWPntID* corners, const int32_t* sizes, size_t polygons,
                      int32_t* out) {
  size_t cornerCount = 0;
  for (size_t q = 0; q < polygons; ++q) cornerCount += static_cast<size_t>(sizes[q]);
  // A point delivered twice has its first place, where a guess might find the second.
  if (index.repeats) {
    indexesOfPoints(index, corners, cornerCount, out);
    return;
  }
  const LWPntID* ids = index.every.ids;
  const int32_t count = index.every.count;
  size_t first = 0, previousFirst = 0, q = 0;
  int32_t previousSize = -1;
  size_t indexStretch = firstIndexStretch;
  while (q < polygons) {
    const size_t stretchStart = first;
    size_t failures = 0;
    while (q < polygons && first - stretchStart < guessStretch) {
      const int32_t size = sizes[q++];
      if (size == previousSize) {
        for (size_t c = 0; c < static_cast<size_t>(size); ++c) {
          const int32_t guess = out[previousFirst + c] + 1;
          const LWPntID point = corners[first + c];
          if (guess > 0 && guess < count && ids[guess] == point) {
            out[first + c] = guess;
          } else {
            out[first + c] = find(index, point, hashOf(point));
            ++failures;
          }
        }
      } else {
        indexesOfPoints(index, corners + first, static_cast<size_t>(size), out + first);
      }
      previousFirst = first;
      previousSize = size;
      first += static_cast<size_t>(size);
    }
    if (failures * 8 <= first - stretchStart) {
      indexStretch = firstIndexStretch;
      continue;
    }
    const size_t indexStart = first;
    while (q < polygons && first - indexStart < indexStretch) {
      previousFirst = first;
      previousSize = sizes[q];
      first += static_cast<size_t>(sizes[q++]);
    }
    indexesOfPoints(index, corners + indexStart, first - indexStart, out + indexStart);
    indexStretch = indexStretch < longestIndexStretch ? 2 * indexStretch : indexStretch;
  }
}
