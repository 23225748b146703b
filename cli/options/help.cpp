/*
 * Adds to CLI11 the program's own help texts and its wording of usage errors. addExamples writes a
 * worked example into each registered command's footer, taken from its record or else from a table
 * here. After a failed parse, parseFailureText words the message and parseFailureCode picks the
 * code; both look at the exception's type and at what the CLI::App kept of the parse, so they need
 * the very app that threw. Command names are read from the app, so lists and suggestions follow
 * what was registered.
 */
#include "cli/options/help.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/options/commands.h"
#include "cli/options/error_codes.h"
#include "cli/options/map_words.h"
#include "cli/options/streams.h"
#include "cli/options/usage_failures.h"
#include "cli/system/utf8_paths.h"

namespace cli {

// A const at namespace scope has internal linkage by default; the extern declaration in help.h,
// included above, is what lets other files link to this one. The kinds, exit statuses and outcome
// words are written out by hand, so a change to kindWords(), ExitStatus or the outcome words needs
// the same change here.
const char* const programFooter =
    "Maps are named KIND:NAME wherever an option names one (--choose, --weight-map, --uv-map, --morph-map,\n"
    "--select set:, show --map, info --map): KIND is weight (the panel's weight tab: weight maps, selection\n"
    "sets and the subpatch entry), selection, subpatch, morph, uv, or a type as info prints it: WGHT, PICK,\n"
    "MNVW, MORF, SPOT, TXUV. KIND:* is every map of a kind. info's  PICK \"Top Ring\"  is --choose \"PICK:Top Ring\";\n"
    "a name that is not UTF-8 is typed as shown or as hex: and its bytes (--choose WGHT:hex:536368756c7465725fe4),\n"
    "and --names auto|utf-8|shift-jis|latin-1 says how such names read (auto: the code page they all read in).\n"
    "\n"
    "Exit status (outcome): 0 done, or unchanged when every value was as it was; 1 stopped by a message of the\n"
    "command (or no selected point with a partner), nothing-done when the chosen maps took no value,\n"
    "cancelled, or incomplete: --strict, and a point left without a partner, a chosen map without a value or a\n"
    "warning (nothing written); 2 usage; 3 file: an object file could not be read or written, or memory ran out; 4 module: it\n"
    "could not be loaded or start, or misused the host; 5 internal: brackwen itself failed. --json (or --report\n"
    "json) prints the run as one JSON document (docs/report.md) with status and outcome, also for a failure,\n"
    "which gets a stable errorCode beside its text (usage.unknown-option, object.not-lwo, map.unknown, ...).\n"
    "\n"
    "An object given as - is read from standard input; -o - writes the result to standard output, the report\n"
    "then going to standard error (JSON on one line). Several objects run at once (-j N, default the machine's\n"
    "cores), each with its report under a heading (JSON: a line each) and a summary table at the end (JSON: a\n"
    "summary line); -o DIR/ names each result after its object, --in-place replaces each; a batch needs\n"
    "--choose or --cancel, as it shows no panel. Its exit status is the worst of its objects', the highest.\n"
    "\n"
    "The weight tools (mirror, limit, prune, smooth, quantize) run the commands of BrackwenTools.p, which brackwen\n"
    "finds as it finds Brackwen.p. Weights made ready for a game engine after a transfer, in a folder holding\n"
    "arm.lwo: the transfer, the mirror across x, at most 4 weights a point adding up to 1, then 8-bit steps:\n"
    "    brackwen transfer arm.lwo --fg 2 --bg 1 --choose all -o rig.lwo\n"
    "    brackwen mirror rig.lwo --fg 2 --side +x --choose \"weight:*\" --in-place\n"
    "    brackwen limit rig.lwo --fg 2 --max 4 --choose \"weight:*\" --in-place\n"
    "    brackwen quantize rig.lwo --fg 2 --steps 255 --choose \"weight:*\" --in-place";

namespace {

// The worked examples of the commands that have no record in commands.h. Each runs as written in a folder
// holding arm.lwo, a copy of the project's examples/arm.lwo or of its LWO3 copy examples/arm-lwo3.lwo; a
// result keeps the format of the object it came from.
const std::map<std::string, std::string>& examples() {
  // Built on the first call and kept, so that the iterators addExamples gets from separate
  // examples() calls belong to the same map and may be compared.
  static const std::map<std::string, std::string> texts = {
      {"info",
       "  $ brackwen info arm.lwo --layer 2 --values\n"
       "lists layer 2 with its point numbers, the maps that hold values there and, point by point, the values.\n"
       "  $ brackwen info arm.lwo --map \"PICK:Top Ring\" --json\n"
       "tells of the selection set Top Ring alone, as JSON: every map listed as TYPE \"NAME\" is TYPE:NAME.\n"
       "  $ brackwen info arm.lwo body.lwo --map \"WGHT:*\" --json\n"
       "tells of the weight maps of two objects, read at once: a JSON line each, then a summary line.\n"
       "  $ brackwen info - --layer 1 < arm.lwo\n"
       "reads the object from standard input (\"-\"), as from a pipe."},
      {"servers",
       "  $ brackwen servers --json\n"
       "lists the servers the module file offers, class and name, as the Modeler finds them when it loads the file."},
      {"run",
       "  $ brackwen run SetWgtByDist arm.lwo --fg 1 --select points:0-3 --weight-map Falloff --arg SQRT -o squared.lwo\n"
       "runs any command of the module by its server name, here the falloff by squared distance."},
      {"show",
       "  $ brackwen show arm.lwo --fg 1 --map weight:Shoulder --view front -o shoulder.png\n"
       "draws layer 1 from the front, coloured by the weight map Shoulder."},
      {"help",
       "  $ brackwen help transfer\n"
       "tells the options of transfer, as brackwen transfer --help does."},
  };
  return texts;
}

// Without a filter, CLI11's get_subcommands() gives only the commands met while parsing; a filter
// that accepts everything gives all that were added. The functions below use both forms, so the
// difference matters.
std::vector<CLI::App*> commandsOf(CLI::App& app) {
  return app.get_subcommands([](CLI::App*) { return true; });
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}


// A word that is a module server's name, whatever its case, is answered with the command that runs
// that server. Only otherwise is a spelling close to a command's name looked for. Either way the
// full list of commands follows.
std::string notACommandText(CLI::App& app, const std::string& word) {
  std::vector<std::string> names = commandNames(app);
  std::string text = "\"" + word + "\" is not a command";
  const auto& records = moduleCommands();
  auto server = std::find_if(records.begin(), records.end(), [&](const CommandRecord& r) { return sameWord(r.server, word); });
  if (server != records.end())
    text += "; the module's command " + word + " runs as \"brackwen " + std::string(server->word) + "\"";
  else if (std::optional<std::string> near = nearestName(word, names))
    text += "; did you mean \"" + *near + "\"?";
  return text + "\nthe commands are " + joined(names) + "; brackwen help COMMAND tells more";
}

}  // namespace

// Once addHelpCommand has run, help is among these names too, and so can be suggested for a
// mistyped word.
std::vector<std::string> commandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (CLI::App* command : commandsOf(app)) names.push_back(command->get_name());
  return names;
}

