/*
 * Settles which layers a transfer works on and puts them into words for a person or a script.
 * Layer texts for a second object become NamedLayer entries, which stand as the background in a
 * LayerUse; without such an object both sides are read from the roles on the target's layers, so
 * those roles must be set first. The printed lines and the JSON draw on the same LayerUse. Numbers
 * are the file's plus one, while an index is a position in the layer table it came from.
 */
#include "cli/run/layer_choice.h"

#include <algorithm>

#include "cli/options/json_report.h"
#include "cli/options/names.h"
#include "cli/run/driver.h"
#include "cli/run/scene.h"

namespace cli {

void checkLayerOptions(const RunOptions& options) {
  if (options.from && !options.bg.empty())
    throw UsageError("--bg names background layers of " + options.object + ", but with --from the background is " +
                     *options.from + ": pick its layers with --from-layers N,M (its own numbers; default all)");
  if (options.fromLayers && !options.from)
    throw UsageError("--from-layers picks layers of the object given with --from; without --from, name the "
                     "background layers with --bg N,M");
}

std::vector<NamedLayer> sourceLayers(const mesh::Object& source, const std::string& numbers,
                                     const std::string& file) {
  std::vector<NamedLayer> layers;
  if (numbers.empty()) {
    for (std::size_t i = 0; i < source.layers.size(); ++i)
      layers.push_back({i, source.layers[i].number + 1, source.layers[i].name});
    return layers;
  }
  std::vector<std::uint32_t> indexes;
  try {
    // parseLayerNumbers is inside the try as well, so a malformed text gets the same prefix as a
    // layer the source lacks.
    indexes = findLayers(source, parseLayerNumbers(numbers));
  } catch (const UsageError& failure) {
    throw UsageError("--from-layers: " + file + ": " + failure.what());
  }
  // Sorting gives the source's layer order whatever order was typed, and brings repeats together,
  // which unique needs: indexes 2, 0, 2 become 0, 2.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (std::uint32_t i : indexes) layers.push_back({i, source.layers[i].number + 1, source.layers[i].name});
  return layers;
}

LayerUse layersInUse(const mesh::Object& object, bool defaultForeground, const std::optional<std::string>& source,
                     const std::vector<NamedLayer>& sourceBackground) {
  LayerUse use;
  use.defaultForeground = defaultForeground;
  use.source = source;
  for (std::size_t i = 0; i < object.layers.size(); ++i) {
    const mesh::Layer& layer = object.layers[i];
    if (layer.role == mesh::LayerRole::foreground) use.foreground.push_back({i, layer.number + 1, layer.name});
    if (layer.role == mesh::LayerRole::background && !source)
      use.background.push_back({i, layer.number + 1, layer.name});
  }
  // These entries' indexes point into the source's layers, not into object.layers, so use.index
  // must be read together with use.source.
  if (source) use.background = sourceBackground;
  return use;
}

std::string layerListText(const std::vector<NamedLayer>& layers, const std::optional<std::string>& object) {
  if (layers.empty()) return "no layer";
  std::string text = layers.size() == 1 ? "layer " : "layers ";
  for (std::size_t i = 0; i < layers.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::to_string(layers[i].number) + " " + quotedName(layers[i].name);
  if (object) text += " of " + *object;
  return text;
}

void printLayers(std::ostream& out, const LayerUse& use) {
  out << "foreground: " << layerListText(use.foreground)
      << (use.defaultForeground ? " (the first layer, as no --fg was given)" : "") << "\n";
  out << "background: " << layerListText(use.background, use.source) << "\n";
}

nlohmann::json layersJson(const LayerUse& use) {
  auto list = [](const std::vector<NamedLayer>& layers) {
    nlohmann::json json = nlohmann::json::array();
    for (const NamedLayer& layer : layers) {
      nlohmann::json entry = {{"number", layer.number}};
      putName(entry, "name", layer.name);
      json.push_back(std::move(entry));
    }
    return json;
  };
  nlohmann::json json = {{"foreground", list(use.foreground)},
                         {"defaultForeground", use.defaultForeground},
                         {"background", list(use.background)},
                         {"backgroundObject", nullptr}};
  // Stays null when the background lies in the target itself, so the key is present either way.
  if (use.source) putText(json, "backgroundObject", *use.source);
  return json;
}

}  // namespace cli
