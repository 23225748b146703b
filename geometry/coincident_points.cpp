/*
 * Builds one grid over the candidates, then lets threads query it side by side. The pairing of two
 * lists first tries equal indices and sends only the leftovers through that grid in a single
 * batch.
 */
#include "geometry/coincident_points.h"


#include "geometry/coincidence.h"
#include "geometry/exact_grid.h"
#include "geometry/on_threads.h"

namespace geometry {

std::vector<std::uint32_t> firstCoincident(std::span<const Position> points, std::span<const Position> candidates,
                                           unsigned threads) {
  std::vector<std::uint32_t> partners(points.size(), noPoint);
  if (points.empty() || candidates.empty()) return partners;
  const auto count = std::uint32_t(candidates.size());
  const ExactGridSizes sizes = exactGridSizes(count);
  std::vector<std::uint32_t> starts(sizes.buckets + 1), scratch(sizes.entries);
  std::vector<ExactGridEntry> entries(sizes.entries);
  ExactGrid grid{starts.data(), entries.data(), scratch.data(), 0};
  buildExactGrid(candidates.data(), count, &grid);
  // Swapping with an empty vector gives the memory back before the lookups; grid.scratch dangles
  // from here on and must not be read.
  std::vector<std::uint32_t>().swap(scratch);
  // Each range of points asks the grid, which no one writes, for its own.
  constexpr std::size_t perThreadAtLeast = 16384;
  // Each range writes only its own slice of partners, so no locking is needed.
  onRanges(points.size(), threads, perThreadAtLeast, [&](std::size_t, std::size_t begin, std::size_t end) {
    if (begin < end)
      firstCoincidentOfEach(grid, candidates.data(), count, points.data() + begin, std::uint32_t(end - begin),
                            partners.data() + begin);
  });
  return partners;
}

std::vector<std::uint32_t> coincidentPoints(std::span<const Position> from, std::span<const Position> to) {
  std::vector<std::uint32_t> partner(to.size(), noPoint);
  std::vector<std::uint32_t> searched;
  for (std::uint32_t i = 0; i < to.size(); ++i) {
    // The same index wins even over an earlier duplicate: if from[0] and from[1] both coincide
    // with to[1], its partner is 1, not 0.
    if (i < from.size() && coincide(to[i], from[i])) partner[i] = i;
    else searched.push_back(i);
  }
  if (searched.empty()) return partner;

  // The others take the first coincident point.
  std::vector<Position> points;
  points.reserve(searched.size());
  for (std::uint32_t i : searched) points.push_back(to[i]);
  const std::vector<std::uint32_t> found = firstCoincident(points, from);
  // Answers come back in the order of searched: with searched {2, 5}, found[1] belongs to
  // partner[5].
  for (std::size_t k = 0; k < searched.size(); ++k) partner[searched[k]] = found[k];
  return partner;
}

}  // namespace geometry
