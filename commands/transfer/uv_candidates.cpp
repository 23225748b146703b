/*
 * Hashes one corner of each polygon in a run into a grid cell, then answers which of those
 * polygons another polygon could pair with. indexRun splits the entries between an array sorted by
 * cell key and a list that every query looks through. findCandidates searches the cells around
 * each given corner and returns entry indices in list order; the exact pairing test is left to the
 * caller. A query needs an indexRun that succeeded, and the arrays are reused between runs.
 */
#include "commands/transfer/uv_candidates.h"

#include <math.h>
#include <string.h>

#include "geometry/coincidence.h"
#include "commands/transfer/radix_sort.h"
#include "module/heap.h"

namespace {

// Cells four tolerances wide, a power of two so that scaling is exact: two
// coordinates within the tolerance fall in one cell or in neighbouring ones.
constexpr double cellsPerUnit = 2097152.0;
// findCandidates steps one cell each way; a tolerance wider than a cell could put a match two
// cells off, where it would be missed.
static_assert(geometry::matchTolerance * cellsPerUnit == 0.25, "a cell is four tolerances wide");

// + 0.0 puts -0 in the cell of 0.
double cellOf(double coordinate) { return floor(coordinate * cellsPerUnit) + 0.0; }

uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Cells that share a key only cost a test more.
uint64_t cellKey(double cx, double cy, double cz) {
  // The bits are hashed, not the value, so equal cells must have equal bits; -1 + 1 in
  // findCandidates gives +0, as cellOf does.
  uint64_t h = bitsOf(cx) * 0x9e3779b97f4a7c15u;
  h = (h ^ (h >> 31) ^ bitsOf(cy)) * 0xc2b2ae3d27d4eb4fu;
  h = (h ^ (h >> 29) ^ bitsOf(cz)) * 0x165667b19e3779f9u;
  return h ^ (h >> 32);
}

bool finite3(const double* p) { return isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2]); }

void releaseArrays(RunCandidates* index) {
  heapRelease(index->cells);
  heapRelease(index->anywhere);
  heapRelease(index->found);
  heapRelease(index->stamps);
  *index = RunCandidates{};
}

bool makeRoom(RunCandidates* index, int32_t length) {
  if (length <= index->capacity) return true;
  // Old contents need not survive, since indexRun refills the arrays.
  releaseArrays(index);
  const size_t n = static_cast<size_t>(length);
  index->cells = heapArray<CandidateCell>(n);
  index->anywhere = heapArray<CandidateCell>(n);
  index->found = heapArray<int32_t>(n);
  index->stamps = heapArray<int32_t>(n);
  if (index->cells == nullptr || index->anywhere == nullptr || index->found == nullptr || index->stamps == nullptr) {
    releaseArrays(index);
    return false;
  }
  index->capacity = length;
  return true;
}

// Lower bound: keys 3, 5, 5, 9 searched for 5 give 1, and for 10 give 4, the count.
size_t firstWithKey(const CandidateCell* cells, size_t count, uint64_t key) {
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (cells[middle].key < key) low = middle + 1;
    else high = middle;
  }
  return low;
}

void take(RunCandidates* index, const CandidateCell& cell, int32_t count, int32_t* found) {
  // Several corners or neighbouring cells can reach one entry; the stamp admits it once per query,
  // so found never outgrows the run.
  int32_t& stamp = index->stamps[cell.entry - index->run.start];
  if (cell.corners != count || stamp == index->queries) return;
  stamp = index->queries;
  index->found[(*found)++] = cell.entry;
}

}  // namespace

bool indexRun(const MeshEditOp* edit, const LWPolID* polygons, IncidenceRun run, LWPntID point, RunCandidates* index) {
  // Emptied first and set again only at the end, so a failure leaves no half-built run that looks
  // held.
  index->run = IncidenceRun{0, 0};
  const int32_t length = run.end - run.start;
  if (!makeRoom(index, length)) return false;
  index->cellCount = 0;
  index->anywhereCount = 0;
  for (int32_t e = run.start; e < run.end; ++e) {
    // An unreadable polygon pairs with nothing.
    const EDPolygonInfo* polygon = edit->polyInfo(edit->state, polygons[e]);
    if (polygon == nullptr) continue;
    const int32_t corners = polygon->numPnts;
    // Any corner of a pairing polygon must lie near one of P's, so one is enough as key; the run's
    // own point is shared and would separate nothing.
    LWPntID key = nullptr;
    for (int32_t k = 0; k < corners && key == nullptr; ++k)
      if (polygon->points[k] != point) key = polygon->points[k];
    const EDPointInfo* at = key != nullptr ? edit->pointInfo(edit->state, key) : nullptr;
    // Without a usable place the entry cannot be ruled out by cell, so it stays a candidate for
    // every query.
    if (at == nullptr || !finite3(at->position)) {
      index->anywhere[index->anywhereCount++] = CandidateCell{0, e, corners};
      continue;
    }
    const uint64_t cell = cellKey(cellOf(at->position[0]), cellOf(at->position[1]), cellOf(at->position[2]));
    index->cells[index->cellCount++] = CandidateCell{cell, e, corners};
  }
  if (!stableRadixSort(index->cells, static_cast<size_t>(index->cellCount), [](const CandidateCell& c) { return c.key; }))
    return false;
  // Queries count from 1, so 0 means not yet found.
  for (int32_t k = 0; k < length; ++k) index->stamps[k] = 0;
  index->queries = 0;
  index->run = run;
  return true;
}

int32_t findCandidates(RunCandidates* index, const PointSample* corners, int32_t count) {
  ++index->queries;
  int32_t found = 0;
  const size_t cellCount = static_cast<size_t>(index->cellCount);
  for (int32_t j = 0; j < count; ++j) {
    const double position[3] = {corners[j].x, corners[j].y, corners[j].z};
    // No corner lies within the tolerance of a coordinate that is not finite.
    if (!finite3(position)) continue;
    const double cx = cellOf(position[0]), cy = cellOf(position[1]), cz = cellOf(position[2]);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const uint64_t key = cellKey(cx + dx, cy + dy, cz + dz);
          for (size_t at = firstWithKey(index->cells, cellCount, key); at < cellCount && index->cells[at].key == key; ++at)
            take(index, index->cells[at], count, &found);
        }
  }
  for (int32_t k = 0; k < index->anywhereCount; ++k) take(index, index->anywhere[k], count, &found);
  const auto entry = [](const int32_t& e) { return static_cast<uint64_t>(static_cast<uint32_t>(e)); };
  // The caller takes the first entry that pairs, so list order keeps its answer equal to a full
  // scan's.
  if (found <= longestScannedRun) {
    radix_detail::insertionSort(index->found, static_cast<size_t>(found), entry);
  } else if (!stableRadixSort(index->found, static_cast<size_t>(found), entry)) {
    return -1;
  }
  return found;
}

void releaseRunCandidates(RunCandidates* index) { releaseArrays(index); }
