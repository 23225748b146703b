#include "cli/run/choices.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "cli/options/exit_status.h"
#include "modeler/listed_maps.h"

namespace cli {
namespace {

using RowKey = std::pair<mesh::TypeCode, std::string>;

// The maps the panel lists, tab by tab; the tab shown first is shown again
// after. The subpatch entry names the map it stands for, the object's first
// subpatch weight map.
std::vector<modeler::ListedMap> survey(modeler::OpenPanel& panel, const mesh::Object& object) {
  const modeler::PanelView first = panel.view();
  const mesh::VertexMap* subpatch = object.mapAt(mesh::typeCode("MNVW"), 0);
  std::vector<modeler::ListedMap> listed;
  for (modeler::MapList& list : modeler::listedMaps(panel))
    for (modeler::ListedMap& map : list.rows) {
      if (map.type == mesh::typeCode("MNVW") && subpatch != nullptr) map.name = subpatch->name();
      listed.push_back(std::move(map));
    }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
  return listed;
}

// Why a map the words name has no row, in the words of the command's panel.
std::string notListedText(const MapRef& map, const mesh::Object& object, const modeler::PanelView& view,
                          bool transfer, const NameReading& reading) {
  const std::string named = mesh::typeText(map.type) + " " + describedName(map.name, reading);
  const std::string panel = "the panel \"" + view.title.shown + "\"";
  if (!transfer && map.type != mesh::typeCode("WGHT")) return panel + " lists weight maps only, not " + named;
  const mesh::VertexMap* subpatch = object.mapAt(mesh::typeCode("MNVW"), 0);
  if (map.type == mesh::typeCode("MNVW") && subpatch != nullptr && subpatch->name() != map.name)
    return panel + " lists only the object's first subpatch weight map, MNVW " + describedName(subpatch->name(), reading) +
           ", not " + named;
  return panel + " does not list " + named + ": it holds no value on the selected points" +
         (transfer ? " or on the background points at their places" : "");
}

// The rows each map word names; a word without a row is a UsageError.
std::set<std::size_t> wantedRows(const std::vector<MapPattern>& patterns, const std::vector<modeler::ListedMap>& listed,
                                 const modeler::PanelView& view, const PanelContext& context) {
  std::map<RowKey, std::vector<std::size_t>> byName;
  std::map<mesh::TypeCode, std::vector<std::size_t>> byType;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    byName[{listed[i].type, listed[i].name}].push_back(i);
    byType[listed[i].type].push_back(i);
  }
  std::set<std::size_t> wanted;
  const MapNames mapNames(*context.object, context.names);
  for (const MapPattern& pattern : patterns) {
    const MapMatcher matcher(mapNames, pattern);
    bool found = false;
    for (mesh::TypeCode type : pattern.types) {
      const std::vector<std::string> names = matcher.answersTo();
      if (pattern.everyMap) {
        if (auto rows = byType.find(type); rows != byType.end()) wanted.insert(rows->second.begin(), rows->second.end());
        continue;
      }
      for (const std::string& name : names)
        if (auto rows = byName.find({type, name}); rows != byName.end()) {
          wanted.insert(rows->second.begin(), rows->second.end());
          found = true;
        }
    }
    if (found || pattern.everyMap) continue;
    for (mesh::TypeCode type : pattern.types)
      if (context.object->findMap(type, matcher.name()) != nullptr)
        throw UsageError(errorMapUnknown, notListedText({type, matcher.name()}, *context.object, view,
                                                        context.transfer != nullptr, context.names));
    std::vector<MapRef> rows;
    for (const modeler::ListedMap& map : listed) rows.push_back({map.type, map.name});
    throw UsageError(errorMapUnknown,
                     unknownMapText(matcher, rows, context.names, "on the panel \"" + view.title.shown + "\""));
  }
  return wanted;
}

// Ticks the rows, tab by tab, each once; the tab shown first is shown again after.
void tick(modeler::OpenPanel& panel, const std::vector<const modeler::ListedMap*>& maps) {
  const modeler::PanelView first = panel.view();
  std::map<int, std::vector<int>> rowsByTab;
  for (const modeler::ListedMap* map : maps)
    if (!map->chosen) rowsByTab[map->tab].push_back(map->row);
  for (const auto& [tab, rows] : rowsByTab) {
    if (tab >= 0) panel.chooseTab(tab);
    for (int row : rows) panel.clickRow(row);
  }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
}

}  // namespace

