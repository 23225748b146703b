// The maps of the source that the transfer leaves behind: the Modeler's
// command copies weight, selection-set, subpatch-weight, morph and UV maps
// alone, so a colour map (RGB, RGBA) or a map of any other type is named,
// rather than left without a word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/object.h"

namespace cli {

struct UncopiedMap {
  mesh::TypeCode type = 0;
  std::string name;
  std::size_t points = 0;  // background points that hold a value of it, per point or per polygon
  friend bool operator==(const UncopiedMap&, const UncopiedMap&) = default;
};

// Whether the transfer copies maps of this type.
bool copiedType(mesh::TypeCode type);

// "a colour map; the transfer copies weight, selection, subpatch, morph and UV maps".
std::string whyNotCopied(mesh::TypeCode type);
// As whyNotCopied, for a type given as text ("RGBA", "RGB"); empty when the
// text is no type of four letters or digits (three: the trailing space of "RGB ").
std::string whyNotCopied(std::string_view typeText);

// The maps of a type the transfer does not copy that hold a value on a
// point of the background layers, in the object's order.
std::vector<UncopiedMap> uncopiedMaps(const mesh::Object& object);

}  // namespace cli
