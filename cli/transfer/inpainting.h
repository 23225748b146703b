// `brackwen transfer --sample surface --inpaint`: a sampled value is kept
// only where it can be trusted, and the rest are filled in over the target.
//
// A selected point with an exact partner is trusted. A sampled point is
// trusted when the surface lies within the trust distance (--max-distance;
// by default defaultSampleShare of the source's diagonal, pairing.h) and its normal and the
// surface's there lie within --max-angle degrees of each other as lines: a
// normal facing the other way counts as its opposite, so that an inside-out
// shell is trusted. The target point's normal is the area-weighted sum of
// its polygons' normals; the surface's is interpolated from its points'
// normals (each the area-weighted sum of their polygons', made of length 1)
// by the weights the values are. Where either normal has no direction (a
// point on no polygon, polygons that cancel), the distance alone decides.
//
// The untrusted points' values are then filled in (inpaint/smooth_fill.h)
// over the target's FACE and SUBD polygons in the foreground, fanned from
// their first corner, every other point's value held: an exact partner's
// source value, a trusted point's sampled value, any other point's own. Each
// map and each component of a morph is filled alone, a missing value
// counting as 0 (weights, relative morphs) or as no offset from the point's
// own position (absolute morphs); weights are then held to [0, 1], subpatch
// weights to [−1, 1], a selection set holds the points whose filled
// membership is at least 0.5, and a value within 1e-6 of none is none. UVs
// are not filled: an untrusted point keeps its sampled UVs. A part of the
// target that holds no held point is not filled: its untrusted points are
// left without a partner. --smooth-inpainted K then takes K steps of
// w ← (1 − 0.5)·w + 0.5·(mean of w over the edge neighbours) over the filled
// points and their sampled neighbours (exact partners take the source's value
// whatever the step).
//
// The filled values replace the sampled ones on the temporary layer's
// points, so that the module writes them as it writes every sampled value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cli/transfer/pairing.h"
#include "cli/transfer/surface_index.h"
#include "mesh/object.h"

namespace cli {

inline constexpr double defaultMaxAngle = 30;
inline constexpr double smoothingFactor = 0.5;

struct InpaintChoice {
  std::optional<double> maxDistance;  // none: defaultSampleShare of the source's diagonal; infinity: no bound
  double maxAngle = defaultMaxAngle;  // degrees
  int smoothSteps = 0;
};

// UsageError for a --max-angle outside [0, 180] or a --smooth-inpainted below 0.
void checkInpaintChoice(const InpaintChoice& choice);

// Per point of a surface, the area-weighted sum of its polygons' normals, of
// length 1 (0 where they cancel or there are none).
std::vector<Position> pointNormals(std::span<const Position> points, const SurfacePolygons& polygons);

enum class Trust : std::uint8_t { trusted, tooFar, facingAway };
// The angle test reads both normals as lines; a normal of no length passes it.
Trust trustOf(double distance, const Position& normal, const Position& surfaceNormal, double maxDistance,
              double maxAngleDegrees);

// The trust of the sampled points and the fill over the target.
class Inpainting {
 public:
  // The sampled points, as indexes into pairing.foreground, each with its
  // distance to the surface and the surface's normal there.
  Inpainting(const mesh::Object& object, const Pairing& pairing, std::span<const std::uint32_t> sampledSelected,
             std::span<const double> distances, std::span<const Position> surfaceNormals, double maxDistance,
             double maxAngleDegrees);
  ~Inpainting();
  Inpainting(Inpainting&&) noexcept;

  // Per sampled point given.
  const std::vector<Trust>& trust() const { return trust_; }
  // The target's parts that hold no held point, as object point numbers: their untrusted points stay unpaired.
  const std::vector<std::vector<std::uint32_t>>& unreachedParts() const;
  // Per sampled point given, whether it is filled: untrusted, in a part that holds a held point.
  const std::vector<std::uint8_t>& filled() const { return filledSampled_; }

  // Once the temporary layer holds the sampled values (and the source's
  // surface is let go: the factorisation is built here): the filled points'
  // values, and smoothSteps steps over them and their sampled neighbours, in
  // place of what was sampled. sampledSelected: the sampled points left, in
  // the order of their temporary points from firstTemporary on.
  void fillMaps(mesh::Object& object, const Pairing& pairing, std::span<const std::uint32_t> sampledSelected,
                std::uint32_t firstTemporary, int smoothSteps);

 private:
  struct Target;
  std::unique_ptr<Target> target_;
  std::vector<Trust> trust_;
  std::vector<std::uint8_t> filledSampled_;
};

}  // namespace cli
