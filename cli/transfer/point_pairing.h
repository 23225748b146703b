// Pairing selected foreground points with background points: the exact
// partner the transfer finds (cli/exact_partners.h) and, for a point without
// one, the nearest background point within a distance given by the user, on
// which the command line places the point for the run.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "cli/transfer/point_position.h"

namespace cli {

enum class PartnerKind : std::uint8_t { exact, near, none };

struct PointPartner {
  PartnerKind kind = PartnerKind::none;
  // exact, near: the partner, an index into the background. none: the nearest
  // background point, or noPoint when none lies at a finite distance.
  std::uint32_t background = noPoint;
  double distance = std::numeric_limits<double>::infinity();  // Euclidean, to that point
  friend bool operator==(const PointPartner&, const PointPartner&) = default;
};

// Per foreground point: its exact partner if it has one, even when another
// point is nearer; else, when nearWithin is given and above 0, its nearest
// background point if that lies within nearWithin at a finite distance (of
// points at equal distance, the first in scan order); else none, with its
// nearest point.
// std::invalid_argument for a negative or NaN nearWithin.
std::vector<PointPartner> findPartners(std::span<const Position> foreground, std::span<const Position> background,
                                       std::optional<double> nearWithin);

// The largest and the median of a set of distances; the median of an even
// count is the midpoint of the two middle ones. None for no distances.
struct DistanceFigures {
  double largest = 0, median = 0;
  friend bool operator==(const DistanceFigures&, const DistanceFigures&) = default;
};
std::optional<DistanceFigures> distanceFigures(std::vector<double> distances);

}  // namespace cli
