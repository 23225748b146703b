// Every rule of --choose and --cancel: the words, and how the command line
// answers a command's chooser panel with them or hands it to the terminal.
// The rows are read through modeler/listed_maps.h, and a map word
// (options/map_words.h) ticks the rows of the maps it names, by type and
// name; the module's own click, key and result logic decide what the choice
// becomes.
//
// For the transfer, --choose all ticks the maps that the source holds values
// in on the matched points (copy everything from the old mesh), --choose
// every ticks every map the panel lists; for the normalization, all and every
// both tick every listed map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/options/map_words.h"
#include "cli/transfer/hooks.h"
#include "modeler/panel_toolkit.h"

namespace cli {

struct Choices {
  bool given = false;        // any --choose or --cancel
  bool cancel = false;       // --cancel: the ticks are made, then the panel is cancelled
  bool sourceMaps = false;   // the transfer's --choose all
  bool everyListed = false;  // every, and all of a command other than the transfer
  std::vector<MapPattern> maps;
};

// The words as given. UsageError for a word that is neither all, every nor a
// map word.
Choices parseChoices(const std::vector<std::string>& words, bool cancel, bool transfer);

// UsageError, when a command that shows a panel is given no choice and has
// no terminal to show it on.
void requireChoiceOrTerminal(const Choices& choices, bool transfer, bool terminal);

// What the panel's answer needs of the run: the object it lists the maps of
// and how their names read, the transfer's side, and where the forecast's
// warnings go.
struct PanelContext {
  const mesh::Object* object = nullptr;
  NameReading names;
  TransferRun* transfer = nullptr;  // null for a command other than the transfer
  std::function<void(const std::string&)> warn;
  // Called once the words are played and the panel confirmed, with the rows
  // ticked, as the command goes on to write; not when it is cancelled or on
  // the terminal.
  std::function<void(const std::vector<const modeler::ListedMap*>& ticked)> confirmed;
};

// Answers the panel. It surveys the rows; for a transfer it notes in the
// TransferRun what the run may change and tells each forecast warning of
// those maps through warn, before anything is clicked; then it ticks the
// maps the words name and confirms (or cancels), or hands the panel to
// terminal when that is set. A map word the panel has no row for is a
// UsageError (map.unknown), thrown before anything is clicked, which the
// toolkit keeps (rethrowDriverFailure).
modeler::PanelDriver panelAnswer(Choices choices, modeler::PanelDriver terminal, PanelContext context);

}  // namespace cli
