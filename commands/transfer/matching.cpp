#include "commands/transfer/matching.h"

#include <math.h>
#include <string.h>

#include "commands/transfer/coincidence.h"
#include "commands/transfer/radix_sort.h"
#include "module/heap.h"

namespace {

// Cells are 2^-18 wide, 32 tolerances, so the window of a point usually lies
// in one cell per axis. Multiplying by a power of two is exact.
constexpr double cellsPerUnit = 262144.0;
// Beyond 2^40 one unit in the last place exceeds the tolerance many times
// over; there a cell is one double, numbered by its bits.
constexpr double gridLimit = 1099511627776.0;
// A window spans at most two cells per axis but where a unit in the last
// place nears the cell's width; a wider one is compared with every point of
// the other side.
constexpr int64_t widestWindow = 2;

// Non-decreasing in value, so a value between two others has a cell between
// theirs. Not defined for a value that is not a number.
int64_t cellOf(double value) {
  if (fabs(value) < gridLimit) return static_cast<int64_t>(floor(value * cellsPerUnit));
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  // The magnitude's bits grow with it, and from 2^40 on they exceed every inner cell.
  int64_t magnitude = static_cast<int64_t>(bits & 0x7fffffffffffffffu);
  return value < 0 ? -magnitude : magnitude;
}

uint64_t cellHash(int64_t x, int64_t y, int64_t z) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9e3779b97f4a7c15u;
  h ^= static_cast<uint64_t>(y) * 0xc2b2ae3d27d4eb4fu + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(z) * 0x165667b19e3779f9u + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9u;
  return h ^ (h >> 29);
}

bool hasNaN(const PointSample& point) { return isnan(point.x) || isnan(point.y) || isnan(point.z); }

// Every value within tolerance of the coordinate lies strictly inside
// (value - 2 tolerances, value + 2 tolerances), and rounding keeps order, so
// the cells of the rounded ends bound every partner's cell. The relation is
// symmetric: a selected point's own cell lies in the window of each of its
// partners.
struct Window {
  int64_t low[3], high[3];
};

Window windowOf(const PointSample& point) {
  const double at[3] = {point.x, point.y, point.z};
  Window window;
  for (int axis = 0; axis < 3; ++axis) {
    window.low[axis] = cellOf(at[axis] - 2 * matchTolerance);
    window.high[axis] = cellOf(at[axis] + 2 * matchTolerance);
  }
  return window;
}

bool wide(const Window& window) {
  for (int axis = 0; axis < 3; ++axis)
    if (window.high[axis] - window.low[axis] >= widestWindow) return true;
  return false;
}

// The background points by cell, hashed into buckets: each point is entered
// in every cell of its window, so a selected point finds all its partners in
// the bucket of its own cell, and the selected points visited in the order of
// their buckets read the grid in one sweep. Bucket b holds
// entries[starts[b] .. starts[b + 1]), in ascending background index, the
// positions beside them. Points whose window is wide are listed apart, for
// every selected point to look at.
struct GridEntry {
  double x, y, z;
  uint32_t bucket;
  int32_t index;
};

struct PointGrid {
  uint32_t* starts;  // bucketMask + 2 entries
  GridEntry* entries;
  int32_t* wideIndexes;  // ascending
  int32_t wideCount;
  uint64_t bucketMask;
};

uint32_t bucketOf(const PointGrid& grid, int64_t x, int64_t y, int64_t z) {
  return static_cast<uint32_t>(cellHash(x, y, z) & grid.bucketMask);
}