CLI::App* addHelpCommand(CLI::App& app, std::string& topic) {
  CLI::App* help = app.add_subcommand("help", "tell the commands, or one command's options with an example");
  // CLI11 keeps a reference to topic and writes to it during the parse, so the string must live at
  // least that long. The argument is optional: a bare "brackwen help" leaves topic as the caller
  // set it, and printHelp takes an empty one as the program's help.
  help->add_option("command", topic, "the command to tell about");
  return help;
}

void addExamples(CLI::App& app) {
  for (CLI::App* command : commandsOf(app)) {
    std::string example;
    // The record decides when there is one, even if its examples are empty; the table is asked
    // only for commands without a record.
    if (const CommandRecord* record = commandOfWord(command->get_name())) example = record->examples;
    else if (auto found = examples().find(command->get_name()); found != examples().end()) example = found->second;
    if (example.empty()) continue;
    std::string footer = "Example, in a folder with a copy of the project's examples/arm.lwo (or of examples/arm-lwo3.lwo, the same\nobject as LWO3, named arm.lwo):\n" + example;
    // The footer already set stays beneath the example. A second call would find the first example
    // in that footer and put another above it, hence one call only, after the last command is
    // added.
    if (!command->get_footer().empty()) footer += "\n\n" + command->get_footer();
    command->footer(footer);
  }
}

