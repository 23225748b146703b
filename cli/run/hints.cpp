#include "cli/run/hints.h"

#include "modeler/listing.h"
#include "module/messages.h"

namespace cli {
namespace {

std::string mapList(const std::vector<std::string>& maps) {
  if (maps.empty()) return "none";
  return modeler::cappedList(maps.size(), [&](std::size_t i) { return maps[i]; });
}

std::string selectedText(const HintContext& context) {
  std::string text = std::to_string(context.selected) + (context.selected == 1 ? " selected point" : " selected points");
  if (context.layers != nullptr) text += " of " + layerListText(context.layers->foreground, context.names);
  return text;
}

std::string backgroundText(const HintContext& context) {
  if (context.layers == nullptr) return "the background";
  return layerListText(context.layers->background, context.names, context.layers->source);
}

}  // namespace

std::optional<std::string> hintFor(const std::string& text, const HintContext& context) {
  const std::string otherLayers = context.fromObject ? "pick other layers of it with --from-layers N"
                                                     : "give other layers with --bg N, or another object with --from FILE";
  if (text == message::noBackgroundLayer) return "give the source layers with --bg N, or another object with --from FILE";
  if (text == message::emptyBackground) return "the background, " + backgroundText(context) + ", holds no points; " + otherLayers;
  if (text == message::noBackgroundPointNear) {
    if (context.selected == 0) return "no foreground point is selected; choose points with --select";
    return "no point of " + backgroundText(context) + " lies where the " + selectedText(context) + " are; " + otherLayers;
  }
  if (text == message::noUsedMap) {
    if (context.panel == PanelKind::weights)
      return "no weight map holds a value on the " + selectedText(context) + "; the object's weight maps: " +
             mapList(context.maps);
    if (context.panel == PanelKind::maps)
      return "no weight, selection, subpatch or morph map holds a value on the foreground points; the object's "
             "maps of those kinds: " + mapList(context.maps);
    return "no map holds a value on the " + selectedText(context) + " or on the points of " + backgroundText(context) +
           " near them; the object's maps: " + mapList(context.maps);
  }
  if (text == message::nothingChosen) {
    std::string why = context.sourceMapsChosen
                          ? "--choose all ticked nothing: the source holds no value on the matched points in any map "
                            "the panel lists; "
                          : "nothing was ticked on the panel; ";
    return why + "name maps with --choose KIND:NAME, or tick every listed map with --choose every";
  }
  if (text == message::tooFewWeightMaps)
    return "normalizing needs two or more weight maps; the object's weight maps: " + mapList(context.maps);
  if (text == message::noCurrentWeightMap) return "name the weight map with --weight-map NAME";
  if (text == message::tooFewPoints)
    return "select three or more foreground points with --select (set:NAME, points:I,J,K or all)";
  if (text == message::outOfMemory) return "the module ran out of memory";
  if (text == message::badMirrorArgument || text == message::badLimitArgument || text == message::badPruneArgument ||
      text == message::badSmoothArgument || text == message::badQuantizeArgument)
    return "the command's own options (see its --help) write the argument text for it";
  return std::nullopt;
}

}  // namespace cli