// Counts per bucket, in starts[bucket + 1], become each bucket's first
// place: entries then placed at starts[bucket]++ land in bucket order, each
// bucket in the order they came, with no second array to sort through.
void countsToStarts(uint32_t* starts, uint64_t buckets) {
  for (uint64_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
}
// After the placing each start has moved to the next bucket's: back one.
void placedToStarts(uint32_t* starts, uint64_t buckets) {
  for (uint64_t b = buckets; b > 0; --b) starts[b] = starts[b - 1];
  starts[0] = 0;
}

struct Answer {
  uint32_t point;  // the selected point's index
  int32_t partner;
  uint32_t sole;  // 1 when no other background point coincides with the point
};

GridEntry entryOf(const PointSample& point, uint32_t bucket, int32_t index) {
  return GridEntry{point.x, point.y, point.z, bucket, index};
}

// Calls visit(bucket) for each cell of a narrow window; answers the cell count.
template <typename Visit>
int32_t forEachCell(const PointGrid& grid, const Window& window, Visit visit) {
  int32_t cells = 0;
  for (int64_t x = window.low[0]; x <= window.high[0]; ++x)
    for (int64_t y = window.low[1]; y <= window.high[1]; ++y)
      for (int64_t z = window.low[2]; z <= window.high[2]; ++z, ++cells) visit(bucketOf(grid, x, y, z));
  return cells;
}

// The grid's entries counted per bucket, then placed in bucket order; the buckets' starts.
bool fillGrid(PointGrid* grid, const PointSample* points, int32_t count, uint64_t buckets) {
  grid->starts = heapZeroedArray<uint32_t>(buckets + 1);
  if (grid->starts == nullptr) return false;
  size_t entryCount = 0;
  int32_t wideCount = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (hasNaN(points[j])) continue;
    const Window window = windowOf(points[j]);
    if (wide(window)) ++wideCount;
    else entryCount += static_cast<size_t>(forEachCell(*grid, window, [&](uint32_t bucket) { ++grid->starts[bucket + 1]; }));
  }
  grid->entries = heapArray<GridEntry>(entryCount + 1);
  grid->wideIndexes = heapArray<int32_t>(static_cast<size_t>(wideCount) + 1);
  if (grid->entries == nullptr || grid->wideIndexes == nullptr) return false;
  countsToStarts(grid->starts, buckets);
  // Placed in ascending index: each bucket stays ascending.
  for (int32_t j = 0; j < count; ++j) {
    if (hasNaN(points[j])) continue;
    const Window window = windowOf(points[j]);
    if (wide(window)) grid->wideIndexes[grid->wideCount++] = j;
    else forEachCell(*grid, window, [&](uint32_t bucket) { grid->entries[grid->starts[bucket]++] = entryOf(points[j], bucket, j); });
  }
  placedToStarts(grid->starts, buckets);
  return true;
}

void releaseGrid(PointGrid* grid) {
  heapRelease(grid->wideIndexes);
  heapRelease(grid->entries);
  heapRelease(grid->starts);
}

int32_t firstInAll(const PointSample& point, const PointSample* background, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    if (coincide(point, background[j])) return j;
  }
  return count;
}

// The first partner of a point with a narrow window: in its own cell's
// bucket, or among the wide background points. *sole, when asked for, tells
// whether no other background point coincides with it.
int32_t firstPartner(const PointGrid& grid, const GridEntry& point, const PointSample* background, int32_t count,
                     bool* sole) {
  int32_t best = count;
  uint32_t k = grid.starts[point.bucket];
  const uint32_t end = grid.starts[point.bucket + 1];
  for (; k < end; ++k) {
    if (coincide(point, grid.entries[k])) {
      best = grid.entries[k].index;
      break;
    }
  }
  if (sole == nullptr) {
    for (int32_t w = 0; w < grid.wideCount && grid.wideIndexes[w] < best; ++w)
      if (coincide(point, background[grid.wideIndexes[w]])) return grid.wideIndexes[w];
    return best;
  }
  // A point entered in two cells of one bucket is one point.
  int32_t coinciding = best < count ? 1 : 0;
  for (++k; k < end && coinciding < 2; ++k)
    coinciding += grid.entries[k].index != best && coincide(point, grid.entries[k]);
  int32_t first = best;
  for (int32_t w = 0; w < grid.wideCount; ++w) {
    if (!coincide(point, background[grid.wideIndexes[w]])) continue;
    ++coinciding;
    if (grid.wideIndexes[w] < first) first = grid.wideIndexes[w];
  }
  *sole = coinciding == 1;
  return first;
}

}  // namespace

