#include "cli/run/choices.h"

#include <algorithm>
#include <string_view>

#include "cli/options/exit_status.h"
#include "cli/options/names.h"

namespace cli {
namespace {

bool mapWord(const std::string& word) {
  for (const char* kind : {"weight:", "morph:", "uv:"})
    if (word.rfind(kind, 0) == 0 && word.size() > std::string(kind).size()) return true;
  return false;
}

bool requested(const modeler::MapRequest& request, const modeler::ListedMap& map) {
  if (request.kind && *request.kind != map.kind) return false;
  return request.everyMap || request.name == map.shown || request.name == map.name;
}

// The rows ticked before the scripted user plays the words; the tab shown first is shown again after.
void tick(modeler::OpenPanel& panel, const std::vector<modeler::ListedMap>& maps) {
  const modeler::PanelView first = panel.view();
  for (const modeler::ListedMap& map : maps) {
    panel.chooseTab(map.tab);
    const modeler::PanelView view = panel.view();
    if (view.lists.empty()) continue;
    const auto& rows = view.lists.front().rows;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.row == map.row; });
    if (row != rows.end() && !row->chosen) panel.clickRow(map.row);
  }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
}

// The maps the transfer's panel lists, tab by tab; the tab shown first is
// shown again after. The subpatch entry names the map its forecast is of.
std::vector<modeler::ListedMap> survey(modeler::OpenPanel& panel, const std::vector<MapForecast>& forecasts) {
  const modeler::PanelView first = panel.view();
  std::vector<modeler::ListedMap> listed;
  for (modeler::MapList& list : modeler::listedMaps(panel))
    for (modeler::ListedMap& map : list.rows) {
      if (map.type == mesh::typeCode("MNVW"))
        if (const MapForecast* base = forecastOf(forecasts, map.type, "")) map.name = base->name;
      listed.push_back(std::move(map));
    }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
  return listed;
}

}  // namespace

std::vector<std::string> choicesFromArguments(const std::vector<std::string>& words) {
  std::vector<std::string> choices;
  choices.reserve(words.size());
  for (const std::string& word : words) {
    std::size_t colon = word.find(':');
    if (colon == std::string::npos || word.compare(colon + 1, std::string::npos, "*") == 0) {
      choices.push_back(word);
      continue;
    }
    choices.push_back(word.substr(0, colon + 1) + nameFromArgument(std::string_view(word).substr(colon + 1)));
  }
  return choices;
}

Choices parseChoices(const std::vector<std::string>& words, bool cancel, bool transfer) {
  Choices choices;
  choices.given = !words.empty() || cancel;
  choices.rest.cancel = cancel;
  for (const std::string& word : choicesFromArguments(words)) {
    if (word == "all" && transfer) {
      choices.sourceMaps = true;
    } else if (word == "every") {
      choices.rest.requests.push_back({std::nullopt, "", true});  // every listed map, of every kind
    } else if (!transfer || mapWord(word) || word == "all") {
      for (const modeler::MapRequest& request : modeler::parsePanelChoice({word}, false).requests)
        choices.rest.requests.push_back(request);
    } else {
      throw UsageError("--choose takes weight:NAME, morph:NAME, uv:NAME, weight:*, morph:*, uv:*, all (the maps the "
                       "source holds values in on the matched points) or every (every map the panel lists), not \"" +
                       word + "\"");
    }
  }
  return choices;
}

void requireChoiceOrTerminal(const Choices& choices, bool transfer, bool terminal) {
  if (choices.given || terminal) return;
  throw UsageError(std::string("say what to choose on the panel with --choose (weight:NAME, morph:NAME, uv:NAME, "
                               "KIND:*, ") +
                   (transfer ? "all: the maps the source holds on the matched points, every: every map listed"
                             : "all") +
                   ") or --cancel, or run in a terminal to choose on the panel itself");
}

modeler::PanelDriver panelAnswer(Choices choices, modeler::PanelDriver terminal, TransferRun* transfer,
                                 std::function<void(const std::string&)> warn) {
  return [choices = std::move(choices), terminal = std::move(terminal), transfer,
          warn = std::move(warn)](modeler::OpenPanel& panel) {
    // Only the transfer's answer reads the rows: for its forecasts and its --choose all.
    const std::vector<MapForecast> forecasts = transfer != nullptr ? transfer->forecasts : std::vector<MapForecast>{};
    std::vector<modeler::ListedMap> listed;
    if (transfer != nullptr) {
      transfer->panelShown = true;
      listed = survey(panel, forecasts);
    }
    std::vector<modeler::ListedMap> ticked, sourceMaps;
    if (terminal) {
      ticked = listed;
    } else {
      for (const modeler::MapRequest& request : choices.rest.requests) {
        bool found = std::any_of(listed.begin(), listed.end(),
                                 [&](const modeler::ListedMap& map) { return requested(request, map); });
        // The scripted user names the maps the panel lists.
        if (!found && !request.everyMap) return modeler::choiceDriver(choices.rest)(panel);
      }
      for (const modeler::ListedMap& map : listed) {
        const MapForecast* forecast = forecastOf(forecasts, map.type, map.name);
        const bool fromSource = choices.sourceMaps && forecast != nullptr && forecast->sourceHeld > 0;
        if (fromSource) sourceMaps.push_back(map);
        const bool asked = std::any_of(choices.rest.requests.begin(), choices.rest.requests.end(),
                                       [&](const modeler::MapRequest& request) { return requested(request, map); });
        if (fromSource || asked) {
          if (!choices.rest.cancel) ticked.push_back(map);
        } else if (choices.sourceMaps && transfer != nullptr) {
          transfer->leftUnticked.push_back(map);
        }
      }
    }
    for (const modeler::ListedMap& map : ticked) {
      const MapForecast* forecast = forecastOf(forecasts, map.type, map.name);
      if (forecast == nullptr) continue;  // none without a transfer
      transfer->tickedForecasts.push_back(*forecast);
      for (const std::string& line : forecastWarnings(*forecast)) warn(line);
    }
    if (terminal) return terminal(panel);
    tick(panel, sourceMaps);
    modeler::choiceDriver(choices.rest)(panel);
  };
}

}  // namespace cli
