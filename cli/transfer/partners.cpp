/*
 * Splits an object's points into selected foreground and background, has findPartners pair them,
 * and sums the result up in a PartnerReport. Partners are indices into the gathered lists until
 * reportPartners turns them into object point numbers. placeOnNearPartners then moves the
 * near-paired points and returns their old positions, which putBack needs afterwards to undo the
 * move.
 */
#include "cli/transfer/partners.h"

#include <cmath>

#include "cli/run/scene.h"

namespace cli {

// Each number list and its position list grow together, so one index serves both. Ascending point
// numbers set the scan order that decides between several coinciding background points. Selection
// matters only in the foreground; a background point is taken either way.
PairingPoints pairingPoints(const mesh::Object& object) {
  PairingPoints points;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const mesh::Point& point = object.points[p];
    const Position position{point.position.x, point.position.y, point.position.z};
    const mesh::LayerRole role = object.layers[point.layer].role;
    if (role == mesh::LayerRole::foreground && point.selected) {
      points.foreground.push_back(p);
      points.foregroundPositions.push_back(position);
    } else if (role == mesh::LayerRole::background) {
      points.background.push_back(p);
      points.backgroundPositions.push_back(position);
    }
  }
  return points;
}

void checkNearTolerance(double tolerance) {
  // Written as a negation so that NaN fails too; infinity passes.
  if (!(tolerance >= 0))
    throw UsageError("--tolerance takes a distance in object units, 0 or more (0 pairs only points at the same place)");
}

PartnerReport reportPartners(const mesh::Object& object, std::optional<double> tolerance) {
  return reportPartners(pairSelectedPoints(object, tolerance));
}

SelectedPairing pairSelectedPoints(const mesh::Object& object, std::optional<double> tolerance) {
  // findPartners refuses a tolerance below 0 or not a number.
  if (tolerance == 0.0) tolerance.reset();  // nothing lies nearer than 0 without being a partner already
  // Keeps the tolerance after the reset, so 0 is reported like one not given.
  SelectedPairing pairing{tolerance, pairingPoints(object), {}};
  pairing.partners =
      findPartners(pairing.points.foregroundPositions, pairing.points.backgroundPositions, tolerance);
  return pairing;
}

PartnerReport reportPartners(const SelectedPairing& pairing) {
  const PairingPoints& points = pairing.points;
  const std::vector<PointPartner>& partners = pairing.partners;
  PartnerReport report;
  report.tolerance = pairing.tolerance;
  report.selected = points.foreground.size();
  std::vector<double> nearDistances, nearestDistances;
  for (std::size_t i = 0; i < partners.size(); ++i) {
    const PointPartner& partner = partners[i];
    switch (partner.kind) {
      case PartnerKind::exact:
        ++report.exact;
        break;
      case PartnerKind::near:
        // partner.background is an index into the gathered background and is translated here;
        // stored as it is, it would name a wrong point of the object.
        report.near.push_back({points.foreground[i], points.background[partner.background], partner.distance});
        nearDistances.push_back(partner.distance);
        break;
      case PartnerKind::none:
        report.withoutPartner.push_back(points.foreground[i]);
        // An infinite distance would spoil the largest and the median, so such points are only
        // counted.
        if (std::isfinite(partner.distance)) nearestDistances.push_back(partner.distance);
        else ++report.unreachable;
        break;
    }
  }
  report.nearDistances = distanceFigures(std::move(nearDistances));
  report.nearestDistances = distanceFigures(std::move(nearestDistances));
  return report;
}

std::vector<PointPlacement> placeOnNearPartners(mesh::Object& object, const PartnerReport& report) {
  std::vector<PointPlacement> placements;
  placements.reserve(report.near.size());
  for (const NearPartner& pair : report.near) {
    // The old position must be saved before the next line overwrites it. Partners are background
    // points and are not moved here, so the order of the pairs doesn't matter.
    placements.push_back({pair.point, object.points[pair.point].position});
    object.points[pair.point].position = object.points[pair.partner].position;
  }
  return placements;
}

void putBack(mesh::Object& object, const std::vector<PointPlacement>& placements) {
  // Finds points by number, so the object must still have the numbering it had when they were
  // placed.
  for (const PointPlacement& placement : placements) object.points[placement.point].position = placement.original;
}

// Pairs by coincidence alone, so a point that a tolerance would pair is listed here too.
std::vector<std::uint32_t> pointsWithoutPartner(const mesh::Object& object) {
  const PairingPoints points = pairingPoints(object);
  const std::vector<std::uint32_t> partners = firstExactPartners(points.foregroundPositions, points.backgroundPositions);
  std::vector<std::uint32_t> alone;
  for (std::size_t i = 0; i < partners.size(); ++i)
    if (partners[i] == noPoint) alone.push_back(points.foreground[i]);
  return alone;
}

std::size_t selectedForegroundCount(const mesh::Object& object) { return pairingPoints(object).foreground.size(); }

}  // namespace cli
