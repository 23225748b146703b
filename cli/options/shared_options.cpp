#include "cli/options/shared_options.h"

#include <map>

#include <CLI/CLI.hpp>

namespace cli {
namespace {

constexpr const char* namesHelp =
    "how names that are not UTF-8 are shown and matched: auto (UTF-8, else the code page all the object's other "
    "names read in: Shift-JIS, else Latin-1), utf-8, shift-jis or latin-1";

constexpr const char* objectsHelp =
    "the LWO2 or LWO3 objects: one, or several (each run on its own, -j at once, with a report each and a summary); "
    "- reads one from standard input";

}  // namespace

void addReportOptions(CLI::App* command, CommandLine& line) {
  command->add_flag("--json", line.json, "print what the command did as one JSON document (docs/report.md)");
  command->add_option("--report", line.report, "text or json; --report json is --json")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  command->add_flag("--strict", line.strict,
                    "exit 1 (outcome incomplete), writing nothing, when the run falls short: a selected point left "
                    "without a partner, a chosen map the source holds no value of, any warning");
}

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

}  // namespace cli
