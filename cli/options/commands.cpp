#include "cli/options/commands.h"

#include <map>

#include <CLI/CLI.hpp>

#include "cli/options/shared_options.h"

namespace cli {
namespace {

void addTransferOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  command.add_option("--from", options.from, "take the background layers from this second object, of either format (not with --bg; - reads it from standard input); only the targets are written, each with the same source");
  command.add_option("--from-layers", options.fromLayers, "the --from object's layers to take, in its own numbering, e.g. 1,3-4 (default: all)")->check(givenNumber(layerList));
  addChoiceOptions(&command, options,
                   "all (the maps the source holds values in on the matched points: copy everything) or every "
                   "(every map the panel lists, maps only on the target too, which the copy empties)");
  command.add_option("--unmatched-set", options.unmatchedSet, "write the selected points without a partner into this selection set of the output (whenever there are some)");
  command.add_option("--tolerance", options.tolerance, "pair a selected point without a partner at its place with its nearest background point within this distance (object units); positions in the output stay as they were")->check(givenNumber("a distance in object units, e.g. 0.001"));
  command.add_option("--sample", options.sample,
                      "surface: a selected point without a partner at its place takes its values from the closest "
                      "point of the source's polygons, interpolated from their corners; positions in the output "
                      "stay as they were")
      ->check(CLI::IsMember({"surface"}));
  command.add_option("--max-distance", options.maxDistance,
                      "with --sample surface: leave points farther than this from the source's surface without a "
                      "partner (in --unmatched-set); default 5 % of the source's diagonal, none: no bound")
      ->check(givenNumber("a distance in object units, e.g. 0.05, or none"))
      ->transform(CLI::Transformer(std::map<std::string, std::string>{{"none", "inf"}}));
  command.add_flag("--add-missing-uvs,!--no-add-missing-uvs", options.addMissingUvs,
                    "(the default) let chosen UV maps reach points and polygons that have no value of them yet, "
                    "seams included, values the copy cannot carry aside; --no-add-missing-uvs: UVs are only "
                    "replaced where the target has them")
      ->default_str("on");
}

void addNormalizeOptions(CLI::App& command, CommandLine& line) {
  addChoiceOptions(&command, line.runOptions, "all or every (every map the panel lists)");
}

}  // namespace

const std::vector<CommandRecord>& moduleCommands() {
  // Each example runs as written in a folder holding arm.lwo, a copy of the project's examples/arm.lwo or of
  // its LWO3 copy examples/arm-lwo3.lwo; a result keeps the format of the object it came from.
  static const std::vector<CommandRecord> records = {
      {.word = "falloff",
       .moduleFile = "Brackwen.p",
       .server = "SetWgtByDist",
       .panel = PanelKind::none,
       .mapTypes = {"WGHT"},
       .argumentText = true,
       .argumentFlag = ArgumentFlag{"--squared", "by squared distance (the argument SQRT)", "SQRT"},
       .addOptions = nullptr,
       .summary = "SetWgtByDist: a linear falloff from the first selected point into the current weight map",
       .examples =
       "  $ brackwen falloff arm.lwo --fg 2 --select points:12-15 --weight-map Falloff -o falloff.lwo\n"
       "writes weights from 1 at point 12, the first selected, down to 0 at the farthest of points 13 to 15.\n"
       "  $ brackwen falloff - --fg 2 --select points:12-15 --weight-map Falloff -o - < arm.lwo > falloff.lwo\n"
       "the same from standard input to standard output, which then holds the object alone: the report goes to\n"
       "standard error.",
      },
      {.word = "transfer",
       .moduleFile = "Brackwen.p",
       .server = "Brackwen",
       .panel = PanelKind::transfer,
       .mapTypes = {"WGHT", "PICK", "MNVW", "MORF", "SPOT", "TXUV"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addTransferOptions,
       .summary = "Brackwen: copy maps from background layers onto coincident selected points",
       .examples =
       "  $ brackwen transfer arm.lwo --fg 2 --bg 1 --choose WGHT:Shoulder --choose uv:UV -o arm-new.lwo\n"
       "copies the weight map Shoulder and the UV map UV from layer 1 onto the points of layer 2 at the same\n"
       "places; --choose all would copy every map the source holds values in on those points, \"PICK:Top Ring\"\n"
       "the selection set, MNVW:base the subpatch weights. UV values the target lacks are added, seams too\n"
       "(--no-add-missing-uvs: only replaced); a run whose chosen maps take no value ends with exit 1 and says why.\n"
       "  $ brackwen transfer arm.lwo --fg 2 --bg 1 --choose all --json\n"
       "tells the same run as JSON: its outcome (done, unchanged, nothing-done, cancelled...), partners and changes.\n"
       "  $ brackwen transfer garment.lwo --from body.lwo --sample surface --choose all -o sleeve.lwo\n"
       "copies every map of body.lwo (a copy of examples/body.lwo, an arm) onto garment.lwo (of\n"
       "examples/garment.lwo, a sleeve modelled apart over it), each point taking the values of the arm's\n"
       "surface under it.",
      },
      {.word = "normalize",
       .moduleFile = "Brackwen.p",
       .server = "NormalizeWghtMap",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addNormalizeOptions,
       .summary = "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point",
       .examples =
       "  $ brackwen normalize arm.lwo --choose weight:Shoulder --choose weight:Elbow --in-place\n"
       "rescales the two weight maps on the points of layer 1 so that on each their weights add up to 1.\n"
       "  $ brackwen normalize arm.lwo body.lwo --choose \"weight:*\" -j 2 --in-place\n"
       "rescales every weight map of two objects, both at once, each replaced; a report each, then a table of how\n"
       "each ended, and the worst exit status. -o DIR/ would write each into DIR, named after its object.",
      },
  };
  return records;
}

const CommandRecord* commandOfWord(std::string_view word) {
  for (const CommandRecord& record : moduleCommands())
    if (record.word == word) return &record;
  return nullptr;
}

const CommandRecord* commandOfServer(std::string_view server) {
  for (const CommandRecord& record : moduleCommands())
    if (record.server == server) return &record;
  return nullptr;
}

}  // namespace cli
