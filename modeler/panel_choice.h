// A user who answers a chooser panel from a script of map words, as the
// command line's --choose and --cancel give them: "weight:NAME",
// "morph:NAME", "uv:NAME", "KIND:*" and "all" become clicks on the rows whose
// entry text ends with the name (modeler/listed_maps.h reads the rows), then
// Enter; a cancel cancels instead. The module's own click, key and result
// logic decide what the choice becomes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "modeler/listed_maps.h"
#include "modeler/panel_toolkit.h"

namespace modeler {

struct MapRequest {
  std::optional<MapKind> kind;  // none: every kind ("all")
  std::string name;             // unused when everyMap
  bool everyMap = false;
};

struct PanelChoice {
  std::vector<MapRequest> requests;
  bool cancel = false;  // the clicks are made, then the panel is cancelled
};

// A usage error: a malformed --choose, or a map the panel does not list
// (the message names the maps it does list).
class ChoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

PanelChoice parsePanelChoice(const std::vector<std::string>& choose, bool cancel);  // throws ChoiceError

// Plays the choice on the panel. A request the panel cannot answer throws
// ChoiceError before anything is clicked; the toolkit then closes the panel
// as cancelled and keeps the error for PanelToolkit::rethrowDriverFailure().
PanelDriver choiceDriver(PanelChoice choice);

}  // namespace modeler
