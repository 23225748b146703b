// What the rows of the module's chooser panels stand for, read from the
// panel as shown: the list's heading names the kind of map, a row's entry
// text ends with the map's name and its type column tells the map's type.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "mesh/object.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"

namespace modeler {

// From the heading " (icon) Weight map", " (icon) Morph map", " (icon) UV map".
std::optional<MapKind> listedKind(const ListView& list);

// The bytes of an entry text after its leading icon markup and the blank
// that follows it: the map's name.
std::string_view listedName(std::string_view entryBytes);

// How many points hold a value of the map a row lists, by the list's kind,
// the row's type text ("", "Sel", "Sub", "Abs") and the name's bytes; none
// for a map it cannot tell.
using MapValueCounts = std::function<std::optional<std::size_t>(MapKind, std::string_view type, std::string_view name)>;

// The counts of the object's maps; the object must outlive every call.
MapValueCounts valueCountsOf(const mesh::Object& object);

}  // namespace modeler
