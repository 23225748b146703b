// What `brackwen show` draws of an object: its foreground layers' polygons as
// triangles and one map's values per triangle corner, in plain arrays. The
// only part of the picture code that reads the object itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options/names.h"
#include "cli/show/raster.h"
#include "mesh/object.h"

namespace picture {

// The kinds of map show draws, as --map names them: a selection set is a kind
// of its own (a chooser panel lists them as weights; modeler::MapKind).
enum class DrawnKind { weight, selection, morph, uv };

struct MapChoice {
  DrawnKind kind = DrawnKind::weight;
  std::string name;                   // bytes, whole
  std::vector<mesh::TypeCode> types;  // the map types to look in; empty: those of the kind
  std::string word;                   // the map word's kind, for messages: "weight", "PICK", ...
};
// A map word of cli/options/map_words.h naming one map: KIND:NAME, the kind
// drawn being the first of its types' (weight:NAME a weight map); the name as
// given, to be read against each object (cli::MapMatcher). cli::UsageError otherwise.
MapChoice parseMapChoice(const std::string& text);
// How a map of the type is drawn: WGHT and MNVW as weights, PICK as a
// selection, MORF and SPOT as morphs, TXUV as UVs.
DrawnKind drawnKindOf(mesh::TypeCode type);
const char* kindWord(DrawnKind kind);  // "weight", ...

struct Scene {
  Mesh mesh;  // morphs: the morphed shape
  // Per triangle corner: weights (NaN: no value), 1 or 0 for in or out of a
  // selection set, the distance a morph moves the point.
  std::vector<float> cornerValues;
  std::vector<float> cornerUvs;   // u, v per triangle corner; NaN: no value
  std::vector<float> pointValues; // per mesh point: its own value, without per-polygon ones
  Box bounds;                     // of every foreground point, as drawn
  bool hasMap = false;
  std::string mapType;                 // "WGHT", "PICK", "MORF", "SPOT" or "TXUV" when found
  std::vector<std::string> otherMaps;  // names of the object's maps of the chosen kind
  std::string layers;                  // the foreground as the Modeler numbers it, "2 (Target)"
  std::vector<std::uint32_t> layerIndexes;  // the same as indexes into the object's layers
  bool valuesDrawn = false;   // the map holds a value on a point of the drawn layers
  std::string layersHolding;  // the layers whose points hold its values, as layers names them; empty: none
  std::size_t polygons = 0;            // polygons drawn
};

// foreground: layer numbers as the Modeler shows them, empty for the
// lowest-numbered layer (the transfer's default foreground too); cli::UsageError for a layer the object lacks or a map of the wrong dimension.
// Curves and polygons of fewer than three corners are left out; polygons are fans from their first corner.
Scene buildScene(const mesh::Object& object, const std::vector<int>& foreground, const MapChoice& map,
                 const cli::NameReading& names);

}  // namespace picture
