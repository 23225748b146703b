#include "commands/transfer/incidence.h"

#include "commands/transfer/radix_sort.h"
#include "module/heap.h"

namespace {

uint64_t pointKey(LWPntID point) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point)); }

struct PointQuery {
  uint64_t key;
  int32_t index;
};

}  // namespace

bool sortIncidence(PolyIncidence* list, int32_t length) {
  if (length < 2) return true;
  return stableRadixSort(list, static_cast<size_t>(length), [](const PolyIncidence& entry) { return pointKey(entry.point); });
}

int32_t incidenceLength(const PolyIncidence* list) {
  int32_t length = 0;
  while (list[length].point != nullptr) ++length;
  return length;
}

bool findRuns(const PolyIncidence* list, int32_t length, const LWPntID* points, int32_t count, IncidenceRun* runs) {
  for (int32_t k = 0; k < count; ++k) runs[k] = IncidenceRun{0, 0};
  if (count <= 0 || length <= 0) return true;
  PointQuery* queries = heapArray<PointQuery>(static_cast<size_t>(count));
  if (queries == nullptr) return false;
  int32_t asked = 0;
  for (int32_t k = 0; k < count; ++k)
    if (points[k] != nullptr) queries[asked++] = PointQuery{pointKey(points[k]), k};
  bool sorted = stableRadixSort(queries, static_cast<size_t>(asked), [](const PointQuery& query) { return query.key; });
  if (sorted) {
    int32_t at = 0;
    for (int32_t q = 0; q < asked; ++q) {
      const uint64_t key = queries[q].key;
      while (at < length && pointKey(list[at].point) < key) ++at;
      if (at == length) break;
      if (pointKey(list[at].point) != key) continue;
      int32_t end = at + 1;
      while (end < length && pointKey(list[end].point) == key) ++end;
      runs[queries[q].index] = IncidenceRun{at, end};
    }
  }
  heapRelease(queries);
  return sorted;
}
