/*
 * Finds each point's first coinciding background point through a temporary grid, after presetting
 * every answer to no match.
 */
#include "commands/points/point_matching.h"

#include "geometry/exact_grid.h"
#include "module/heap.h"

bool pairByPlace(const geometry::Position* points, int32_t pointCount, const geometry::Position* background,
                 int32_t backgroundCount, int32_t* partners, uint8_t* sole) {
  for (int32_t i = 0; i < pointCount; ++i) partners[i] = -1;
  if (sole != nullptr)
    for (int32_t i = 0; i < pointCount; ++i) sole[i] = 0;
  // Having nothing to match counts as success, and leaving here keeps negative counts away from
  // the unsigned casts below.
  if (pointCount <= 0 || backgroundCount <= 0) return true;
  const uint32_t count = static_cast<uint32_t>(backgroundCount);
  const geometry::ExactGridSizes sizes = geometry::exactGridSizes(count);
  geometry::ExactGrid grid = {heapArray<uint32_t>(sizes.buckets + 1), heapArray<geometry::ExactGridEntry>(sizes.entries),
                              heapArray<uint32_t>(sizes.entries), 0};
  // The answers land in partners, read as unsigned: noPoint is -1's bits.
  uint32_t* found = reinterpret_cast<uint32_t*>(partners);
  const bool ready = grid.starts != nullptr && grid.entries != nullptr && grid.scratch != nullptr;
  if (ready) {
    geometry::buildExactGrid(background, count, &grid);
    // Only the build needs the scratch array; clearing the pointer keeps the release at the end
    // from freeing it twice.
    heapRelease(grid.scratch);
    grid.scratch = nullptr;
    geometry::firstCoincidentOfEach(grid, background, count, points, static_cast<uint32_t>(pointCount), found, sole);
  }
  // These also run after a failed allocation, so heapRelease has to accept null.
  heapRelease(grid.scratch);
  heapRelease(grid.entries);
  heapRelease(grid.starts);
  return ready;
}
