// One line after a message of the module that says what the user can do
// about it, in the command line's terms: "not select BG Layer" gets "give the
// source layers with --bg N, or another object with --from FILE".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/commands.h"
#include "cli/run/scene.h"

namespace cli {

struct HintContext {
  PanelKind panel = PanelKind::none;  // the command's (options/commands.h)
  const LayerUse* layers = nullptr;  // the layers the run used
  std::size_t selected = 0;          // selected foreground points
  bool fromObject = false;           // the background came with --from
  bool sourceMapsChosen = false;     // --choose all
  std::vector<std::string> maps;     // the object's maps a command could use: "WGHT "Arm"", ...
  NameReading names;                 // how the object's names read
};

// None for a message that needs no hint ("done.").
std::optional<std::string> hintFor(const std::string& message, const HintContext& context);

}  // namespace cli
