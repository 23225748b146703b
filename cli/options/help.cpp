#include "cli/options/help.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/options/error_codes.h"
#include "cli/options/map_words.h"
#include "cli/options/streams.h"
#include "cli/system/utf8_paths.h"

namespace cli {
namespace {

// Each runs as written in a folder holding arm.lwo, a copy of the project's examples/arm.lwo or of its LWO3
// copy examples/arm-lwo3.lwo; a result keeps the format of the object it came from.
const std::map<std::string, std::string>& examples() {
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
      {"falloff",
       "  $ brackwen falloff arm.lwo --fg 2 --select points:12-15 --weight-map Falloff -o falloff.lwo\n"
       "writes weights from 1 at point 12, the first selected, down to 0 at the farthest of points 13 to 15.\n"
       "  $ brackwen falloff - --fg 2 --select points:12-15 --weight-map Falloff -o - < arm.lwo > falloff.lwo\n"
       "the same from standard input to standard output, which then holds the object alone: the report goes to\n"
       "standard error."},
      {"transfer",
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
       "surface under it."},
      {"normalize",
       "  $ brackwen normalize arm.lwo --choose weight:Shoulder --choose weight:Elbow --in-place\n"
       "rescales the two weight maps on the points of layer 1 so that on each their weights add up to 1.\n"
       "  $ brackwen normalize arm.lwo body.lwo --choose \"weight:*\" -j 2 --in-place\n"
       "rescales every weight map of two objects, both at once, each replaced; a report each, then a table of how\n"
       "each ended, and the worst exit status. -o DIR/ would write each into DIR, named after its object."},
      {"show",
       "  $ brackwen show arm.lwo --fg 1 --map weight:Shoulder --view front -o shoulder.png\n"
       "draws layer 1 from the front, coloured by the weight map Shoulder."},
      {"help",
       "  $ brackwen help transfer\n"
       "tells the options of transfer, as brackwen transfer --help does."},
  };
  return texts;
}

// The commands that run a module server, by that server's name as the Modeler lists it.
const std::map<std::string, std::string>& commandsByServer() {
  static const std::map<std::string, std::string> names = {
      {"brackwen", "transfer"}, {"normalizewghtmap", "normalize"}, {"setwgtbydist", "falloff"}};
  return names;
}

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Edits from one word to the other: a letter put in, left out, replaced, or two neighbours swapped.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::vector<CLI::App*> commandsOf(CLI::App& app) {
  return app.get_subcommands([](CLI::App*) { return true; });
}

// The long names of a command's options and of the program's, which may follow the command.
std::vector<std::string> optionNames(CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* app = &command; app != nullptr; app = app->get_parent())
    for (const CLI::Option* option : app->get_options())
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

constexpr const char* oneMapEachText = "each --choose names one map: --choose weight:A --choose uv:B";

std::string notACommandText(CLI::App& app, const std::string& word) {
  std::vector<std::string> names = commandNames(app);
  std::string text = "\"" + word + "\" is not a command";
  auto server = commandsByServer().find(lowered(word));
  if (server != commandsByServer().end())
    text += "; the module's command " + word + " runs as \"brackwen " + server->second + "\"";
  else if (std::optional<std::string> near = nearestName(word, names))
    text += "; did you mean \"" + *near + "\"?";
  return text + "\nthe commands are " + joined(names) + "; brackwen help COMMAND tells more";
}

}  // namespace

std::vector<std::string> commandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (CLI::App* command : commandsOf(app)) names.push_back(command->get_name());
  return names;
}

CLI::App* addHelpCommand(CLI::App& app, std::string& topic) {
  CLI::App* help = app.add_subcommand("help", "tell the commands, or one command's options with an example");
  help->add_option("command", topic, "the command to tell about");
  return help;
}

void addExamples(CLI::App& app) {
  for (CLI::App* command : commandsOf(app)) {
    auto example = examples().find(command->get_name());
    if (example == examples().end()) continue;
    std::string footer = "Example, in a folder with a copy of the project's examples/arm.lwo (or of examples/arm-lwo3.lwo, the same\nobject as LWO3, named arm.lwo):\n" + example->second;
    if (!command->get_footer().empty()) footer += "\n\n" + command->get_footer();
    command->footer(footer);
  }
}