// Help goes to out and the complaint about an unknown topic to err. The topic must equal a
// command's name exactly, case included.
int printHelp(CLI::App& app, const std::string& topic, std::ostream& out, std::ostream& err) {
  if (topic.empty()) {
    // app.help() would hand over to the subcommand that was parsed, here help itself, so the
    // formatter is called directly to get the program's page.
    out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return 0;
  }
  for (CLI::App* command : commandsOf(app)) {
    if (command->get_name() == topic) {
      // The program's name is passed so that the usage line shows it before the command's own
      // name.
      out << command->help(app.get_name());
      return 0;
    }
  }
  err << "brackwen: " << notACommandText(app, topic) << "\n";
  return 2;
}

// Once a command was recognised, its own usage text answers any failure. Without one, only
// leftover words and a missing requirement are reworded here, and nullopt leaves other failures to
// the caller. For "brackwen transfre arm.lwo" the first leftover word is transfre, one swap away
// from transfer, which is then suggested.
std::optional<std::string> parseFailureText(CLI::App& app, const CLI::ParseError& error) {
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  if (!app.get_subcommands().empty()) return commandUsageText(*app.get_subcommands().front(), error);
  if (!extras && dynamic_cast<const CLI::RequiredError*>(&error) == nullptr) return std::nullopt;
  // The first leftover word that is not an option is taken for the intended command. If only
  // options are left, the loop ends without an answer and the text below asks for a command.
  for (const std::string& word : app.remaining())
    if (!word.empty() && word[0] != '-') return notACommandText(app, word);
  return "name a command: " + joined(commandNames(app)) + "; brackwen help COMMAND tells more";
}

// In "--choose weight:Shoulder weight:Elbow" the second word can land among the objects; with no
// file of that name, it is reported as a map word.
std::optional<std::string> strayMapWordsText(const std::vector<std::string>& objects, bool choosing) {
  if (!choosing) return std::nullopt;
  std::vector<std::string> stray;
  for (const std::string& object : objects) {
    std::error_code error;
    const std::filesystem::path path = pathOfUtf8(object);
    // A file that exists stays an object, even one called weight:Elbow. The error_code overload
    // keeps exists() from throwing; a path that cannot be looked up counts as absent.
    if (isStream(object) || std::filesystem::exists(path, error)) continue;
    // The kind is compared without regard to case, but all and every must be written in lower
    // case.
    if (hasMapKind(object) || object == "all" || object == "every") stray.push_back(object);
  }
  if (stray.empty()) return std::nullopt;
  return joined(stray) + (stray.size() == 1 ? " is" : " are") + " no object file but read as map words after --choose\n" +
         oneMapEachText;
}

// The checks run from the most telling cause to the least, and the first that fits decides. An
// ArgumentMismatch covers both too few and too many values, so the two are told apart by the word
// "missing" in CLI11's message, which ties that branch to the library's wording.
const char* parseFailureCode(CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The true makes remaining() include words left over inside subcommands, where a command's
    // unknown options end up. A lone "-" is a stream and not an option, hence the length check: a
    // leftover "--sid" gives usage.unknown-option, a leftover "-" does not.
    for (const std::string& word : app.remaining(true))
      if (word.size() > 1 && word[0] == '-') return errorUnknownOption;
    // What is left is a plain word: with no command parsed it stands where the command belongs,
    // after a command it is an argument too many.
    return app.get_subcommands().empty() ? errorUnknownCommand : errorBadValue;
  }
  if (app.get_subcommands().empty()) return errorUnknownCommand;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return errorMissing;
  // An option without its value, or with more values than it takes.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return std::string_view(error.what()).find(" missing") != std::string_view::npos ? errorMissing : errorBadValue;
  // Two options that exclude each other, or one given without another that it needs.
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr ||
      dynamic_cast<const CLI::RequiresError*>(&error) != nullptr)
    return errorConflict;
  // Values that fail conversion or a validator end here, as does any other failure after a
  // command.
  return errorBadValue;
}

}  // namespace cli
