/*
 * Hashes points into cubic cells so that a look-up tests a handful of candidates instead of every
 * member. Building sizes the cells from the largest coordinate, then threads the members of each
 * cell into a list through nextInCell. A query visits the cells its tolerance box touches and
 * keeps the lowest coinciding index. Build and query must share cellOf and the stored cellSize, or
 * they would look in different cells.
 */
#include "commands/tools/place_grid.h"

#include <math.h>

#include "module/heap.h"

namespace {

bool finitePlace(const double* p) { return isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2]); }

bool coincides(const double* a, const double* b) {
  return fabs(a[0] - b[0]) <= coincidenceTolerance && fabs(a[1] - b[1]) <= coincidenceTolerance &&
         fabs(a[2] - b[2]) <= coincidenceTolerance;
}

// floor, not truncation: -0.25 of a cell belongs to cell -1, where truncation would make cell 0
// twice as wide.
int64_t cellOf(double coordinate, double cellSize) { return static_cast<int64_t>(floor(coordinate / cellSize)); }

size_t slotOf(const PlaceGrid& grid, int64_t x, int64_t y, int64_t z) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
  h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h >> 31);
  h ^= h >> 33;
  return static_cast<size_t>(h) & grid.cellMask;
}

// The slot of the cell, or the free slot where it would go.
GridCell* findCell(const PlaceGrid& grid, int64_t x, int64_t y, int64_t z) {
  size_t slot = slotOf(grid, x, y, z);
  while (true) {
    GridCell* cell = &grid.cells[slot];
    if (cell->first < 0 || (cell->x == x && cell->y == y && cell->z == z)) return cell;
    slot = (slot + 1) & grid.cellMask;
  }
}

}  // namespace

bool buildPlaceGrid(PlaceGrid* grid, const double* positions, int32_t pointCount, const int32_t* members,
                    int32_t memberCount) {
  *grid = {};
  // Borrowed, not copied: the positions must outlive the grid, since firstCoincident reads them.
  grid->positions = positions;
  // Cells wide enough that a place's neighbourhood spans at most two per axis,
  // and few enough per axis that a cell number fits in 64 bits.
  double largest = 0.0;
  for (int32_t m = 0; m < memberCount; ++m) {
    const double* p = positions + 3 * static_cast<size_t>(members[m]);
    if (!finitePlace(p)) continue;
    for (int axis = 0; axis < 3; ++axis) largest = fmax(largest, fabs(p[axis]));
  }
  // Up to a coordinate of 2^20 the first bound holds, 2^-20; at 2^30 cells are 2^-10 wide, so cell
  // numbers stay within 2^40.
  grid->cellSize = fmax(8.0 * coincidenceTolerance, ldexp(largest, -40));

  // At least half the slots stay free, which ends findCell's probing: 9 members get 32 slots.
  size_t slots = 16;
  while (slots < 2 * static_cast<size_t>(memberCount)) slots *= 2;
  grid->cellMask = slots - 1;
  grid->cells = heapArray<GridCell>(slots);
  grid->nextInCell = heapArray<int32_t>(static_cast<size_t>(pointCount));
  if (grid->cells == nullptr || grid->nextInCell == nullptr) return false;
  for (size_t s = 0; s < slots; ++s) grid->cells[s] = {0, 0, 0, -1};

  // Latest first, so that each cell's list runs in scan order.
  for (int32_t m = memberCount - 1; m >= 0; --m) {
    const int32_t point = members[m];
    const double* p = positions + 3 * static_cast<size_t>(point);
    if (!finitePlace(p)) continue;
    const int64_t x = cellOf(p[0], grid->cellSize), y = cellOf(p[1], grid->cellSize), z = cellOf(p[2], grid->cellSize);
    GridCell* cell = findCell(*grid, x, y, z);
    // A new cell hands over its -1 as the list's end. A point listed twice in members could link
    // to itself, so each index may appear once.
    grid->nextInCell[point] = cell->first;
    *cell = {x, y, z, point};
  }
  return true;
}

void releasePlaceGrid(PlaceGrid* grid) {
  heapRelease(grid->nextInCell);
  heapRelease(grid->cells);
  *grid = {};
}

int32_t firstCoincident(const PlaceGrid& grid, const double place[3]) {
  if (!finitePlace(place)) return -1;
  // Twice the tolerance either way: a coinciding point is found whatever the rounding of the bounds.
  const double reach = 2.0 * coincidenceTolerance;
  // With cells of 2^-20, a place at 0 reaches 2^-22 either way and so visits cells -1 and 0.
  int64_t low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = cellOf(place[axis] - reach, grid.cellSize);
    high[axis] = cellOf(place[axis] + reach, grid.cellSize);
  }
  int32_t best = -1;
  for (int64_t x = low[0]; x <= high[0]; ++x)
    for (int64_t y = low[1]; y <= high[1]; ++y)
      for (int64_t z = low[2]; z <= high[2]; ++z) {
        const GridCell* cell = findCell(grid, x, y, z);
        for (int32_t point = cell->first; point >= 0; point = grid.nextInCell[point]) {
          // Relies on indexes rising along each list: with best at 7, a list of 3, 9, 12 stops at
          // 9.
          if (best >= 0 && point >= best) break;
          if (coincides(grid.positions + 3 * static_cast<size_t>(point), place)) {
            best = point;
            break;
          }
        }
      }
  return best;
}
