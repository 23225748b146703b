// Which selected foreground point pairs with which background point, and
// what the command line says about it. A point's partner is the first
// background point, in the background's scan order, that coincides with it
// (geometry/coincidence.h: every axis within 2^-23), as the module
// pairs them; with --tolerance D a point without one takes its nearest
// background point within D, on which the point is placed for the run; with
// --sample surface a point without one takes values sampled from the
// background's surface, through a temporary layer (surface_sampling.h).
//
// A transfer: checkNearTolerance(D) with the options; pairSelectedPoints on
// the object as the scene left it, then placeOnNearPartners; the forecast
// (forecast.h), the missing UVs (missing_uvs.h) and the report
// (pairing_report.h) read the Pairing; putBack on the object to be written
// (cutBackTo keeps the target's point numbers). `brackwen show` pairs a
// result's points with a source's by the same rule (geometry::coincidentPoints).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "geometry/coincident_points.h"
#include "geometry/position.h"
#include "mesh/object.h"

namespace cli {

// A point's place as the pairing reads it, and the searches' own terms (geometry/).
using Position = geometry::Position;
using geometry::distanceBetween;
using geometry::firstCoincident;
using geometry::isFinite;
using geometry::noPoint;
using geometry::squaredLength;

enum class PartnerKind : std::uint8_t { exact, near, none, sampled };

struct PointPartner {
  PartnerKind kind = PartnerKind::none;
  // exact, near: the partner, an index into the background. sampled: the
  // point of the temporary layer that stands for the surface there, also an
  // index into the background. none: the nearest background point, or
  // noPoint when none lies at a finite distance.
  std::uint32_t background = noPoint;
  double distance = std::numeric_limits<double>::infinity();  // Euclidean, to that point; sampled: to the surface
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

// A part of the target (points its polygons' edges join) that --inpaint
// could not fill: none of its points is trusted or held.
struct UnpairedPart {
  std::uint32_t firstPoint = 0;  // its lowest object point number
  std::size_t points = 0;        // its points left without a partner
  friend bool operator==(const UnpairedPart&, const UnpairedPart&) = default;
};

// What --inpaint decided about the sampled points.
struct InpaintFigures {
  double maxDistance = 0, maxAngle = 0;  // the trust bounds: object units, degrees
  int smoothSteps = 0;
  std::size_t trusted = 0;    // sampled and trusted
  std::size_t inpainted = 0;  // sampled, not trusted, filled in
  std::size_t tooFar = 0;      // not trusted: farther than maxDistance
  std::size_t facingAway = 0;  // not trusted: within it, their normal more than maxAngle off the surface's
  std::vector<UnpairedPart> unpairedParts;
  friend bool operator==(const InpaintFigures&, const InpaintFigures&) = default;
};

struct NearPartner {
  std::uint32_t point = 0, partner = 0;  // object point numbers
  double distance = 0;
  friend bool operator==(const NearPartner&, const NearPartner&) = default;
};

// The pairing of a run. The points: the selected foreground points in object
// order and the background points in the transfer's scan order, as object
// point numbers and their positions; partners[i] pairs foreground[i], as an
// index into background. The figures after them, in object point numbers,
// are what the report tells.
struct Pairing {
  std::optional<double> tolerance;  // the near-partner distance; none when not given or 0
  bool sampling = false;            // --sample surface
  std::optional<double> maxDistance;  // sampling: no point is sampled farther; none when lifted
  bool maxDistanceByDefault = false;  // maxDistance is defaultSampleShare of the diagonal, no --max-distance given
  std::vector<std::uint32_t> foreground, background;
  std::vector<Position> foregroundPositions, backgroundPositions;
  std::vector<PointPartner> partners;

  std::size_t selected = 0;
  std::size_t exact = 0;
  std::vector<NearPartner> near;
  std::optional<DistanceFigures> nearDistances;
  std::size_t sampled = 0;
  std::optional<DistanceFigures> sampledDistances;  // from the points to the surface
  std::size_t farSampled = 0;                        // sampled farther than defaultSampleShare of the diagonal
  std::size_t beyondMaxDistance = 0;                 // left without a partner by maxDistance
  std::vector<std::uint32_t> beyondMaxDistancePoints;  // those points, as object point numbers
  std::size_t surfacePolygons = 0;                   // the background's FACE and SUBD polygons, when sampled
  std::optional<InpaintFigures> inpainting;          // --inpaint
  // The diagonal of the box around the background's points (finite ones); 0 for none.
  double backgroundDiagonal = 0;
  std::vector<std::uint32_t> withoutPartner;  // no partner within the tolerance
  // From the points without a partner to their nearest background points,
  // over those that have one at a finite distance; unreachable counts the
  // others (a coordinate not finite, or past about 1e154 apart).
  std::optional<DistanceFigures> nearestDistances;
  std::size_t unreachable = 0;

  std::size_t matched() const { return exact + near.size() + sampled; }
  // Selected points and a background that holds points, but no partner for
  // any of them (without background points, the module's own message says more).
  bool nonePaired() const { return selected > 0 && matched() == 0 && !background.empty(); }
  friend bool operator==(const Pairing&, const Pairing&) = default;
};

// Without --max-distance no point is sampled farther from the surface than
// this share of the background's diagonal (with --max-distance none one
// that is, is counted in a warning): values from that far are no longer the
// surface's under the point. A --tolerance above nearShareLimit of it is no
// longer suggested.
inline constexpr double defaultSampleShare = 0.05, nearShareLimit = 0.01;

// The points of a pairing, without partners yet: the selected foreground
// points and the background points, and the background's diagonal.
Pairing gatherPoints(const mesh::Object& object);
// The counts and figures of a pairing's partners.
void countPartners(Pairing& pairing);

// UsageError unless tolerance is a distance of 0 or more.
void checkNearTolerance(double tolerance);
// std::invalid_argument where checkNearTolerance fails.
Pairing pairSelectedPoints(const mesh::Object& object, std::optional<double> tolerance);

// Moves each near-paired point onto its partner's position, so that the
// transfer pairs it there (with the first background point that coincides
// with that position, which is the partner unless an earlier one lies that
// close); putBack returns them to where the pairing found them.
void placeOnNearPartners(mesh::Object& object, const Pairing& pairing);
void putBack(mesh::Object& object, const Pairing& pairing);
// Once the run is prepared, the copied positions are let go while the module
// runs: the background's always, the foreground's unless putBack needs them.
void releasePositions(Pairing& pairing);

}  // namespace cli
