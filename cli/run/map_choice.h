// How the command line answers a chooser panel. For the transfer, --choose
// all ticks the maps that the source holds values in on the matched points
// (copy everything from the old mesh), --choose every ticks every map the
// panel lists, and KIND:NAME, KIND:* click as the Modeler's choice driver
// does; for the normalization, all and every both tick every listed map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/transfer/preflight.h"
#include "modeler/panel_choice.h"

namespace cli {

struct ChoiceWords {
  bool sourceMaps = false;    // the transfer's --choose all
  modeler::PanelChoice rest;  // the other words, as the Modeler's choice driver takes them
};
// UsageError for a word that is none of the forms.
ChoiceWords parseChoiceWords(const std::vector<std::string>& words, bool cancel, bool transfer);

// A map as the transfer panel lists it.
struct ListedMap {
  mesh::TypeCode type = 0;
  std::string name;       // the map's name; for the subpatch entry the first subpatch weight map's
  std::string shownName;  // as the row shows it: "SubPatch Weight" for the subpatch entry
  int tab = 0, row = 0;
};

// What the transfer's panel driver found and did, filled while the panel is open.
struct PanelRecord {
  bool shown = false;
  std::vector<ListedMap> listed;
  std::vector<ListedMap> ticked;        // what the run may change; every listed map on a terminal
  std::vector<ListedMap> leftUnticked;  // listed maps that --choose all does not tick
  std::vector<MapForecast> forecasts;   // of the maps ticked, with warnings or not
};

// Surveys the transfer panel, tells each warning of the maps the run may
// change through warn before anything is clicked, then answers the panel by
// words, or hands it to the terminal driver when terminal is set.
modeler::PanelDriver transferPanelDriver(ChoiceWords words, modeler::PanelDriver terminal,
                                         std::vector<MapForecast> forecasts, PanelRecord& record,
                                         std::function<void(const std::string&)> warn);

}  // namespace cli
