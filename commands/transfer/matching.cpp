#include "commands/transfer/matching.h"

#include <math.h>
#include <string.h>

#include "commands/transfer/coincidence.h"
#include "module/heap.h"

namespace {

// Cells are 2^-18 wide, 32 tolerances, so the window of a point usually lies
// in one cell per axis. Multiplying by a power of two is exact.
constexpr double cellsPerUnit = 262144.0;
// Beyond 2^40 one unit in the last place exceeds the tolerance many times
// over; there a cell is one double, numbered by its bits.
constexpr double gridLimit = 1099511627776.0;
// A window spans at most two cells per axis; a wider one would be a fault
// here, and that point is then compared with every background point.
constexpr int64_t widestWindow = 2;
constexpr int32_t endOfChain = -1;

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

struct PointGrid {
  int32_t* heads;  // bucketMask + 1 chains of background indexes, each ascending
  int32_t* next;   // per background point, the next index of its chain
  uint64_t bucketMask;
};

void fillGrid(PointGrid* grid, const PointSample* points, int32_t count) {
  for (uint64_t b = 0; b <= grid->bucketMask; ++b) grid->heads[b] = endOfChain;
  // Inserting from the back keeps every chain in ascending order.
  for (int32_t j = count - 1; j >= 0; --j) {
    grid->next[j] = endOfChain;
    if (hasNaN(points[j])) continue;
    uint64_t bucket = cellHash(cellOf(points[j].x), cellOf(points[j].y), cellOf(points[j].z)) & grid->bucketMask;
    grid->next[j] = grid->heads[bucket];
    grid->heads[bucket] = j;
  }
}

// The first background point within tolerance in one bucket, if it comes before best.
int32_t firstInBucket(const PointGrid& grid, uint64_t bucket, const PointSample& point,
                      const PointSample* background, int32_t best) {
  for (int32_t j = grid.heads[bucket]; j != endOfChain && j < best; j = grid.next[j]) {
    if (coincide(point, background[j])) return j;
  }
  return best;
}

int32_t firstInAll(const PointSample& point, const PointSample* background, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    if (coincide(point, background[j])) return j;
  }
  return count;
}

// Every value within tolerance of the coordinate lies strictly inside
// (value - 2 tolerances, value + 2 tolerances), and rounding keeps order, so
// the cells of the rounded ends bound every partner's cell.
void windowOf(double value, int64_t* low, int64_t* high) {
  *low = cellOf(value - 2 * matchTolerance);
  *high = cellOf(value + 2 * matchTolerance);
}

int32_t firstPartner(const PointGrid& grid, const PointSample& point, const PointSample* background,
                     int32_t count) {
  int64_t low[3], high[3];
  windowOf(point.x, &low[0], &high[0]);
  windowOf(point.y, &low[1], &high[1]);
  windowOf(point.z, &low[2], &high[2]);
  for (int axis = 0; axis < 3; ++axis) {
    if (high[axis] - low[axis] >= widestWindow) return firstInAll(point, background, count);
  }
  int32_t best = count;
  for (int64_t x = low[0]; x <= high[0]; ++x)
    for (int64_t y = low[1]; y <= high[1]; ++y)
      for (int64_t z = low[2]; z <= high[2]; ++z)
        best = firstInBucket(grid, cellHash(x, y, z) & grid.bucketMask, point, background, best);
  return best;
}

}  // namespace

bool matchPoints(TransferContext* context, int32_t fgCount, int32_t bgCount, int32_t* partners) {
  LWPntID* matches = context->pointIds;
  int64_t entries = int64_t{fgCount} + bgCount;
  for (int64_t k = 0; k < entries; ++k) matches[k] = nullptr;
  if (partners != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) partners[i] = -1;
  if (fgCount <= 0 || bgCount <= 0) return true;

  uint64_t buckets = 1;
  while (buckets < 2 * static_cast<uint64_t>(bgCount)) buckets <<= 1;
  int32_t* block = heapArray<int32_t>(buckets + static_cast<uint64_t>(bgCount));
  if (block == nullptr) return false;
  PointGrid grid = {block, block + buckets, buckets - 1};
  const PointSample* background = context->bgPoints;
  fillGrid(&grid, background, bgCount);

  for (int32_t i = 0; i < fgCount; ++i) {
    const PointSample& point = context->fgPoints[i];
    if (hasNaN(point)) continue;
    int32_t partner = firstPartner(grid, point, background, bgCount);
    if (partner < bgCount) {
      matches[i] = background[partner].id;
      if (partners != nullptr) partners[i] = partner;
    }
  }
  heapRelease(block);
  return true;
}
