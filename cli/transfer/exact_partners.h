// The transfer's own pairing rule, restated for the command line's report: a
// foreground point's partner is the first background point, in the
// background's scan order, whose every axis lies within partnerTolerance of
// it (|a - b| <= partnerTolerance in doubles, bounds included). A coordinate
// that is not finite matches nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli/transfer/point_position.h"

namespace cli {

inline constexpr double partnerTolerance = 1.1920928955078125e-7;  // 2^-23

// Per foreground point, the index of its partner in background, or noPoint.
// Close to linear: the background is counted into a flat grid of cells.
std::vector<std::uint32_t> firstExactPartners(std::span<const Position> foreground,
                                              std::span<const Position> background);

}  // namespace cli
