#include "cli/options/option_tables.h"

#include <map>

#include <CLI/CLI.hpp>

#include "cli/options/help.h"

namespace cli {
namespace {

constexpr const char* exitStatusHelp =
    "Maps are named KIND:NAME wherever an option names one (--choose, --weight-map, --uv-map, --morph-map,\n"
    "--select set:, show --map, info --map): KIND is weight (the panel's weight tab: weight maps, selection\n"
    "sets and the subpatch entry), selection, subpatch, morph, uv, or a type as info prints it: WGHT, PICK,\n"
    "MNVW, MORF, SPOT, TXUV. KIND:* is every map of a kind. info's  PICK \"Top Ring\"  is --choose \"PICK:Top Ring\";\n"
    "a name that is not UTF-8 is typed as shown or as hex: and its bytes (--choose WGHT:hex:536368756c7465725fe4),\n"
    "and --names auto|utf-8|shift-jis|latin-1 says how such names read (auto: the code page they all read in).\n"
    "\n"
    "Exit status (outcome): 0 done, or unchanged when every value was as it was; 1 stopped by a message of the\n"
    "command (or no selected point with a partner), nothing-done when the chosen maps took no value, or\n"
    "cancelled; 2 usage; 3 file: an object file could not be read or written, or memory ran out; 4 module: it\n"
    "could not be loaded or start, or misused the host; 5 internal: brackwen itself failed. --json (or --report\n"
    "json) prints the run as one JSON document (docs/report.md) with status and outcome, also for a failure,\n"
    "which gets a stable errorCode beside its text (usage.unknown-option, object.not-lwo, map.unknown, ...).\n"
    "\n"
    "An object given as - is read from standard input; -o - writes the result to standard output, the report\n"
    "then going to standard error (JSON on one line). Several objects run at once (-j N, default the machine's\n"
    "cores), each with its report under a heading (JSON: a line each) and a summary table at the end (JSON: a\n"
    "summary line); -o DIR/ names each result after its object, --in-place replaces each; a batch needs\n"
    "--choose or --cancel, as it shows no panel. Its exit status is the worst of its objects', the highest.";

void addReportOptions(CLI::App* command, CommandLine& line) {
  command->add_flag("--json", line.json, "print what the command did as one JSON document (docs/report.md)");
  command->add_option("--report", line.report, "text or json; --report json is --json")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
}

constexpr const char* namesHelp =
    "how names that are not UTF-8 are shown and matched: auto (UTF-8, else the code page all the object's other "
    "names read in: Shift-JIS, else Latin-1), utf-8, shift-jis or latin-1";

void addNamesOption(CLI::App* command, std::string& names) {
  command->add_option("--names", names, namesHelp)
      ->check(CLI::IsMember({"auto", "utf-8", "shift-jis", "latin-1"}))
      ->capture_default_str();
}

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

constexpr const char* objectsHelp =
    "the LWO2 or LWO3 objects: one, or several (each run on its own, -j at once, with a report each and a summary); "
    "- reads one from standard input";

void addObjectsOption(CLI::App* command, CommandLine& line) {
  command->add_option("object", line.objects, objectsHelp)->required();
  command->add_option("-j,--jobs", line.jobs, "with several objects, how many run at once (default: the machine's cores)")
      ->check(CLI::Range(1u, 4096u));
}

void addRunOptions(CLI::App* command, CommandLine& line, bool takesArgument) {
  RunOptions& options = line.runOptions;
  addObjectsOption(command, line);
  command->add_option("--fg", options.fg, "foreground layers as the Modeler numbers them, e.g. 1,3-4 (default: the first)")->check(givenNumber(layerList));
  command->add_option("--bg", options.bg, "background layers of this object, e.g. 2")->check(givenNumber(layerList));
  command->add_option("--select", options.select, "selected points: all, none, set:NAME (a selection set), points:12-15,20 (point numbers as in the file, from 0)")
      ->capture_default_str();
  command->add_option("--weight-map", options.weightMap, "the current weight map (created by the first write if missing): NAME, weight:NAME or WGHT:NAME; a NAME that is not UTF-8 also as hex:BYTES");
  command->add_option("--uv-map", options.uvMap, "the current UV map: NAME, uv:NAME or TXUV:NAME");
  command->add_option("--morph-map", options.morphMap, "the current morph map: NAME, morph:NAME, MORF:NAME or SPOT:NAME");
  addNamesOption(command, options.names);
  if (takesArgument) command->add_option("--arg", options.argument, "the command's argument text");
  command->add_option("--host-build", options.hostBuild, "the Modeler build to emulate")->capture_default_str()->check(givenNumber("a number, 0 to 4095"))->check(CLI::Range(0, 4095))->group(emulationGroup);
  command->add_option("--host-major", options.hostMajor, "the Modeler major version to emulate")->capture_default_str()->check(givenNumber("a number, 0 to 15"))->check(CLI::Range(0, 15))->group(emulationGroup);
  command->add_option("--host-services", options.hostServices, "the service names the emulated Modeler answers: old (those of the 9.x series) or newest (only the newest of each record, as a Modeler that dropped the old ones)")
      ->transform(CLI::CheckedTransformer(std::map<std::string, modeler::ServiceNaming>{
          {"old", modeler::ServiceNaming::old}, {"newest", modeler::ServiceNaming::newest}}))
      ->default_str("old")
      ->group(emulationGroup);
  auto* out = command->add_option("-o,--output", options.output,
                                  "write the result here, in the object's own format: a file, a folder (DIR/: each "
                                  "result named after its object, as for several objects), or - for standard output");
  command->add_flag("--in-place", options.inPlace, "replace each object file itself")->excludes(out);
  command->add_flag("--split-links", options.splitLinks, splitLinksHelp);
}

void addChoiceOptions(CLI::App* command, RunOptions& options, const char* all) {
  command->add_option("--choose", options.choices,
                      std::string("what to tick on the panel: KIND:NAME or KIND:* (every map of a kind), KIND one of "
                                  "weight (the weight tab: weights, selection sets, the subpatch entry), selection, "
                                  "subpatch, morph, uv, or a type: WGHT, PICK, MNVW, MORF, SPOT, TXUV; ") +
                          all +
                          "; repeat as needed; a NAME that is not UTF-8 as hex:BYTES (without it, and in a terminal, "
                          "the panel is shown there)")
      ->allow_extra_args(false);  // one map per --choose, so that the object may follow it
  command->add_flag("--cancel", options.cancel, "cancel the panel (after any --choose clicks)");
}

CLI::App* addShowCommand(CLI::App& app, CommandLine& line) {
  ShowOptions& options = line.showOptions;
  CLI::App* show = app.add_subcommand("show", "draw a picture of a map on an object's layers as a PNG file");
  addObjectsOption(show, line);
  show->add_option("--fg", options.fg, "the layers to draw as the Modeler numbers them, e.g. 1,3-4 (default: the first)")->check(givenNumber(layerList));
  show->add_option("--map", options.map, "the map: KIND:NAME, e.g. weight:NAME, selection:NAME, morph:NAME, uv:NAME or a type such as PICK:NAME")->required();
  show->add_option("--view", options.view, "the view: front, back, top, bottom, left, right or persp")
      ->check(CLI::IsMember({"front", "back", "top", "bottom", "left", "right", "persp"}))
      ->capture_default_str();
  show->add_option("--size", options.size, "the picture's size in pixels, WIDTHxHEIGHT")->capture_default_str()->check(givenNumber("WIDTHxHEIGHT in pixels, e.g. 800x600"));
  show->add_option("--compare", options.compare,
                   "a second object, of either format, to draw beside the first through the same camera; a weight map also gets a "
                   "panel of the differences (second less first)");
  show->add_option("--compare-fg", options.compareFg, "the second object's layers (default: as --fg)")->check(givenNumber(layerList));
  show->add_option("-o,--output", options.output,
                   "the PNG file to write, a folder (DIR/: each picture named after its object, NAME.png, as for "
                   "several objects), or - for standard output")
      ->required();
  show->add_flag("--split-links", options.splitLinks, splitLinksHelp);
  addNamesOption(show, options.names);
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
  addObjectsOption(line.info, line);
  line.info->add_option("--layer", line.infoLayers, "tell only of these layers, as the Modeler numbers them, e.g. 1,3-4")->check(givenNumber(layerList));
  line.info->add_flag("--values", line.infoValues, "list each map's values on the layers' points, point by point");
  line.info->add_option("--map", line.infoMap, "tell only of this map, or of every map of a kind: KIND:NAME or KIND:* (as --choose names them)");
  addNamesOption(line.info, line.infoNames);

  line.servers = app.add_subcommand("servers", "list the module's servers");

  RunOptions& runOptions = line.runOptions;
  line.run = app.add_subcommand("run", "run any of the module's servers on an object");
  line.run->add_option("server", line.server, "the server's name, e.g. SetWgtByDist")->required();
  addRunOptions(line.run, line, true);
  addChoiceOptions(line.run, runOptions, "all or every (every map the panel lists)");

  line.falloff = app.add_subcommand("falloff", "SetWgtByDist: a linear falloff from the first selected point into the current weight map");
  addRunOptions(line.falloff, line, true);
  line.falloff->add_flag("--squared", runOptions.squared, "by squared distance (the argument SQRT)");

  CLI::App* transfer = line.transfer = app.add_subcommand("transfer", "Brackwen: copy maps from background layers onto coincident selected points");
  addRunOptions(transfer, line, false);
  transfer->add_option("--from", runOptions.from, "take the background layers from this second object, of either format (not with --bg; - reads it from standard input); only the targets are written, each with the same source");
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
                       "partner (in --unmatched-set); default 5 % of the source's diagonal, none: no bound")
      ->check(givenNumber("a distance in object units, e.g. 0.05, or none"))
      ->transform(CLI::Transformer(std::map<std::string, std::string>{{"none", "inf"}}));
  transfer->add_flag("--add-missing-uvs,!--no-add-missing-uvs", runOptions.addMissingUvs,
                     "(the default) let chosen UV maps reach points and polygons that have no value of them yet, "
                     "seams included, values the copy cannot carry aside; --no-add-missing-uvs: UVs are only "
                     "replaced where the target has them")
      ->default_str("on");

  line.normalize = app.add_subcommand("normalize", "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point");
  addRunOptions(line.normalize, line, false);
  addChoiceOptions(line.normalize, runOptions, "all or every (every map the panel lists)");

  line.show = addShowCommand(app, line);
  for (CLI::App* command : {line.info, line.servers, line.run, line.falloff, line.transfer, line.normalize, line.show})
    addReportOptions(command, line);
  line.help = addHelpCommand(app, line.helpTopic);
  addExamples(app);
}

std::vector<std::string> reportingCommands() {
  return {"info", "servers", "run", "falloff", "transfer", "normalize", "show"};
}

}  // namespace cli
