#include "geometry/exact_grid.h"

#include <math.h>
#include <string.h>

#include "geometry/coincidence.h"

namespace geometry {
namespace {

// Cells 2^-18 wide, 32 tolerances, so that a point's window of candidates
// usually lies in one cell per axis; their borders fall halfway between
// multiples of 2^-18, away from the round values models are built on.
// Multiplying by a power of two is exact.
constexpr double cellsPerUnit = 262144.0;
// From 2^40 on, one unit in the last place exceeds the tolerance many times
// over; there a cell is one double, numbered by its bits.
constexpr double gridLimit = 1099511627776.0;
// A query whose window spans more cells than this on an axis (where a unit in
// the last place nears the cell's width) is compared with every point instead.
constexpr int64_t widestWindow = 2;

#if defined(__GNUC__)
inline void prefetch(const void* at) { __builtin_prefetch(at); }
#else
inline void prefetch(const void*) {}
#endif

// Non-decreasing in value, so that a value between two others has a cell
// between theirs. Finite values only.
int64_t cellOf(double value) {
  if (fabs(value) < gridLimit) return static_cast<int64_t>(floor(value * cellsPerUnit + 0.5));
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  // The magnitude's bits grow with it, and from 2^40 on exceed every inner cell (below 2^59).
  const int64_t magnitude = static_cast<int64_t>(bits & 0x7fffffffffffffffu);
  return value < 0 ? -magnitude : magnitude;
}

// Unsigned throughout: any cell numbers mix without overflow.
uint64_t cellHash(int64_t x, int64_t y, int64_t z) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9e3779b97f4a7c15u;
  h ^= static_cast<uint64_t>(y) * 0xc2b2ae3d27d4eb4fu + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(z) * 0x165667b19e3779f9u + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9u;
  return h ^ (h >> 29);
}

uint32_t bucketOf(const ExactGrid& grid, int64_t x, int64_t y, int64_t z) {
  return static_cast<uint32_t>(cellHash(x, y, z) & grid.bucketMask);
}

struct CellRange {
  int64_t low, high;
};

// A partner's coordinate b has fl(|a - b|) <= tolerance, so it lies strictly
// within two tolerances of a; rounding keeps order, so the cells of the
// rounded window ends bound b's cell.
CellRange windowOf(double value) { return {cellOf(value - 2 * matchTolerance), cellOf(value + 2 * matchTolerance)}; }

struct Window {
  CellRange x, y, z;
  bool wide() const {
    return x.high - x.low >= widestWindow || y.high - y.low >= widestWindow || z.high - z.low >= widestWindow;
  }
};

Window windowOf(const Position& p) { return {windowOf(p.x), windowOf(p.y), windowOf(p.z)}; }

// The first partner of a query, and whether another point coincides with it too.
struct Found {
  uint32_t first = noPoint;
  bool another = false;
};

Found firstInAll(const Position& query, const Position* points, uint32_t count, bool lookFurther) {
  Found found;
  for (uint32_t j = 0; j < count && !found.another; ++j) {
    if (!coincide(query, points[j])) continue;
    if (found.first != noPoint) found.another = true;
    else found.first = j;
    if (!lookFurther) break;
  }
  return found;
}

Found firstInWindow(const ExactGrid& grid, const Position& query, const Window& window, bool lookFurther) {
  Found found;
  for (int64_t x = window.x.low; x <= window.x.high; ++x)
    for (int64_t y = window.y.low; y <= window.y.high; ++y)
      for (int64_t z = window.z.low; z <= window.z.high; ++z) {
        const uint32_t b = bucketOf(grid, x, y, z);
        for (uint32_t k = grid.starts[b]; k < grid.starts[b + 1]; ++k) {
          const ExactGridEntry& entry = grid.entries[k];
          // A bucket is ascending: past the first found, nothing earlier follows.
          if ((!lookFurther || found.another) && entry.index >= found.first) break;
          if (!coincide(query, entry.position)) continue;
          // Two cells of the window may share a bucket, so one point can be met twice.
          if (entry.index != found.first && found.first != noPoint) found.another = true;
          if (entry.index < found.first) found.first = entry.index;
          if (!lookFurther || found.another) break;
        }
      }
  return found;
}

}  // namespace

ExactGridSizes exactGridSizes(uint32_t count) {
  size_t buckets = 1;
  while (buckets < count) buckets <<= 1;
  return {buckets, count};
}

void buildExactGrid(const Position* points, uint32_t count, ExactGrid* grid) {
  const ExactGridSizes sizes = exactGridSizes(count);
  grid->bucketMask = sizes.buckets - 1;
  const uint32_t outside = noPoint;  // the bucket of a point left out; no bucket has that number
  for (size_t b = 0; b <= sizes.buckets; ++b) grid->starts[b] = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const Position& p = points[j];
    grid->scratch[j] = isFinite(p) ? bucketOf(*grid, cellOf(p.x), cellOf(p.y), cellOf(p.z)) : outside;
    if (grid->scratch[j] != outside) ++grid->starts[grid->scratch[j]];
  }
  uint32_t total = 0;
  for (size_t b = 0; b <= sizes.buckets; ++b) grid->starts[b] = total += grid->starts[b];  // each bucket's end
  // Filled from the back in descending order, each end moves to its bucket's
  // start. The memory is written at random, so it is requested some points ahead.
  constexpr uint32_t ahead = 16;
  for (uint32_t j = count; j-- > 0;) {
    if (j >= ahead && grid->scratch[j - ahead] != outside) prefetch(&grid->starts[grid->scratch[j - ahead]]);
    if (grid->scratch[j] != outside) grid->entries[--grid->starts[grid->scratch[j]]] = {points[j], j};
  }
}

void firstCoincidentOfEach(const ExactGrid& grid, const Position* points, uint32_t count, const Position* queries,
                           uint32_t queryCount, uint32_t* partners, uint8_t* sole) {
  // Looked up some queries at a time, their buckets' memory requested first.
  constexpr uint32_t batch = 16;
  Window windows[batch] = {};
  for (uint32_t first = 0; first < queryCount; first += batch) {
    const uint32_t n = queryCount - first < batch ? queryCount - first : batch;
    for (uint32_t k = 0; k < n; ++k)
      if (isFinite(queries[first + k])) {
        windows[k] = windowOf(queries[first + k]);
        prefetch(&grid.starts[bucketOf(grid, windows[k].x.low, windows[k].y.low, windows[k].z.low)]);
      }
    for (uint32_t k = 0; k < n; ++k)
      if (isFinite(queries[first + k]))
        prefetch(grid.entries + grid.starts[bucketOf(grid, windows[k].x.low, windows[k].y.low, windows[k].z.low)]);
    for (uint32_t k = 0; k < n; ++k) {
      const Position& query = queries[first + k];
      Found found;
      if (!isFinite(query)) found = {};
      else if (windows[k].wide()) found = firstInAll(query, points, count, sole != nullptr);
      else found = firstInWindow(grid, query, windows[k], sole != nullptr);
      partners[first + k] = found.first;
      if (sole != nullptr) sole[first + k] = found.first != noPoint && !found.another ? 1 : 0;
    }
  }
}

}  // namespace geometry
