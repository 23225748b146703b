// Which selected foreground points of an object have a background partner, as
// the transfer pairs them (every axis within 2^-23), and with --tolerance D,
// which of the others have a near partner within D: for the run's report, the
// set of points left without a partner, and placing near-paired points on
// their partners for the run.
//
// A transfer with --tolerance D: checkNearTolerance(D); before the run
// reportPartners(object, D), then placeOnNearPartners; after it putBack on
// the object to be written (cutBackTo keeps the target's point numbers);
// withoutPartner for --unmatched-set; printPartners or partnersJson
// (cli/partner_report.h) for the report.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/transfer/exact_partners.h"
#include "cli/transfer/point_pairing.h"
#include "mesh/object.h"

namespace cli {

// What the pairing reads of an object: the selected foreground points in
// object order and the background points in the transfer's scan order, as
// object point numbers and their positions.
struct PairingPoints {
  std::vector<std::uint32_t> foreground, background;
  std::vector<Position> foregroundPositions, backgroundPositions;
};
PairingPoints pairingPoints(const mesh::Object& object);

struct NearPartner {
  std::uint32_t point = 0, partner = 0;  // object point numbers
  double distance = 0;
  friend bool operator==(const NearPartner&, const NearPartner&) = default;
};

// The pairing of a run, in object point numbers, in object order.
struct PartnerReport {
  std::optional<double> tolerance;  // the near-partner distance; none when not given or 0
  std::size_t selected = 0;
  std::size_t exact = 0;
  std::vector<NearPartner> near;
  std::optional<DistanceFigures> nearDistances;
  std::vector<std::uint32_t> withoutPartner;  // no partner within the tolerance
  // From the points without a partner to their nearest background points,
  // over those that have one at a finite distance; unreachable counts the
  // others (a coordinate not finite, or past about 1e154 apart).
  std::optional<DistanceFigures> nearestDistances;
  std::size_t unreachable = 0;

  std::size_t matched() const { return exact + near.size(); }
  friend bool operator==(const PartnerReport&, const PartnerReport&) = default;
};

// UsageError unless tolerance is a distance of 0 or more.
void checkNearTolerance(double tolerance);
// std::invalid_argument where checkNearTolerance fails.
PartnerReport reportPartners(const mesh::Object& object, std::optional<double> tolerance);

// The pairing itself, for what the command line works out from it besides the
// report: partners[i] is the partner (or the nearest point) of
// points.foreground[i], as an index into points.background.
struct SelectedPairing {
  std::optional<double> tolerance;  // none when not given or 0
  PairingPoints points;
  std::vector<PointPartner> partners;
};
SelectedPairing pairSelectedPoints(const mesh::Object& object, std::optional<double> tolerance);
PartnerReport reportPartners(const SelectedPairing& pairing);

// Moves each near-paired point onto its partner's position, so that the
// transfer pairs it there (with the first background point within 2^-23 of
// that position, which is the partner unless an earlier one lies that close).
// Returns where the points were, for putBack before the object is written.
struct PointPlacement {
  std::uint32_t point = 0;
  mesh::Vec3 original;
};
std::vector<PointPlacement> placeOnNearPartners(mesh::Object& object, const PartnerReport& report);
void putBack(mesh::Object& object, const std::vector<PointPlacement>& placements);

// The selected foreground points, in object order, that no background point matches exactly.
std::vector<std::uint32_t> pointsWithoutPartner(const mesh::Object& object);
std::size_t selectedForegroundCount(const mesh::Object& object);

}  // namespace cli
