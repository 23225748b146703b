// Objects shaped like an artist's: a rigged, textured grid of quads as the
// old version of a model, and the same surface re-exported by another tool
// (points and polygons in another order, a rough UV layout of its own) as
// the new version the maps go onto.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "mesh/object.h"

namespace bench {

struct GridShape {
  std::uint32_t columns = 0, rows = 0;
  std::size_t pointCount() const { return std::size_t(columns) * rows; }
  std::size_t polygonCount() const { return std::size_t(columns - 1) * (rows - 1); }
};

// As square as can be, with at least pointCount points and room for the three UV seams.
GridShape gridFor(std::size_t pointCount);

inline constexpr std::array<std::string_view, 4> weightMapNames = {"Spine", "Shoulder.L", "Shoulder.R", "Hip"};
inline constexpr std::string_view selectionSetName = "Collar";
inline constexpr std::string_view subpatchWeightName = "base";  // the name the transfer writes subpatch weights under
inline constexpr std::string_view relativeMorphName = "Smile";
inline constexpr std::string_view absoluteMorphName = "Rest";
inline constexpr std::string_view uvMapName = "UV";
inline constexpr std::string_view surfaceName = "Skin";

// One layer of quads over a gently curved grid, with
//  - four weight maps, smooth bumps that leave the points far from their
//    centre without a value;
//  - a selection set (the top rows) and a subpatch weight (the border rings);
//  - a relative morph on a patch of points and an absolute morph on all;
//  - a UV map in four islands: every point has a value, and the points of the
//    three seam columns between islands carry the right-hand island's UV on
//    the polygons to their right (per-polygon values).
mesh::Object realisticSource(std::size_t pointCount);

// source's points and polygons in an order shuffled by seed (the same seed,
// the same order), the corners following their points; no map but a UV map
// of source's name, a planar projection with a value on every point.
mesh::Object shuffledTarget(const mesh::Object& source, std::uint64_t seed = 0x5eed'b7ac'3e11u);

}  // namespace bench
