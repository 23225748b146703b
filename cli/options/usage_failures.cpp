#include "cli/options/usage_failures.h"

#include <optional>
#include <string_view>
#include <vector>

#include "cli/options/map_words.h"

namespace cli {
namespace {

// The option of command, or of the program above it, that CLI11 names as name ("--fg", "object", "-j").
const CLI::Option* optionNamed(CLI::App& command, const std::string& name) {
  for (CLI::App* app = &command; app != nullptr; app = app->get_parent())
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_name() == name || option->check_name(name)) return option;
      for (const std::string& single : option->get_lnames())
        if ("--" + single == name) return option;
    }
  return nullptr;
}

// "--fg", or "the object" for an argument that is no option.
std::string shownName(const CLI::Option* option, const std::string& name) {
  if (option == nullptr || !option->get_lnames().empty() || !option->get_snames().empty()) return name;
  return "the " + name;
}

// What the option takes, from its help: " (--fg: foreground layers ...)".
std::string takes(const CLI::Option* option, const std::string& name) {
  if (option == nullptr || option->get_description().empty()) return "";
  return " (" + name + ": " + option->get_description() + ")";
}

std::string expectedOfType(const CLI::Option* option) {
  const std::string type = option != nullptr ? option->get_type_name() : "";
  if (type == "FLOAT") return "a number";
  if (type == "INT") return "a whole number";
  if (type == "UINT") return "a whole number of 0 or more";
  return "another value";
}

// "a, b, c" from CLI11's "{a,b,c}" or "{a->1,b->0} OR {1,0}".
std::string choicesIn(std::string_view text) {
  const std::size_t open = text.find('{'), close = text.find('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return "";
  std::string_view inside = text.substr(open + 1, close - open - 1);
  std::string choices;
  while (!inside.empty()) {
    const std::size_t comma = inside.find(',');
    std::string_view choice = inside.substr(0, comma);
    choice = choice.substr(0, choice.find("->"));
    choices += (choices.empty() ? "" : ", ") + std::string(choice);
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  return choices;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string validationText(CLI::App& command, const std::string& what) {
  const std::size_t colon = what.find(": ");
  if (colon == std::string::npos) return what;
  const std::string name = what.substr(0, colon);
  const std::string_view message = std::string_view(what).substr(colon + 2);
  const CLI::Option* option = optionNamed(command, name);
  if (const std::size_t notIn = message.find(" not in {"); notIn != std::string_view::npos)
    return name + " " + std::string(message.substr(0, notIn)) + ": expected one of " + choicesIn(message);
  if (startsWith(message, "Value ") && message.find(" not in range ") != std::string_view::npos) {
    const std::size_t range = message.find(" not in range ");
    return name + " " + std::string(message.substr(6, range - 6)) + ": expected a number from " +
           std::string(message.substr(range + 14)) + takes(option, name);
  }
  if (startsWith(message, "Check ") && message.find(" value in {") != std::string_view::npos) {
    const std::size_t value = message.find(" value in {");
    return name + " " + std::string(message.substr(6, value - 6)) + ": expected one of " + choicesIn(message);
  }
  return name + " " + std::string(message);  // our own validators' words: "--fg is empty; expected ..."
}

std::string extrasText(CLI::App& command, const CLI::ParseError& error) {
  const std::string name = command.get_name();
  std::vector<std::string> words = command.remaining(true);
  for (CLI::App* app = command.get_parent(); app != nullptr; app = app->get_parent())
    for (const std::string& word : app->remaining(true)) words.push_back(word);
  std::vector<std::string> optionNames;
  for (CLI::App* app = &command; app != nullptr; app = app->get_parent())
    for (const CLI::Option* option : app->get_options())
      for (const std::string& single : option->get_lnames()) optionNames.push_back("--" + single);
  for (const std::string& word : words) {
    if (word.size() < 2 || word[0] != '-') continue;
    std::string text = word + " is no option of " + name;
    if (word.rfind("--", 0) == 0)
      if (std::optional<std::string> near = nearestName(word.substr(0, word.find('=')), optionNames))
        text += "; did you mean " + *near + "?";
    return text + " (brackwen help " + name + " lists them)";
  }
  // A second map after one --choose takes the object's place, and the object is left over.
  const CLI::Option* choose = command.get_option_no_throw("--choose");
  std::string stray;
  for (const std::string& word : words) stray += (stray.empty() ? "" : " ") + word;
  if (stray.empty()) return error.what();
  std::string text = stray + ": more arguments than " + name + " takes";
  if (choose != nullptr && choose->count() > 0) text += "; " + std::string(oneMapEachText);
  return text;
}

}  // namespace

std::string commandUsageText(CLI::App& command, const CLI::ParseError& error) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return extrasText(command, error);
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && what.size() > 12 &&
      what.substr(what.size() - 12) == " is required") {
    const std::string name = what.substr(0, what.size() - 12);
    const CLI::Option* option = optionNamed(command, name);
    const std::string shown = shownName(option, name);
    return shown + " is missing" + takes(option, name);
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr && startsWith(what, "Could not convert: ")) {
    const std::size_t equals = what.find(" = ");
    if (equals != std::string::npos) {
      const std::string name = what.substr(19, equals - 19), value = what.substr(equals + 3);
      const CLI::Option* option = optionNamed(command, name);
      return name + " " + value + ": expected " + expectedOfType(option) + takes(option, name);
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return validationText(command, what);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && what.find(" required ") != std::string::npos &&
      what.size() > 8 && what.substr(what.size() - 8) == " missing") {
    const std::string name = what.substr(0, what.find(':'));
    const CLI::Option* option = optionNamed(command, name);
    return name + " needs a value" + takes(option, name);
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    const std::size_t excludes = what.find(" excludes ");
    if (excludes != std::string::npos)
      return what.substr(0, excludes) + " and " + what.substr(excludes + 10) + " do not go together: give one";
  }
  return what;
}

}  // namespace cli
