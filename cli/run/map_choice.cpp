/*
 * Turns --choose words into clicks on the transfer panel and keeps a record of what was listed,
 * ticked and left alone. The words are first split into the request for source maps and the rest
 * for the Modeler's choice driver. Once the panel opens, its tabs are surveyed, the listed maps
 * are matched with the forecasts and the words, and warnings go out; then the terminal driver or
 * the clicks answer the panel. The record is filled through a reference while this runs.
 */
#include "cli/run/map_choice.h"

#include <algorithm>

#include "cli/run/scene.h"

namespace cli {
namespace {

using mesh::typeCode;

// Needs at least one character after the colon: "uv:*" passes, "uv:" does not.
bool mapWord(const std::string& word) {
  for (const char* kind : {"weight:", "morph:", "uv:"})
    if (word.rfind(kind, 0) == 0 && word.size() > std::string(kind).size()) return true;
  return false;
}

// Nothing for another heading, which makes survey skip that tab.
std::optional<modeler::MapKind> kindOfHeading(std::string_view heading) {
  if (heading == "Weight map") return modeler::MapKind::weight;
  if (heading == "Morph map") return modeler::MapKind::morph;
  if (heading == "UV map") return modeler::MapKind::uv;
  return std::nullopt;
}

// The kind comes from the tab's heading and the type text from the row. A text that is not one of
// the special ones, the empty text included, gives the plain type of the kind: WGHT or MORF.
mesh::TypeCode rowType(modeler::MapKind kind, std::string_view typeText) {
  switch (kind) {
    case modeler::MapKind::weight:
      return typeText == "Sub" ? typeCode("MNVW") : typeText == "Sel" ? typeCode("PICK") : typeCode("WGHT");
    case modeler::MapKind::morph: return typeText == "Abs" ? typeCode("SPOT") : typeCode("MORF");
    case modeler::MapKind::uv: return typeCode("TXUV");
  }
  return 0;
}

// Whatever is neither morph nor UV counts as weight, so a weight request also reaches MNVW and
// PICK rows, which share the weight tab.
modeler::MapKind kindOf(mesh::TypeCode type) {
  if (type == typeCode("MORF") || type == typeCode("SPOT")) return modeler::MapKind::morph;
  if (type == typeCode("TXUV")) return modeler::MapKind::uv;
  return modeler::MapKind::weight;
}

// For MNVW the name is ignored and the first such forecast is taken, as the panel has one entry
// for the subpatch weight. The result points into forecasts and lives no longer than that vector.
const MapForecast* forecastOf(const std::vector<MapForecast>& forecasts, mesh::TypeCode type,
                              const std::string& name) {
  for (const MapForecast& forecast : forecasts)
    if (forecast.type == type && (forecast.name == name || type == typeCode("MNVW"))) return &forecast;
  return nullptr;
}

// An entry's map name as the module copied it, behind the icon markup: the
// bytes of the object's map, which the shown text need not be (Shift-JIS
// names are shown as UTF-8).
std::string mapName(const std::string& entry, const std::string& shown) {
  const std::string_view markup = " \x03(i:17,5) ";
  if (entry.size() >= markup.size() && entry.compare(0, markup.size(), markup) == 0) return entry.substr(markup.size());
  return shown;
}

// A view shows the tab that is current when it is taken, so a new one is read after each
// chooseTab. The tab that was open at the start is chosen again at the end, so that whoever
// answers the panel next finds it as it was.
std::vector<ListedMap> survey(modeler::OpenPanel& panel, const std::vector<MapForecast>& forecasts) {
  std::vector<ListedMap> listed;
  const modeler::PanelView first = panel.view();
  for (int tab = 0; tab < int(first.tabs.size()); ++tab) {
    panel.chooseTab(tab);
    const modeler::PanelView view = panel.view();
    if (view.lists.empty() || view.lists.front().headings.size() < 2) continue;
    const modeler::ListView& list = view.lists.front();
    std::optional<modeler::MapKind> kind = kindOfHeading(list.headings[1].afterIcons());
    if (!kind) continue;
    for (const modeler::ListRowView& row : list.rows) {
      if (row.cells.size() < 2) continue;
      // The type column may be missing; an empty text then stands for it and rowType gives the
      // plain type.
      ListedMap map{rowType(*kind, row.cells.size() > 2 ? row.cells[2].afterIcons() : ""), "",
                    std::string(row.cells[1].afterIcons()), tab, row.row};
      map.name = mapName(row.cells[1].bytes, map.shownName);
      // The row's text is a label here, not a map name, so the name comes from the forecast. The
      // empty name passed does no harm, since forecastOf does not compare names for this type.
      if (map.type == typeCode("MNVW"))
        if (const MapForecast* base = forecastOf(forecasts, map.type, "")) map.name = base->name;
      listed.push_back(std::move(map));
    }
  }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
  return listed;
}

// Both the shown name and the stored bytes are compared, so a Shift-JIS name matches whether it
// was typed as displayed or as the file holds it.
bool requested(const modeler::MapRequest& request, const ListedMap& map) {
  if (request.kind && *request.kind != kindOf(map.type)) return false;
  return request.everyMap || request.name == map.shownName || request.name == map.name;
}

// Rows are found by their row number, not by their place in the list, and a row already chosen is
// not clicked again.
void tick(modeler::OpenPanel& panel, const std::vector<ListedMap>& maps) {
  const modeler::PanelView first = panel.view();
  for (const ListedMap& map : maps) {
    panel.chooseTab(map.tab);
    const modeler::PanelView view = panel.view();
    if (view.lists.empty()) continue;
    const auto& rows = view.lists.front().rows;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.row == map.row; });
    if (row != rows.end() && !row->chosen) panel.clickRow(map.row);
  }
  if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);
}

}  // namespace

