#include "cli/options/option_tables.h"

#include <map>

#include <CLI/CLI.hpp>

#include "cli/options/help.h"

namespace cli {
namespace {

constexpr const char* exitStatusHelp =
    "Exit status: 0 done (or nothing to change), 1 the command stopped with a message and nothing was written\n"
    "(or, for a transfer in which no selected point has a partner, only the --unmatched-set), 2 usage error,\n"
    "3 an object file could not be read or written, or memory ran out, 4 the module could not be loaded, could\n"
    "not start (a host service or mesh edit was missing) or misused the host, 5 brackwen itself failed.\n"
    "--report json (info: also --json) prints the run as JSON, docs/report.md; a map name that is not UTF-8 is\n"
    "given as hex: and its bytes, e.g. --choose weight:hex:536368756c7465725fe4.";

// An empty word where a number or a list of numbers belongs is a slip (a
// variable that was never set, say), never "none": CLI11 would take it as no value.
CLI::Validator givenNumber(const std::string& expected) {
  return CLI::Validator(
      [expected](std::string& text) {
        return text.find_first_not_of(" \t") == std::string::npos ? "is empty; expected " + expected : std::string();
      },
      "");
}

const std::string layerList = "layer numbers, e.g. 1,3-4";

constexpr const char* splitLinksHelp =
    "replace the target even when it has other names (hard links); they keep the old object";

void addRunOptions(CLI::App* command, RunOptions& options, bool takesArgument) {
  command->add_option("object", options.object, "the LWO2 or LWO3 object to work on")->required();
  command->add_option("--fg", options.fg, "foreground layers as the Modeler numbers them, e.g. 1,3-4 (default: the first)")->check(givenNumber(layerList));
  command->add_option("--bg", options.bg, "background layers of this object, e.g. 2")->check(givenNumber(layerList));
  command->add_option("--select", options.select, "selected points: all, none, set:NAME (a selection set), points:12-15,20 (point numbers as in the file, from 0)")
      ->capture_default_str();
  command->add_option("--weight-map", options.weightMap, "the current weight map (created by the first write if missing); a name or hex:BYTES");
  command->add_option("--uv-map", options.uvMap, "the current UV map");
  command->add_option("--morph-map", options.morphMap, "the current morph map");
  if (takesArgument) command->add_option("--arg", options.argument, "the command's argument text");
  command->add_option("--host-build", options.hostBuild, "the Modeler build to emulate")->capture_default_str()->check(givenNumber("a number, 0 to 4095"))->check(CLI::Range(0, 4095))->group(emulationGroup);
  command->add_option("--host-major", options.hostMajor, "the Modeler major version to emulate")->capture_default_str()->check(givenNumber("a number, 0 to 15"))->check(CLI::Range(0, 15))->group(emulationGroup);
  command->add_option("--host-services", options.hostServices, "the service names the emulated Modeler answers: old (those of the 9.x series) or newest (only the newest of each record, as a Modeler that dropped the old ones)")
      ->transform(CLI::CheckedTransformer(std::map<std::string, modeler::ServiceNaming>{
          {"old", modeler::ServiceNaming::old}, {"newest", modeler::ServiceNaming::newest}}))
      ->default_str("old")
      ->group(emulationGroup);
  auto* out = command->add_option("-o,--output", options.output, "write the result here, in the object's own format");
  command->add_flag("--in-place", options.inPlace, "replace the object file itself")->excludes(out);
  command->add_flag("--split-links", options.splitLinks, splitLinksHelp);
  command->add_option("--report", options.report, "text or json (docs/report.md)")->check(CLI::IsMember({"text", "json"}))->capture_default_str();
}

void addChoiceOptions(CLI::App* command, RunOptions& options, const char* all) {
  command->add_option("--choose", options.choices,
                      std::string("what to tick on the panel: weight:NAME, morph:NAME, uv:NAME, KIND:* (every map of "
                                  "a kind), ") +
                          all +
                          "; repeat as needed; a NAME that is not UTF-8 as hex:BYTES (without it, and in a terminal, "
                          "the panel is shown there)")
      ->allow_extra_args(false);  // one map per --choose, so that the object may follow it
  command->add_flag("--cancel", options.cancel, "cancel the panel (after any --choose clicks)");
}

CLI::App* addShowCommand(CLI::App& app, ShowOptions& options) {
  CLI::App* show = app.add_subcommand("show", "draw a picture of a map on an object's layers as a PNG file");
  show->add_option("object", options.object, "the LWO2 or LWO3 object")->required();
  show->add_option("--fg", options.fg, "the layers to draw as the Modeler numbers them, e.g. 1,3-4 (default: the first)")->check(givenNumber(layerList));
  show->add_option("--map", options.map, "the map: weight:NAME, selection:NAME, morph:NAME or uv:NAME")->required();
  show->add_option("--view", options.view, "the view: front, back, top, bottom, left, right or persp")
      ->check(CLI::IsMember({"front", "back", "top", "bottom", "left", "right", "persp"}))
      ->capture_default_str();
  show->add_option("--size", options.size, "the picture's size in pixels, WIDTHxHEIGHT")->capture_default_str()->check(givenNumber("WIDTHxHEIGHT in pixels, e.g. 800x600"));
  show->add_option("--compare", options.compare,
                   "a second object, of either format, to draw beside the first through the same camera; a weight map also gets a "
                   "panel of the differences (second less first)");
  show->add_option("--compare-fg", options.compareFg, "the second object's layers (default: as --fg)")->check(givenNumber(layerList));
  show->add_option("-o,--output", options.output, "the PNG file to write")->required();
  show->add_flag("--split-links", options.splitLinks, splitLinksHelp);
  return show;
}

}  // namespace

void addCommands(CLI::App& app, CommandLine& line) {
  app.footer(exitStatusHelp);
  app.require_subcommand(1);
  app.fallthrough();  // --module may also follow the subcommand
  app.add_option("--module", line.modulePath,
                 "the module file (default: Brackwen.p beside this program, else in lib/brackwen beside its folder)");
  app.add_flag("-q,--quiet", line.quiet, "no progress line on the terminal during a long run");

  line.info = app.add_subcommand("info", "list an object's format, layers, vertex maps and surfaces");
  line.info->add_option("object", line.infoObject, "the LWO2 or LWO3 object")->required();
  line.info->add_option("--report", line.infoReport, "text or json (docs/report.md)")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  line.info->add_flag("--json", line.infoJson, "the same as --report json");
  line.info->add_option("--layer", line.infoLayers, "tell only of these layers, as the Modeler numbers them, e.g. 1,3-4")->check(givenNumber(layerList));
  line.info->add_flag("--values", line.infoValues, "list each map's values on the layers' points, point by point");

  line.servers = app.add_subcommand("servers", "list the module's servers");
  line.servers->add_flag("--json", line.serversJson, "print JSON");

  RunOptions& runOptions = line.runOptions;
  line.run = app.add_subcommand("run", "run any of the module's servers on an object");
  line.run->add_option("server", line.server, "the server's name, e.g. SetWgtByDist")->required();
  addRunOptions(line.run, runOptions, true);
  addChoiceOptions(line.run, runOptions, "all or every (every map the panel lists)");

  line.falloff = app.add_subcommand("falloff", "SetWgtByDist: a linear falloff from the first selected point into the current weight map");
  addRunOptions(line.falloff, runOptions, true);
  line.falloff->add_flag("--squared", runOptions.squared, "by squared distance (the argument SQRT)");

  CLI::App* transfer = line.transfer = app.add_subcommand("transfer", "Brackwen: copy maps from background layers onto coincident selected points");
  addRunOptions(transfer, runOptions, false);
  transfer->add_option("--from", runOptions.from, "take the background layers from this second object, of either format (not with --bg); only the target is written");
  transfer->add_option("--from-layers", runOptions.fromLayers, "the --from object's layers to take, in its own numbering, e.g. 1,3-4 (default: all)")->check(givenNumber(layerList));
  addChoiceOptions(transfer, runOptions,
                   "all (the maps the source holds values in on the matched points: copy everything) or every "
                   "(every map the panel lists, maps only on the target too, which the copy empties)");
  transfer->add_option("--unmatched-set", runOptions.unmatchedSet, "write the selected points without a partner into this selection set of the output (whenever there are some)");
  transfer->add_option("--tolerance", runOptions.tolerance, "pair a selected point without a partner at its place with its nearest background point within this distance (object units); positions in the output stay as they were")->check(givenNumber("a distance in object units, e.g. 0.001"));
  transfer->add_option("--sample", runOptions.sample,
                       "surface: a selected point without a partner at its place takes its values from the closest "
                       "point of the source's polygons, interpolated from their corners; positions in the output "
                       "stay as they were")
      ->check(CLI::IsMember({"surface"}));
  transfer->add_option("--max-distance", runOptions.maxDistance,
                       "with --sample surface: leave points farther than this from the source's surface without a "
                       "partner (in --unmatched-set)")
      ->check(givenNumber("a distance in object units, e.g. 0.05"));
  transfer->add_flag("--add-missing-uvs", runOptions.addMissingUvs,
                     "let chosen UV maps reach points and polygons that have no value of them yet, seams included; "
                     "values the copy cannot carry are not added");

  line.normalize = app.add_subcommand("normalize", "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point");
  addRunOptions(line.normalize, runOptions, false);
  addChoiceOptions(line.normalize, runOptions, "all or every (every map the panel lists)");

  line.show = addShowCommand(app, line.showOptions);
  line.help = addHelpCommand(app, line.helpTopic);
  addExamples(app);
}

std::vector<std::string> reportingCommands() { return {"info", "run", "falloff", "transfer", "normalize"}; }

}  // namespace cli
