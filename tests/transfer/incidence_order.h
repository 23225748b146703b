// The order of the incidence lists, and one point's run found by a binary
// search in a sorted list: what the tests, the probe and the benchmarks hold
// sortIncidence and findRuns to.
#pragma once

#include <stdint.h>

#include "commands/transfer/incidence.h"

inline uint64_t incidenceKey(LWPntID point) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point)); }

// The point identifiers' bits as unsigned 64-bit numbers; the polygon plays no part.
inline int compareIncidence(const void* a, const void* b) {
  uint64_t left = incidenceKey(static_cast<const PolyIncidence*>(a)->point);
  uint64_t right = incidenceKey(static_cast<const PolyIncidence*>(b)->point);
  if (left < right) return -1;
  return left > right ? 1 : 0;
}

// The entries of point in a sorted list of length entries: the first entry
// of that point and the entries after it with the same point.
inline IncidenceRun findRun(const PolyIncidence* list, int32_t length, LWPntID point) {
  // The zero end entry is never the start of a run.
  if (point == nullptr) return IncidenceRun{0, 0};
  uint64_t key = incidenceKey(point);
  int32_t low = 0, high = length;
  while (low < high) {
    int32_t middle = low + (high - low) / 2;
    if (incidenceKey(list[middle].point) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == length || list[low].point != point) return IncidenceRun{0, 0};
  int32_t end = low + 1;
  while (end < length && list[end].point == point) ++end;
  return IncidenceRun{low, end};
}
