// The scene a run sets up in the Modeler, and the layers it names: which
// layers are in the foreground and the background (--fg, --bg, or the layers
// of a second object given with --from and picked with --from-layers in that
// object's own numbering), which points are selected, which maps are
// current; the second object's layers brought in as background and cut away
// again; and the report that names the layers a transfer works on.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/number_lists.h"
#include "cli/options/run_options.h"
#include "cli/transfer/layer_use.h"
#include "mesh/object.h"
#include "modeler/modeler.h"

namespace cli {

// Selects points of the foreground layers only; UsageError for an unknown set or point.
void applySelection(mesh::Object& object, const Selection& selection, const NameReading& names);

struct SceneChoice {
  std::vector<int> foreground;  // empty: the first layer
  std::vector<int> background;
  Selection selection;
  std::optional<std::string> weightMap, uvMap, morphMap;
  NameReading names;  // how the object's names read
};

// Marks layer roles and selection on the object and the current maps in the settings. Without
// foreground layers, the lowest-numbered layer is the foreground. Throws UsageError and LayerNumberClash.
void applyScene(mesh::Object& object, modeler::HostSettings& settings, const SceneChoice& choice);
// UsageError "the object has no layers" for an object without any.
void checkHasLayers(const mesh::Object& object);

// The selected points of the foreground layers.
std::size_t selectedForegroundCount(const mesh::Object& object);

// The source object's layers, points, polygons and map values appended to
// target as background layers. Returns what the target had, to cut back to.
// With room reserved, the tables also hold a sampled layer as large as the
// target without moving (the addresses are reserved, not touched).
using TargetExtent = mesh::Extent;
enum class SampledLayerRoom { none, reserve };
TargetExtent appendAsBackground(mesh::Object& target, mesh::Object&& source,  // lets each table of source go as it goes
                                SampledLayerRoom room = SampledLayerRoom::none);
TargetExtent appendAsBackground(mesh::Object& target, const mesh::Object& source,  // source stays: a batch's, for every run
                                SampledLayerRoom room = SampledLayerRoom::none);
// Drops what appendAsBackground added: source layers, points, polygons, their
// values, and maps that hold no value on the target's own points.
void cutBackTo(mesh::Object& object, const TargetExtent& extent);

// UsageError for --bg together with --from, and for --from-layers without --from.
void checkLayerOptions(const RunOptions& options);

// The source object's layers that --from-layers names ("1,3-4"), in the
// source's layer order; every layer when the text is empty. UsageError for a
// layer the source lacks, naming the file and the layers it has.
std::vector<NamedLayer> sourceLayers(const mesh::Object& source, const std::string& numbers,
                                     const std::string& file, const NameReading& names);

// The layers with a role in object, after the scene is applied; with a source,
// its layers as given stand for the background.
LayerUse layersInUse(const mesh::Object& object, bool defaultForeground,
                     const std::optional<std::string>& source, const std::vector<NamedLayer>& sourceBackground);

// "foreground: layer 4 "Body" (the first layer, as no --fg was given)", then "background: ...".
void printLayers(std::ostream& out, const LayerUse& use, const NameReading& names);
// {"foreground": [{"number", "name"}], "defaultForeground", "background": [...], "backgroundObject"}
nlohmann::json layersJson(const LayerUse& use, const NameReading& names);
// "layer 2 "Target"", "layers 1 "A", 3 "B" of old.lwo"
std::string layerListText(const std::vector<NamedLayer>& layers, const NameReading& names,
                          const std::optional<std::string>& object = {});

}  // namespace cli
