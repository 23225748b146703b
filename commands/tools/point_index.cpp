/*
 * Maps point identifiers to their scan positions through a hash table, and does the same for
 * streams of polygon corners. Building gathers the points first, then enters each position under
 * its identifier's hash. For corners, placeCorners switches between guessing from the previous
 * polygon and queueing identifiers for a batch look-up, depending on how often guesses fail.
 * Queued corners have no place until placeWaiting runs, so finishCornerPlaces must come before the
 * places are read.
 */
#include "commands/tools/point_index.h"

#include "module/cache_hint.h"
#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

// The identifier's bits mixed, so that identifiers the host hands out in
// steps spread over the slots: the low bits choose the slot, the high ones
// are its check, which the identifier itself then confirms.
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

// Probes from the hash's slot until the identifier or a free slot turns up; the table is at most
// half full, so a free one exists.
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
  // The first 48 slots are announced here, later ones from inside the loop: of 100 points, the
  // loop announces the last at k = 51. These are hints and change no result.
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
    // The probe stopped at a free slot or at the same identifier. If positions 3 and 7 hold one
    // point, the table keeps 3, while every.ids still holds both.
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
// Capacity of the waiting array in corners; placeCorners looks up a larger polygon directly.
constexpr size_t waitingRoom = 4096;

// Waiting corners are the last ones counted, so their places begin at count - waitingCount: 5000
// counted with 1000 waiting start at 4000. It must therefore run before count takes in corners
// that are not queued.
void placeWaiting(const PointIndex& index, CornerPlaces* corners) {
  int32_t* first = corners->places + corners->count - corners->waitingCount;
  indexesOfPoints(index, corners->waiting, corners->waitingCount, first);
  corners->waitingCount = 0;
}

}  // namespace

bool startCornerPlaces(int32_t* places, CornerPlaces* corners) {
  *corners = {};
  corners->places = places;
  // Matches no polygon size, so the first polygon goes through the index rather than guessing from
  // places not yet written.
  corners->previousSize = -1;
  corners->guessing = true;
  corners->indexStretch = firstIndexStretch;
  corners->waiting = heapArray<LWPntID>(waitingRoom);
  return corners->waiting != nullptr;
}

void placeCorners(const PointIndex& index, CornerPlaces* corners, const LWPntID* points, int32_t size) {
  const size_t first = corners->count, n = static_cast<size_t>(size);
  int32_t* places = corners->places;
  // A point delivered twice has its first place, where a guess might find the second.
  if (corners->guessing && !index.repeats) {
    if (size == corners->previousSize) {
      for (size_t c = 0; c < n; ++c) {
        // After a quad at 10, 11, 31, 30 the guesses are 11, 12, 32, 31. An unknown corner's -1
        // gives 0, which the test below rejects.
        const int32_t guess = places[corners->previousFirst + c] + 1;
        if (guess > 0 && guess < index.every.count && index.every.ids[guess] == points[c]) {
          places[first + c] = guess;
        } else {
          places[first + c] = find(index, points[c], hashOf(points[c]));
          ++corners->failures;
        }
      }
    } else {
      indexesOfPoints(index, points, n, places + first);
    }
    corners->count += n;
    if (corners->count - corners->stretchStart >= guessStretch) {
      // In a stretch of 256 corners, 32 failures keep the guessing going and 33 end it. Polygons
      // of a changed size add corners but no failures.
      if (corners->failures * 8 > corners->count - corners->stretchStart)
        corners->guessing = false;
      else
        corners->indexStretch = firstIndexStretch;
      corners->stretchStart = corners->count;
      corners->failures = 0;
    }
  } else {
    // A polygon larger than the room always passes this test too, so the queue is empty before its
    // places are written directly.
    if (corners->waitingCount + n > waitingRoom) placeWaiting(index, corners);
    if (n > waitingRoom) {
      indexesOfPoints(index, points, n, places + first);
    } else {
      // Copied, so the caller's corner list need not last until the look-up.
      for (size_t c = 0; c < n; ++c) corners->waiting[corners->waitingCount + c] = points[c];
      corners->waitingCount += n;
    }
    corners->count += n;
    if (corners->count - corners->stretchStart >= corners->indexStretch) {
      // The next polygon may guess from the places of this one, so they must be filled before
      // guessing resumes.
      placeWaiting(index, corners);
      corners->guessing = true;
      corners->stretchStart = corners->count;
      // Doubles from 4096 up to 2^20 corners while retries keep failing; a guessing stretch that
      // succeeds sets it back.
      if (corners->indexStretch < longestIndexStretch) corners->indexStretch *= 2;
    }
  }
  // Recorded in both modes, so that guessing can resume with the very next polygon.
  corners->previousFirst = first;
  corners->previousSize = size;
}

void finishCornerPlaces(const PointIndex& index, CornerPlaces* corners) { placeWaiting(index, corners); }

// Frees the queue alone; places stays with the caller, and corners still waiting are dropped
// unplaced.
void releaseCornerPlaces(CornerPlaces* corners) {
  heapRelease(corners->waiting);
  *corners = {};
}