Choices parseChoices(const std::vector<std::string>& words, bool cancel, bool transfer) {
  Choices choices;
  choices.given = !words.empty() || cancel;
  choices.cancel = cancel;
  for (const std::string& word : words) {
    if (word == "all" && transfer) {
      choices.sourceMaps = true;
    } else if (word == "every" || word == "all") {
      choices.everyListed = true;
    } else if (hasMapKind(word)) {
      choices.maps.push_back(parseMapPattern(word, "--choose"));
    } else if (const std::string why = whyNotCopied(std::string_view(word).substr(0, word.find(':')));
               transfer && word.find(':') != std::string::npos && !why.empty()) {
      throw UsageError("--choose " + word + ": not copied: " + why);
    } else {
      throw UsageError(std::string("--choose takes KIND:NAME or KIND:* (KIND: weight, selection, subpatch, morph, uv, "
                                   "or a type: WGHT, PICK, MNVW, MORF, SPOT, TXUV), ") +
                       (transfer ? "all (the maps the source holds values in on the matched points) or every (every "
                                   "map the panel lists)"
                                 : "all or every (every map the panel lists)") +
                       ", not \"" + word + "\"");
    }
  }
  return choices;
}

void requireChoiceOrTerminal(const Choices& choices, bool transfer, bool terminal) {
  if (choices.given || terminal) return;
  throw UsageError(errorNoChoice,
                   std::string("say what to choose on the panel with --choose (KIND:NAME such as weight:NAME or "
                               "uv:NAME, KIND:*, ") +
                       (transfer ? "all: the maps the source holds on the matched points, every: every map listed"
                                 : "all") +
                       ") or --cancel, or run in a terminal to choose on the panel itself");
}

modeler::PanelDriver panelAnswer(Choices choices, modeler::PanelDriver terminal, PanelContext context) {
  return [choices = std::move(choices), terminal = std::move(terminal),
          context = std::move(context)](modeler::OpenPanel& panel) {
    TransferRun* transfer = context.transfer;
    const modeler::PanelView view = panel.view();
    const std::vector<modeler::ListedMap> listed = survey(panel, *context.object);
    const std::vector<MapForecast> none;
    const ForecastIndex forecasts(transfer != nullptr ? transfer->forecasts : none);
    if (transfer != nullptr) transfer->panelShown = true;
    auto forecastOf = [&](const modeler::ListedMap& map) { return forecasts.find(map.type, map.name); };

    std::vector<const modeler::ListedMap*> ticked;
    if (terminal) {
      for (const modeler::ListedMap& map : listed) ticked.push_back(&map);
    } else {
      const std::set<std::size_t> wanted = wantedRows(choices.maps, listed, view, context);
      for (std::size_t i = 0; i < listed.size(); ++i) {
        const modeler::ListedMap& map = listed[i];
        const MapForecast* forecast = forecastOf(map);
        const bool fromSource = choices.sourceMaps && forecast != nullptr && forecast->sourceHeld > 0;
        if (fromSource || choices.everyListed || wanted.count(i) > 0) ticked.push_back(&map);
        else if (choices.sourceMaps && transfer != nullptr) transfer->leftUnticked.push_back(map);
      }
    }
    if (transfer != nullptr && !choices.cancel) {
      for (const modeler::ListedMap* map : ticked) {
        const MapForecast* forecast = forecastOf(*map);
        if (forecast == nullptr) continue;
        transfer->tickedForecasts.push_back(*forecast);
        for (const std::string& line : forecastWarnings(*forecast, transfer->names)) context.warn(line);
      }
    }
    if (terminal) return terminal(panel);
    tick(panel, ticked);
    if (choices.cancel) {
      panel.cancel();
      return;
    }
    panel.pressKey(modeler::enterKey);
    if (context.confirmed) context.confirmed(ticked);
  };
}

}  // namespace cli
