// Pairing two lists of positions by place, for the command line: through the
// exact grid, each point of one list with the first of the other that
// coincides with it (coincidence.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/position.h"

namespace geometry {

// Per point of points, the index of the first of candidates that coincides
// with it, or noPoint; the points looked up on up to `threads` threads.
std::vector<std::uint32_t> firstCoincident(std::span<const Position> points, std::span<const Position> candidates,
                                           unsigned threads = 1);

// For each point of to, a point of from at its place: the one of the same
// index when it is there (a list before and after an edit keeps its
// numbers), else the first that coincides with it; noPoint when there is none.
std::vector<std::uint32_t> coincidentPoints(std::span<const Position> from, std::span<const Position> to);

}  // namespace geometry
