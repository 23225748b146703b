// Whether an object read back from a written file is the object that was
// written: layers, points, polygons, and every map's point and per-polygon
// values, bit for bit. What a file does not hold is not compared: layer
// roles, selection, the modified marks, and maps without a value, which a
// file may or may not keep.
#pragma once

#include <optional>
#include <string>

#include "mesh/object.h"

namespace fuzzing {

// The first difference, said for a person; none when the two agree.
std::optional<std::string> firstDifference(const mesh::Object& written, const mesh::Object& readBack);

}  // namespace fuzzing
