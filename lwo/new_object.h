// Writing an object that has no file yet, laid out as the Modeler lays out
// its own files: TAGS; per layer LAYR, PNTS, BBOX, VMAPs, then per run of
// polygons of one type POLS, PTAG SURF and VMADs; the SURF chunks last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/object.h"

namespace lwo {

struct Surfaces {
  std::vector<std::string> names;             // TAGS, and one SURF chunk each with default settings
  std::vector<std::uint32_t> polygonSurface;  // per polygon: index into names; empty: names[0] for all
};

// Points and polygons must be grouped by layer in layer order, so that reading
// the file back gives every point and polygon its index again; maps read back
// in order of first appearance, layer by layer. Throws Error for what an LWO2
// file cannot hold.
std::vector<std::uint8_t> writeNewObject(const mesh::Object& object, const Surfaces& surfaces = {});

}  // namespace lwo
