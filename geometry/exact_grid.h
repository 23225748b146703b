// The first point of a list that coincides with a position (coincidence.h),
// found through a grid of cells: the grid only finds candidates, the rule
// decides, so every answer is the one a scan of the whole list in its order
// would give. Close to linear in both lists.
//
// The grid keeps no memory of its own and throws nothing, for the module as
// for the command line: its caller obtains the blocks exactGridSizes names,
// builds the grid into them, asks, then releases them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "geometry/position.h"

namespace geometry {

struct ExactGridEntry {
  Position position;
  uint32_t index;  // into the grid's points
};

struct ExactGridSizes {
  size_t buckets;  // a power of two; starts has buckets + 1 entries
  size_t entries;  // entries and scratch have this many
};

struct ExactGrid {
  uint32_t* starts;  // bucket b holds entries[starts[b] .. starts[b + 1]), in ascending index
  ExactGridEntry* entries;
  uint32_t* scratch;  // each point's bucket while the grid is built
  uint64_t bucketMask;
};

// The blocks a grid over count points needs.
ExactGridSizes exactGridSizes(uint32_t count);

// Fills grid's blocks, obtained at the sizes exactGridSizes(count) named,
// from points[0 .. count); points with a coordinate that is not finite are
// left out, as they coincide with nothing.
void buildExactGrid(const Position* points, uint32_t count, ExactGrid* grid);

// partners[q] = the index of the first of the grid's points (points, as the
// grid was built from them, count of them) that coincides with
// queries[q], or noPoint; for q in [0, queryCount). sole, when given:
// sole[q] = 1 when that partner is the only one of the points that
// coincides with queries[q], else 0 (which costs looking past the first).
void firstCoincidentOfEach(const ExactGrid& grid, const Position* points, uint32_t count, const Position* queries,
                           uint32_t queryCount, uint32_t* partners, uint8_t* sole = nullptr);

}  // namespace geometry