int printHelp(CLI::App& app, const std::string& topic, std::ostream& out, std::ostream& err) {
  if (topic.empty()) {
    out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return 0;
  }
  for (CLI::App* command : commandsOf(app)) {
    if (command->get_name() == topic) {
      out << command->help(app.get_name());
      return 0;
    }
  }
  err << "brackwen: " << notACommandText(app, topic) << "\n";
  return 2;
}

std::optional<std::string> parseFailureText(CLI::App& app, const CLI::ParseError& error) {
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  if (!extras && dynamic_cast<const CLI::RequiredError*>(&error) == nullptr) return std::nullopt;
  if (!app.get_subcommands().empty()) {
    if (!extras) return std::nullopt;
    CLI::App* command = app.get_subcommands().front();
    for (const std::string& word : app.remaining(true)) {  // what the command left falls through to the program
      if (word.rfind("--", 0) != 0) continue;
      if (std::optional<std::string> near = nearestName(word.substr(0, word.find('=')), optionNames(*command)))
        return std::string(error.what()) + "; did you mean " + *near + "?";
    }
    // A second map after one --choose takes the object's place, and the object is left over.
    const CLI::Option* choose = command->get_option_no_throw("--choose");
    if (choose != nullptr && choose->count() > 0) return std::string(error.what()) + "\n" + oneMapEachText;
    return std::nullopt;
  }
  for (const std::string& word : app.remaining())
    if (!word.empty() && word[0] != '-') return notACommandText(app, word);
  return "name a command: " + joined(commandNames(app)) + "; brackwen help COMMAND tells more";
}

std::optional<std::string> strayMapWordsText(const std::vector<std::string>& objects, bool choosing) {
  if (!choosing) return std::nullopt;
  std::vector<std::string> stray;
  for (const std::string& object : objects) {
    std::error_code error;
    const std::filesystem::path path = pathOfUtf8(object);
    if (isStream(object) || std::filesystem::exists(path, error)) continue;
    if (hasMapKind(object) || object == "all" || object == "every") stray.push_back(object);
  }
  if (stray.empty()) return std::nullopt;
  return joined(stray) + (stray.size() == 1 ? " is" : " are") + " no object file but read as map words after --choose\n" +
         oneMapEachText;
}

const char* parseFailureCode(CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    for (const std::string& word : app.remaining(true))
      if (word.size() > 1 && word[0] == '-') return errorUnknownOption;
    return app.get_subcommands().empty() ? errorUnknownCommand : errorBadValue;
  }
  if (app.get_subcommands().empty()) return errorUnknownCommand;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return errorMissing;
  // An option without its value, or with more values than it takes.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return std::string_view(error.what()).find(" missing") != std::string_view::npos ? errorMissing : errorBadValue;
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr ||
      dynamic_cast<const CLI::RequiresError*>(&error) != nullptr)
    return errorConflict;
  return errorBadValue;
}

std::optional<std::string> nearestName(const std::string& typed, const std::vector<std::string>& names) {
  const std::string word = lowered(typed);
  std::optional<std::string> nearest;
  std::size_t best = std::max<std::size_t>(1, std::min<std::size_t>(2, word.size() / 3)) + 1;
  for (const std::string& name : names) {
    std::size_t distance = editDistance(word, lowered(name));
    if (word.size() >= 3 && lowered(name).rfind(word, 0) == 0) distance = std::min<std::size_t>(distance, 1);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::vector<std::string> closestNames(const std::string& typed, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::string word = lowered(typed);
  const std::size_t slips = std::max<std::size_t>(1, std::min<std::size_t>(3, word.size() / 3));
  std::vector<std::pair<std::size_t, std::string>> near;  // distance, name
  for (const std::string& name : names) {
    const std::string other = lowered(name);
    const std::size_t apart = other.size() > word.size() ? other.size() - word.size() : word.size() - other.size();
    std::size_t distance = slips + 1;  // the edit distance is at least the lengths' difference: most names need no more
    if (!word.empty() && other.find(word) != std::string::npos) distance = slips;
    if (apart <= slips) distance = std::min(distance, editDistance(word, other));
    if (distance <= slips && std::none_of(near.begin(), near.end(), [&](const auto& n) { return n.second == name; }))
      near.emplace_back(distance, name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) closest.push_back(near[i].second);
  return closest;
}

}  // namespace cli
