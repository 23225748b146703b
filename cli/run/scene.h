// Turning command-line choices into the Modeler's state: which layers are in
// the foreground and background, which points are selected, which maps are
// current, and a second object's layers brought in as background.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lwo/reader.h"
#include "modeler/modeler.h"

namespace cli {

// A mistake in what the user asked for; the message says what and what would do.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The object has two layers of a number the run names; the fault is the file's.
class LayerNumberClash : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "1,3-4": layer numbers as the Modeler shows them (the file's number + 1).
std::vector<int> parseLayerNumbers(const std::string& text);
// Object::layers indexes for Modeler layer numbers; UsageError naming the layers there are,
// LayerNumberClash naming the layers that share a number asked for.
std::vector<std::uint32_t> findLayers(const mesh::Object& object, const std::vector<int>& numbers);

struct PointRange {
  std::uint32_t first = 0, last = 0;  // both included
};

struct Selection {
  enum class Kind { all, none, set, points } kind = Kind::all;
  std::string setName;                 // set: a PICK map, as the argument names it (cli/names.h)
  std::vector<std::uint32_t> points;   // points: point numbers as in the file, from 0
  std::vector<PointRange> ranges;      // points: and these runs of them, kept as runs whatever their length
};
// all, none, set:NAME, points:12-15,20; UsageError for anything else, a
// number past the largest point number or a range that runs downward.
Selection parseSelection(const std::string& text);
// Selects points of the foreground layers only; UsageError for an unknown set or point.
void applySelection(mesh::Object& object, const Selection& selection);

struct SceneChoice {
  std::vector<int> foreground;  // empty: the first layer
  std::vector<int> background;
  Selection selection;
  std::optional<std::string> weightMap, uvMap, morphMap;
};

// Marks layer roles and selection on the object and the current maps in the settings. Without
// foreground layers, the lowest-numbered layer is the foreground. Throws UsageError and LayerNumberClash.
void applyScene(mesh::Object& object, modeler::HostSettings& settings, const SceneChoice& choice);

// The source object's layers, points, polygons and map values appended to
// target as background layers. Returns what the target had, to cut back to.
struct TargetExtent {
  std::size_t layers = 0, points = 0, polygons = 0, maps = 0;
};
TargetExtent appendAsBackground(mesh::Object& target, const mesh::Object& source);
// Drops what appendAsBackground added: source layers, points, polygons, their
// values, and maps that hold no value on the target's own points.
void cutBackTo(mesh::Object& object, const TargetExtent& extent);

}  // namespace cli
