#include "cli/run/choices.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "cli/options/exit_status.h"
#include "cli/options/names.h"

namespace cli {
namespace {

bool mapWord(const std::string& word) {
  for (const char* kind : {"weight:", "morph:", "uv:"})
    if (word.rfind(kind, 0) == 0 && word.size() > std::string(kind).size()) return true;
  return false;
}

// Which listed maps the words ask for, found through the maps' names rather
// than by asking every map of every word: a word names maps by their name or
// as the panel shows them, or asks for every map of a kind (or of all).
struct RequestedMaps {
  std::vector<bool> asked;  // per listed map
  bool allFound = true;     // every word that names a map names a listed one
};

RequestedMaps requestedMaps(const std::vector<modeler::MapRequest>& requests,
                            const std::vector<modeler::ListedMap>& listed) {
  RequestedMaps result{std::vector<bool>(listed.size(), false), true};
  std::unordered_multimap<std::string_view, std::size_t> named;
  named.reserve(2 * listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    named.emplace(listed[i].name, i);
    if (listed[i].shown != listed[i].name) named.emplace(listed[i].shown, i);
  }
  bool everyDone[4] = {};  // per kind, and [3] for every kind: a repeat asks for nothing more
  for (const modeler::MapRequest& request : requests) {
    auto ofKind = [&](const modeler::ListedMap& map) { return !request.kind || *request.kind == map.kind; };
    if (request.everyMap) {
      bool& done = everyDone[request.kind ? int(*request.kind) : 3];
      if (done || everyDone[3]) continue;
      done = true;
      for (std::size_t i = 0; i < listed.size(); ++i)
        if (ofKind(listed[i])) result.asked[i] = true;
      continue;
    }
    bool found = false;
    for (auto [at, end] = named.equal_range(request.name); at != end; ++at)
      if (ofKind(listed[at->second])) found = result.asked[at->second] = true;
    result.allFound = result.allFound && found;
  }
  return result;
}

// The rows ticked before the scripted user plays the words, tab by tab as the
// survey listed them, each row's mark read alone; the tab shown first is shown again after.
void tick(modeler::OpenPanel& panel, const std::vector<modeler::ListedMap>& maps) {
  if (maps.empty()) return;
  const modeler::PanelView first = panel.view();
  std::optional<int> shownTab;
  for (const modeler::ListedMap& map : maps) {
    if (shownTab != map.tab) {
      if (map.tab >= 0) panel.chooseTab(map.tab);
      shownTab = map.tab;
    }
    if (panel.rowChosen(map.row) == false) panel.clickRow(map.row);
  }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
}

// The maps the transfer's panel lists, tab by tab; the tab shown first is
// shown again after. The subpatch entry names the map its forecast is of.
std::vector<modeler::ListedMap> survey(modeler::OpenPanel& panel, const ForecastIndex& forecasts) {
  const modeler::PanelView first = panel.view();
  std::vector<modeler::ListedMap> listed;
  for (modeler::MapList& list : modeler::listedMaps(panel))
    for (modeler::ListedMap& map : list.rows) {
      if (map.type == mesh::typeCode("MNVW"))
        if (const MapForecast* base = forecasts.find(map.type, "")) map.name = base->name;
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
    const std::vector<MapForecast> none;
    const ForecastIndex forecasts(transfer != nullptr ? transfer->forecasts : none);
    std::vector<modeler::ListedMap> listed;
    if (transfer != nullptr) {
      transfer->panelShown = true;
      listed = survey(panel, forecasts);
    }
    std::vector<const modeler::ListedMap*> ticked;
    std::vector<modeler::ListedMap> sourceMaps;
    if (terminal) {
      for (const modeler::ListedMap& map : listed) ticked.push_back(&map);
    } else {
      const RequestedMaps requested = requestedMaps(choices.rest.requests, listed);
      // The scripted user names the maps the panel lists.
      if (!requested.allFound) return modeler::choiceDriver(choices.rest)(panel);
      for (std::size_t i = 0; i < listed.size(); ++i) {
        const modeler::ListedMap& map = listed[i];
        const MapForecast* forecast = forecasts.find(map.type, map.name);
        const bool fromSource = choices.sourceMaps && forecast != nullptr && forecast->sourceHeld > 0;
        if (fromSource) sourceMaps.push_back(map);
        if (fromSource || requested.asked[i]) {
          if (!choices.rest.cancel) ticked.push_back(&map);
        } else if (choices.sourceMaps && transfer != nullptr) {
          transfer->leftUnticked.push_back(map);
        }
      }
    }
    for (const modeler::ListedMap* map : ticked) {
      const MapForecast* forecast = forecasts.find(map->type, map->name);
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
