/*
 * Matches each selected foreground point with a background point and keeps the result in one
 * Pairing. pairSelectedPoints gathers both point lists, has findPartners fill a partner per
 * foreground entry, then lets countPartners derive the totals and the near list.
 * placeOnNearPartners moves near-paired points in the object, and putBack undoes that from the
 * saved positions. Partners index the gathered lists, whereas the near list holds indices into the
 * object's points.
 */
#include "cli/transfer/pairing.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "cli/options/exit_status.h"
#include "geometry/nearest_points.h"

namespace cli {
namespace {

// Non-finite points are skipped, since one would spoil the box. The first finite point seeds both
// corners; with no finite point the result is 0.
double diagonalOf(std::span<const Position> points) {
  bool any = false;
  Position low{}, high{};
  for (const Position& p : points) {
    if (!isFinite(p)) continue;
    if (!any) low = high = p;
    any = true;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  return any ? distanceBetween(low, high) : 0;
}

}  // namespace

// The selected foreground points in object order, the background points in the transfer's scan order.
Pairing gatherPoints(const mesh::Object& object) {
  Pairing pairing;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const mesh::Point& point = object.points[p];
    const mesh::LayerRole role = object.layers[point.layer].role;
    // Selection matters for foreground points only; a background point is a candidate whether
    // selected or not. Index and position are pushed together, so entry i of both lists is the
    // same point.
    if (role == mesh::LayerRole::foreground && point.selected) {
      pairing.foreground.push_back(p);
      pairing.foregroundPositions.push_back(point.position);
    } else if (role == mesh::LayerRole::background) {
      pairing.background.push_back(p);
      pairing.backgroundPositions.push_back(point.position);
    }
  }
  pairing.backgroundDiagonal = diagonalOf(pairing.backgroundPositions);
  return pairing;
}

// Adds to the counters and lists without clearing them, so it must run once per Pairing, after
// partners is filled.
void countPartners(Pairing& pairing) {
  pairing.selected = pairing.foreground.size();
  std::vector<double> nearDistances, nearestDistances, sampledDistances;
  for (std::size_t i = 0; i < pairing.partners.size(); ++i) {
    const PointPartner& partner = pairing.partners[i];
    switch (partner.kind) {
      case PartnerKind::exact:
        ++pairing.exact;
        break;
      case PartnerKind::near:
        pairing.near.push_back({pairing.foreground[i], pairing.background[partner.background], partner.distance});
        nearDistances.push_back(partner.distance);
        break;
      case PartnerKind::sampled:
        ++pairing.sampled;
        sampledDistances.push_back(partner.distance);
        // With a diagonal of 0, any positive distance counts as far.
        if (partner.distance > defaultSampleShare * pairing.backgroundDiagonal) ++pairing.farSampled;
        break;
      case PartnerKind::none:
        pairing.withoutPartner.push_back(pairing.foreground[i]);
        if (std::isfinite(partner.distance)) nearestDistances.push_back(partner.distance);
        else ++pairing.unreachable;
        break;
    }
  }
  pairing.nearDistances = distanceFigures(std::move(nearDistances));
  pairing.nearestDistances = distanceFigures(std::move(nearestDistances));
  pairing.sampledDistances = distanceFigures(std::move(sampledDistances));
}

std::vector<PointPartner> findPartners(std::span<const Position> foreground, std::span<const Position> background,
                                       std::optional<double> nearWithin) {
  // Negated so that NaN is refused too.
  if (nearWithin && !(*nearWithin >= 0)) throw std::invalid_argument("the near-partner distance must be 0 or more");
  const std::vector<std::uint32_t> exact = firstCoincident(foreground, background);
  std::vector<PointPartner> partners(foreground.size());
  // alone[k] is the foreground entry that queries[k] came from, which leads each answer back to
  // its place.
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

  // Searched even without a tolerance, because unpaired points also keep their nearest distance,
  // which countPartners summarises.
  const std::vector<geometry::Nearest> found = geometry::NearestPoints(background).nearestOfEach(queries);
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
  // Puts only the upper middle value in place, with nothing larger before it. For {4, 1, 3, 2},
  // half is 2 and the value there 3; the largest before it is 2, so the median is 2.5 and the
  // maximum 4.
  std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(half), distances.end());
  double median = distances[half];
  if (distances.size() % 2 == 0) {
    // The other middle value is the largest of the lower half.
    const double below = *std::max_element(distances.begin(), distances.begin() + std::ptrdiff_t(half));
    median = std::midpoint(below, median);
  }
  return DistanceFigures{*std::max_element(distances.begin(), distances.end()), median};
}

void checkNearTolerance(double tolerance) {
  if (!(tolerance >= 0))
    throw UsageError("--tolerance takes a distance in object units, 0 or more (0 pairs only points at the same place)");
}

Pairing pairSelectedPoints(const mesh::Object& object, std::optional<double> tolerance) {
  // findPartners refuses a tolerance below 0 or not a number.
  if (tolerance == 0.0) tolerance.reset();  // nothing lies nearer than 0 without being a partner already
  Pairing pairing = gatherPoints(object);
  pairing.tolerance = tolerance;
  pairing.partners = findPartners(pairing.foregroundPositions, pairing.backgroundPositions, tolerance);
  countPartners(pairing);
  return pairing;
}

void placeOnNearPartners(mesh::Object& object, const Pairing& pairing) {
  // Only foreground points move and only background positions are read, so the order of pairs is
  // irrelevant and several points may share a partner.
  for (const NearPartner& pair : pairing.near) object.points[pair.point].position = object.points[pair.partner].position;
}

// Needs foregroundPositions as gathered, and the object's point indices unchanged since then.
void putBack(mesh::Object& object, const Pairing& pairing) {
  for (std::size_t i = 0; i < pairing.partners.size(); ++i)
    if (pairing.partners[i].kind == PartnerKind::near)
      object.points[pairing.foreground[i]].position = pairing.foregroundPositions[i];
}

// Swapping with an empty vector frees the memory, which clear() would not. Foreground positions
// stay while near pairs exist, as putBack reads them. Call this after addUvPlaceholders, which
// looks up near partners in backgroundPositions.
void releasePositions(Pairing& pairing) {
  std::vector<Position>().swap(pairing.backgroundPositions);
  if (pairing.near.empty()) std::vector<Position>().swap(pairing.foregroundPositions);
}

}  // namespace cli
