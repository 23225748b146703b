// `brackwen transfer --sample surface`: a selected point without a partner
// at its place takes its values from the closest point of the background's
// FACE and SUBD polygons, interpolated from the corners of the polygon it
// lies on (barycentric on a triangle, mean value coordinates over a polygon
// of more corners). The module itself writes every value: the command line
// adds a temporary background layer whose points sit exactly on the sampled
// points and carry the sampled values, with a coincident copy of each
// target polygon around them that carries the UVs sampled per corner, runs
// the module on it, and drops the layer before anything is written.
//
// Per kind of map, at a sample over corners with weights:
//  - weights, subpatch weights, relative morphs: a corner without a value
//    counts as 0 (no offset); no value at all when no corner holds one;
//  - absolute morphs: a corner without a value counts as its own position;
//  - selection sets: the membership of the corner with the largest weight;
//  - UVs: the corners' values on the sampled polygon (per-polygon values
//    where it has them), over the corners that hold one. Each corner of a
//    target polygon picks the source polygon at its point moved a little
//    into its own polygon, so that a corner on a seam takes its polygon's
//    side, and is evaluated at the point's own closest place on it; it
//    takes a per-polygon value only where the map has a seam between that
//    polygon and the point's own (a source without per-polygon values
//    gives none). In a copy, a corner at a point with an exact partner is
//    the partner itself, so that the point gains the partner's UV through
//    it when none of the source's polygons pairs with its own, and the
//    partner's value on the polygon that corner picks where a seam of the
//    source runs through the partner.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/transfer/inpainting.h"
#include "cli/transfer/pairing.h"
#include "mesh/object.h"

namespace cli {

// What a sampled run added to the object, to take away again.
struct SampledLayer {
  std::optional<mesh::Extent> before;  // none: nothing was added (no point was sampled)
  std::size_t points = 0, polygons = 0;
  std::vector<std::uint32_t> setAside;  // background layers given no role while the module runs
};

// The threads the sampling uses: the processors, at most eight.
unsigned samplingThreads();

// UsageError unless distance is more than 0 (infinity: --max-distance none).
void checkMaxDistance(double distance);

// The pairing of a sampled run, on the object as the scene left it: each
// selected point its exact partner where it has one; else, when the
// background's surface lies within maxDistance (without it,
// defaultSampleShare of the background's diagonal; infinity: any distance),
// the point of the temporary layer added for it; else none, with its
// nearest background point. The pairing's background ends with the
// temporary layer's points, in the order the module scans them; its
// positions are let go once paired (releasePositions).
// With inpaint (inpainting.h), every point without an exact partner is
// sampled, maxDistance bounding the trust instead; the untrusted points'
// values are filled in on the temporary layer, and a part of the target with
// no trusted point is left without a partner.
// The work is split between up to `threads` threads, with the same result whatever their number.
Pairing pairWithSurface(mesh::Object& object, std::optional<double> maxDistance, SampledLayer& layer,
                        const std::optional<InpaintChoice>& inpaint = std::nullopt, unsigned threads = samplingThreads());

// Once the run is prepared, after everything that reads the source: when no
// selected point has an exact partner, the background layers other than the
// temporary one are given no role while the module runs, so that it gathers
// and pairs the temporary layer alone (half the points and none of the
// source's polygons). It writes the same: each point pairs with its
// temporary point either way, whose polygons are the copies alone; they stay
// when a map the module would list for a value on one of their points holds
// none on a selected point or a sampled point, which it surveys either way.
void setSourceAside(mesh::Object& object, const Pairing& pairing, SampledLayer& layer);

// Right after the run: the layers set aside back in the background, the
// temporary layer and its values gone.
void dropSampledLayer(mesh::Object& object, SampledLayer& layer);

// A weight map's values on the FACE and SUBD polygons of some layers of an
// object (layers: indexes into Object::layers), sampled at each position by
// the rules above; NaN where no polygon is found or no corner holds a value.
std::vector<float> sampledWeights(const mesh::Object& object, std::span<const std::uint32_t> layers,
                                  const mesh::VertexMap& map, std::span<const Position> at);

}  // namespace cli
