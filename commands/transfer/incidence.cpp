#include "commands/transfer/incidence.h"

#include <string.h>

#include "module/heap.h"

namespace {

uint64_t pointKey(LWPntID point) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point)); }

constexpr int digitBits = 8;
constexpr int digitCount = 64 / digitBits;
constexpr int bucketCount = 1 << digitBits;

// Stable least-significant-digit radix sort of entries by key(entry): each
// pass distributes by one byte of the key, in order, into scratch and back;
// a byte that every key shares costs no pass.
template <typename Entry, typename Key>
bool radixSort(Entry* entries, size_t length, Key key) {
  if (length < 2) return true;
  Entry* scratch = heapArray<Entry>(length);
  if (scratch == nullptr) return false;
  size_t counts[digitCount][bucketCount];
  memset(counts, 0, sizeof counts);
  for (size_t k = 0; k < length; ++k) {
    uint64_t bits = key(entries[k]);
    for (int d = 0; d < digitCount; ++d) ++counts[d][(bits >> (d * digitBits)) & (bucketCount - 1)];
  }
  Entry* from = entries;
  Entry* to = scratch;
  for (int d = 0; d < digitCount; ++d) {
    size_t* count = counts[d];
    bool shared = false;
    for (int b = 0; b < bucketCount && !shared; ++b) shared = count[b] == length;
    if (shared) continue;
    size_t offset = 0;
    for (int b = 0; b < bucketCount; ++b) {
      size_t n = count[b];
      count[b] = offset;
      offset += n;
    }
    for (size_t k = 0; k < length; ++k) {
      const size_t bucket = (key(from[k]) >> (d * digitBits)) & (bucketCount - 1);
      to[count[bucket]++] = from[k];
    }
    Entry* swap = from;
    from = to;
    to = swap;
  }
  if (from != entries) memcpy(entries, from, length * sizeof *entries);
  heapRelease(scratch);
  return true;
}

struct PointQuery {
  uint64_t key;
  int32_t index;
};

}  // namespace

bool sortIncidence(PolyIncidence* list, int32_t length) {
  if (length < 2) return true;
  return radixSort(list, static_cast<size_t>(length), [](const PolyIncidence& entry) { return pointKey(entry.point); });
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
  bool sorted = radixSort(queries, static_cast<size_t>(asked), [](const PointQuery& query) { return query.key; });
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