bool matchPoints(TransferContext* context, int32_t fgCount, int32_t bgCount, int32_t* partners, uint8_t* sole) {
  LWPntID* matches = context->pointIds;
  int64_t entries = int64_t{fgCount} + bgCount;
  for (int64_t k = 0; k < entries; ++k) matches[k] = nullptr;
  if (partners != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) partners[i] = -1;
  if (sole != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) sole[i] = 0;
  if (fgCount <= 0 || bgCount <= 0) return true;

  uint64_t buckets = 1;
  while (buckets < static_cast<uint64_t>(bgCount)) buckets <<= 1;
  const PointSample* background = context->bgPoints;
  const PointSample* selected = context->fgPoints;
  PointGrid grid = {nullptr, nullptr, nullptr, 0, buckets - 1};
  GridEntry* queries = heapArray<GridEntry>(static_cast<size_t>(fgCount));
  uint32_t* queryStarts = heapZeroedArray<uint32_t>(buckets + 1);
  bool ready = queries != nullptr && queryStarts != nullptr && fillGrid(&grid, background, bgCount, buckets);
  // The selected points in the order of their buckets, counted and then
  // placed; a wide one is compared with every background point.
  auto bucketOfPoint = [&](const PointSample& point) {
    return bucketOf(grid, cellOf(point.x), cellOf(point.y), cellOf(point.z));
  };
  size_t asked = 0;
  for (int32_t i = 0; ready && i < fgCount; ++i) {
    const PointSample& point = selected[i];
    if (hasNaN(point)) continue;
    const Window window = windowOf(point);
    if (!wide(window)) {
      ++queryStarts[bucketOfPoint(point) + 1];
      ++asked;
      continue;
    }
    const int32_t partner = firstInAll(point, background, bgCount);
    if (partner < bgCount) {
      matches[i] = background[partner].id;
      if (partners != nullptr) partners[i] = partner;
    }
  }
  if (ready) countsToStarts(queryStarts, buckets);
  for (int32_t i = 0; ready && i < fgCount; ++i) {
    const PointSample& point = selected[i];
    if (hasNaN(point) || wide(windowOf(point))) continue;
    const uint32_t bucket = bucketOfPoint(point);
    queries[queryStarts[bucket]++] = entryOf(point, bucket, i);
  }
  heapRelease(queryStarts);
  // The answers put back in the selected points' order by a sort, which
  // writes in sequence where storing each at its point would not.
  Answer* answers = ready ? heapArray<Answer>(asked + 1) : nullptr;
  ready = ready && answers != nullptr;
  size_t paired = 0;
  for (size_t q = 0; ready && q < asked; ++q) {
    bool only = false;
    const int32_t partner = firstPartner(grid, queries[q], background, bgCount, sole != nullptr ? &only : nullptr);
    if (partner < bgCount) answers[paired++] = Answer{static_cast<uint32_t>(queries[q].index), partner, only ? 1u : 0u};
  }
  ready = ready && stableRadixSort(answers, paired, [](const Answer& answer) { return uint64_t{answer.point}; });
  for (size_t q = 0; ready && q < paired; ++q) {
    matches[answers[q].point] = background[answers[q].partner].id;
    if (partners != nullptr) partners[answers[q].point] = answers[q].partner;
    if (sole != nullptr) sole[answers[q].point] = static_cast<uint8_t>(answers[q].sole);
  }
  heapRelease(answers);
  if (!ready) {
    for (int64_t k = 0; k < entries; ++k) matches[k] = nullptr;
    if (partners != nullptr)
      for (int32_t i = 0; i < fgCount; ++i) partners[i] = -1;
    if (sole != nullptr)
      for (int32_t i = 0; i < fgCount; ++i) sole[i] = 0;
  }
  heapRelease(queries);
  releaseGrid(&grid);
  return ready;
}