// For the transfer, "all" only sets the flag and does not reach the choice driver: "all" with
// "uv:*" gives sourceMaps and a rest of just "uv:*". For the normalization "all" passes through,
// where it means every listed row, the same as "every".
ChoiceWords parseChoiceWords(const std::vector<std::string>& words, bool cancel, bool transfer) {
  ChoiceWords choice;
  std::vector<std::string> rest;
  for (const std::string& word : words) {
    if (word == "all" && transfer) {
      choice.sourceMaps = true;
    } else if (word == "every") {
      rest.push_back("all");  // the Modeler's driver reads "all" as every listed row
    } else if (!transfer || mapWord(word) || word == "all") {
      rest.push_back(word);
    } else {
      throw UsageError("--choose takes weight:NAME, morph:NAME, uv:NAME, weight:*, morph:*, uv:*, all (the maps the "
                       "source holds values in on the matched points) or every (every map the panel lists), not \"" +
                       word + "\"");
    }
  }
  choice.rest = modeler::parsePanelChoice(rest, cancel);
  return choice;
}

modeler::PanelDriver transferPanelDriver(ChoiceWords words, modeler::PanelDriver terminal,
                                         std::vector<MapForecast> forecasts, PanelRecord& record,
                                         std::function<void(const std::string&)> warn) {
  // record is captured by reference and must outlive the returned driver; the other arguments are
  // held by the driver itself.
  return [words = std::move(words), terminal = std::move(terminal), forecasts = std::move(forecasts), &record,
          warn = std::move(warn)](modeler::OpenPanel& panel) {
    record.shown = true;
    record.listed = survey(panel, forecasts);
    std::vector<ListedMap> sourceMaps;
    // The user may tick anything on a terminal, so every listed map counts as one the run may
    // change and its warnings are told.
    if (terminal) {
      record.ticked = record.listed;
    } else {
      // A named map that the panel lacks ends the matter before any warning or click. A request
      // such as uv:* may match nothing.
      for (const modeler::MapRequest& request : words.rest.requests) {
        bool found = std::any_of(record.listed.begin(), record.listed.end(),
                                 [&](const ListedMap& map) { return requested(request, map); });
        // The Modeler's driver names the maps the panel lists.
        if (!found && !request.everyMap) return modeler::choiceDriver(words.rest)(panel);
      }
      for (const ListedMap& map : record.listed) {
        const MapForecast* forecast = forecastOf(forecasts, map.type, map.name);
        const bool fromSource = words.sourceMaps && forecast != nullptr && forecast->sourceHeld > 0;
        if (fromSource) sourceMaps.push_back(map);
        const bool asked = std::any_of(words.rest.requests.begin(), words.rest.requests.end(),
                                       [&](const modeler::MapRequest& request) { return requested(request, map); });
        // A cancelled choice leaves ticked empty, so the loop below gives no forecasts or warnings
        // for it.
        if (fromSource || asked) {
          if (!words.rest.cancel) record.ticked.push_back(map);
        } else if (words.sourceMaps) {
          record.leftUnticked.push_back(map);
        }
      }
    }
    for (const ListedMap& map : record.ticked) {
      const MapForecast* forecast = forecastOf(forecasts, map.type, map.name);
      if (forecast == nullptr) continue;
      record.forecasts.push_back(*forecast);
      for (const std::string& line : forecastWarnings(*forecast)) warn(line);
    }
    if (terminal) return terminal(panel);
    // The source's maps are ticked before the choice driver runs, because that driver gives the
    // panel its final answer.
    tick(panel, sourceMaps);
    modeler::choiceDriver(words.rest)(panel);
  };
}

}  // namespace cli
