// Layers and points as the command line names them: layer numbers as the
// Modeler shows them (the file's number + 1) in lists like "1,3-4", found in
// an object; and the points --select takes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options/exit_status.h"
#include "cli/options/names.h"
#include "mesh/object.h"

namespace cli {

// The object has two layers of a number the run names; the fault is the file's.
class LayerNumberClash : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "1,3-4": layer numbers as the Modeler shows them (the file's number + 1).
std::vector<int> parseLayerNumbers(const std::string& text);
// Object::layers indexes for Modeler layer numbers; UsageError naming the layers there are,
// LayerNumberClash naming the layers that share a number asked for.
std::vector<std::uint32_t> findLayers(const mesh::Object& object, const std::vector<int>& numbers,
                                      const NameReading& reading);
// The layer a command takes without --fg: the lowest-numbered, as findLayers
// finds it (LayerNumberClash when it has a twin); UsageError for an object without layers.
std::uint32_t defaultLayer(const mesh::Object& object, const NameReading& reading);

struct PointRange {
  std::uint32_t first = 0, last = 0;  // both included
};

struct Selection {
  enum class Kind { all, none, set, points } kind = Kind::all;
  std::string setName;                 // set: a PICK map, as the argument names it (options/map_words.h currentMapName)
  std::vector<std::uint32_t> points;   // points: point numbers as in the file, from 0
  std::vector<PointRange> ranges;      // points: and these runs of them, kept as runs whatever their length
};
// all, none, set:NAME (or a selection set in the map words: selection:NAME),
// points:12-15,20; UsageError for anything else, a
// number past the largest point number or a range that runs downward.
Selection parseSelection(const std::string& text);

}  // namespace cli
