// Finding, among some points, the first in scan order that coincides with a
// place: every axis within 2^-23, compared as doubles, as the transfer pairs
// points. A grid of cells at least eight tolerances wide only finds the
// candidates; the comparison decides.
#pragma once

#include <stddef.h>
#include <stdint.h>

inline constexpr double coincidenceTolerance = 1.1920928955078125e-7;  // 2^-23

struct GridCell {
  int64_t x, y, z;
  int32_t first;  // the cell's member earliest in scan order; -1: a free slot
};

struct PlaceGrid {
  const double* positions;  // three per point, by point index
  double cellSize;
  GridCell* cells;          // a power of two of slots, open addressing
  size_t cellMask;
  int32_t* nextInCell;      // per point index: the cell's next member in scan order, -1 at its end
};

// The grid over the members (point indexes in scan order) of positions,
// pointCount points in all. A member whose position is not finite
// coincides with nothing and is left out. False when memory is short.
bool buildPlaceGrid(PlaceGrid* grid, const double* positions, int32_t pointCount, const int32_t* members,
                    int32_t memberCount);
void releasePlaceGrid(PlaceGrid* grid);

// The earliest member that coincides with the place, or -1.
int32_t firstCoincident(const PlaceGrid& grid, const double place[3]);
