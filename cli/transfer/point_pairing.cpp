/*
 * Pairs foreground with background positions in two stages, and sums up distances by their largest
 * and median. Points that the exact search leaves with noPoint are gathered into one batch, so the
 * nearest-point index is built only when some remain. Their answers return to foreground order
 * through the list alone.
 */
#include "cli/transfer/point_pairing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "cli/transfer/exact_partners.h"
#include "cli/transfer/nearest_points.h"

namespace cli {

std::vector<PointPartner> findPartners(std::span<const Position> foreground, std::span<const Position> background,
                                       std::optional<double> nearWithin) {
  // The negated >= refuses NaN too, since NaN fails the comparison.
  if (nearWithin && !(*nearWithin >= 0)) throw std::invalid_argument("the near-partner distance must be 0 or more");
  const std::vector<std::uint32_t> exact = firstExactPartners(foreground, background);
  std::vector<PointPartner> partners(foreground.size());
  std::vector<std::size_t> alone;
  std::vector<Position> queries;
  for (std::size_t i = 0; i < foreground.size(); ++i) {
    if (exact[i] == noPoint) {
      alone.push_back(i);
      queries.push_back(foreground[i]);
      continue;
    }
    partners[i] = {PartnerKind::exact, exact[i], distanceBetween(foreground[i], background[exact[i]])};
  }
  if (alone.empty()) return partners;

  const std::vector<Nearest> found = NearestPoints(background).nearestOfEach(queries);
  // A missing distance acts as 0: nothing pairs as near, yet each leftover still records its
  // nearest point's index and distance.
  const double within = nearWithin.value_or(0);
  for (std::size_t k = 0; k < alone.size(); ++k) {
    // Only a point at a measurable distance pairs, also with no bound at all.
    const bool near = within > 0 && std::isfinite(found[k].distance) && found[k].distance <= within;
    partners[alone[k]] = {near ? PartnerKind::near : PartnerKind::none, found[k].index, found[k].distance};
  }
  return partners;
}

std::optional<DistanceFigures> distanceFigures(std::vector<double> distances) {
  if (distances.empty()) return std::nullopt;
  const std::size_t half = distances.size() / 2;
  // Puts only the middle element in its sorted place, with none larger before it: {4, 1, 3, 2} has
  // half = 2 and gives 3, then 2 from the lower half, so 2.5. A NaN would break this ordering.
  std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(half), distances.end());
  double median = distances[half];
  if (distances.size() % 2 == 0) {
    // The other middle value is the largest of the lower half.
    const double below = *std::max_element(distances.begin(), distances.begin() + std::ptrdiff_t(half));
    median = std::midpoint(below, median);
  }
  return DistanceFigures{*std::max_element(distances.begin(), distances.end()), median};
}

}  // namespace cli
