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

bool tabulateIncidence(const PolyIncidence* list, int32_t length, IncidenceTable* table) {
  *table = IncidenceTable{};
  const size_t entries = length > 0 ? static_cast<size_t>(length) : 0;
  int32_t points = 0;
  for (size_t e = 0; e < entries; ++e) points += e == 0 || list[e].point != list[e - 1].point;
  table->points = heapArray<LWPntID>(static_cast<size_t>(points) + 1);
  table->starts = heapArray<int32_t>(static_cast<size_t>(points) + 1);
  table->polygons = heapArray<LWPolID>(entries + 1);
  if (table->points == nullptr || table->starts == nullptr || table->polygons == nullptr) {
    releaseIncidenceTable(table);
    return false;
  }
  int32_t k = 0;
  for (size_t e = 0; e < entries; ++e) {
    if (e == 0 || list[e].point != list[e - 1].point) {
      table->points[k] = list[e].point;
      table->starts[k++] = static_cast<int32_t>(e);
    }
    table->polygons[e] = list[e].polygon;
  }
  table->points[points] = nullptr;
  table->starts[points] = length > 0 ? length : 0;
  table->polygons[entries] = nullptr;
  table->pointCount = points;
  table->length = length > 0 ? length : 0;
  return true;
}

void releaseIncidenceTable(IncidenceTable* table) {
  heapRelease(table->polygons);
  heapRelease(table->starts);
  heapRelease(table->points);
  *table = IncidenceTable{};
}

bool findRuns(const IncidenceTable* table, const LWPntID* points, int32_t count, IncidenceRun* runs) {
  for (int32_t k = 0; k < count; ++k) runs[k] = IncidenceRun{0, 0};
  if (count <= 0 || table->pointCount <= 0) return true;
  PointQuery* queries = heapArray<PointQuery>(static_cast<size_t>(count));
  if (queries == nullptr) return false;
  int32_t asked = 0;
  for (int32_t k = 0; k < count; ++k)
    if (points[k] != nullptr) queries[asked++] = PointQuery{pointKey(points[k]), k};
  bool sorted = stableRadixSort(queries, static_cast<size_t>(asked), [](const PointQuery& query) { return query.key; });
  if (sorted) {
    const int32_t known = table->pointCount;
    int32_t at = 0;
    for (int32_t q = 0; q < asked; ++q) {
      const uint64_t key = queries[q].key;
      while (at < known && pointKey(table->points[at]) < key) ++at;
      if (at == known) break;
      if (pointKey(table->points[at]) == key) runs[queries[q].index] = IncidenceRun{table->starts[at], table->starts[at + 1]};
    }
  }
  heapRelease(queries);
  return sorted;
}
