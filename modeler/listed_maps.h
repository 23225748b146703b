// What the rows of the module's chooser panels stand for, read from the
// panel as shown: the list's heading names the kind of map, a row's entry
// text ends with the map's name and its type column tells the map's type.
// The one reading of those rows, for the scripted user (panel_choice.h), the
// terminal (terminal_panel.h) and the command line's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/object.h"
#include "modeler/panel_toolkit.h"

namespace modeler {

// The kinds of list a chooser panel shows: a weight list also holds the
// selection sets and the subpatch weight entry, a morph list the absolute
// morphs too.
enum class MapKind { weight, morph, uv };

// From the heading " (icon) Weight map", " (icon) Morph map", " (icon) UV map".
std::optional<MapKind> listedKind(const ListView& list);

// The bytes of an entry text after its leading icon markup and the blank
// that follows it: the map's name.
std::string_view listedName(std::string_view entryBytes);

// A row's map type, by the list's kind and the row's type text ("", "Sel", "Sub", "Abs").
mesh::TypeCode listedType(MapKind kind, std::string_view typeText);

// One row of a map list, as the panel shows it.
struct ListedMap {
  int tab = -1;  // -1: the panel has no tabs
  int row = 0;
  MapKind kind = MapKind::weight;
  mesh::TypeCode type = 0;
  std::string bytes;  // the entry text as the module made it
  std::string name;   // listedName of the bytes
  std::string shown;  // as the user reads it, after the icons
  bool chosen = false;
};

struct MapList {
  int tab = -1;
  MapKind kind = MapKind::weight;
  std::vector<ListedMap> rows;  // rows of fewer than two columns left out
};

// Every map list the panel shows: without tabs the one shown, else each
// tab's, each tab chosen in turn and the last left chosen.
std::vector<MapList> listedMaps(OpenPanel& panel);

// How many points hold a value of the map a row lists, by the list's kind,
// the row's type text and the name's bytes (the subpatch entry stands for the
// object's first subpatch weight map, whatever it shows); none for a map it
// cannot tell.
using MapValueCounts = std::function<std::optional<std::size_t>(MapKind, std::string_view type, std::string_view name)>;

// The counts of the object's maps over its points before pointEnd (all of
// them by default), so that points added for a while after the counts were
// made (a sampled run's temporary layer) are not counted; each map's count
// is worked out once. The object must outlive every call.
MapValueCounts valueCountsOf(const mesh::Object& object, std::size_t pointEnd = SIZE_MAX);

}  // namespace modeler
