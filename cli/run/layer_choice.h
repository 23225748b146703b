// The layers a transfer works on: the foreground (--fg, or the object's first
// layer), the background (--bg, or the layers of a second object given with
// --from and picked with --from-layers in that object's own numbering), and
// the report that names them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mesh/object.h"

namespace cli {

struct RunOptions;

// UsageError for --bg together with --from, and for --from-layers without --from.
void checkLayerOptions(const RunOptions& options);

struct NamedLayer {
  std::size_t index = 0;  // into the Object::layers it was found in
  int number = 0;         // as the Modeler shows it: the file's number + 1
  std::string name;
};

// The source object's layers that --from-layers names ("1,3-4"), in the
// source's layer order; every layer when the text is empty. UsageError for a
// layer the source lacks, naming the file and the layers it has.
std::vector<NamedLayer> sourceLayers(const mesh::Object& source, const std::string& numbers,
                                     const std::string& file);

struct LayerUse {
  std::vector<NamedLayer> foreground, background;
  bool defaultForeground = false;     // no --fg: the layer first in the file's numbering
  std::optional<std::string> source;  // the background's object, when it is not the target
};

// The layers with a role in object, after the scene is applied; with a source,
// its layers as given stand for the background.
LayerUse layersInUse(const mesh::Object& object, bool defaultForeground,
                     const std::optional<std::string>& source, const std::vector<NamedLayer>& sourceBackground);

// "foreground: layer 4 "Body" (the first layer, as no --fg was given)", then "background: ...".
void printLayers(std::ostream& out, const LayerUse& use);
// {"foreground": [{"number", "name"}], "defaultForeground", "background": [...], "backgroundObject"}
nlohmann::json layersJson(const LayerUse& use);
// "layer 2 "Target"", "layers 1 "A", 3 "B" of old.lwo"
std::string layerListText(const std::vector<NamedLayer>& layers, const std::optional<std::string>& object = {});

}  // namespace cli
