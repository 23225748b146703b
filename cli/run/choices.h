// Every rule of --choose and --cancel: the words, and how the command line
// answers a command's chooser panel with them or hands it to the terminal.
// The rows are read through modeler/listed_maps.h; the clicks the words name
// are the Modeler's scripted user's (modeler/panel_choice.h), so that the
// module's own click, key and result logic decide what the choice becomes.
//
// For the transfer, --choose all ticks the maps that the source holds values
// in on the matched points (copy everything from the old mesh), --choose
// every ticks every map the panel lists; for the normalization, all and every
// both tick every listed map. KIND:NAME and KIND:* click as the scripted user
// does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/transfer/hooks.h"
#include "modeler/panel_choice.h"

namespace cli {

struct Choices {
  bool given = false;         // any --choose or --cancel
  bool sourceMaps = false;    // the transfer's --choose all
  modeler::PanelChoice rest;  // the other words, as the scripted user takes them
};

// "KIND:NAME" words of --choose with NAME read by nameFromArgument
// (options/names.h); "all" and "KIND:*" as they are. The panel then matches
// the bytes, or the name as it shows it.
std::vector<std::string> choicesFromArguments(const std::vector<std::string>& words);

// The words as given (choicesFromArguments reads their names). UsageError
// for a word that is none of the transfer's forms; modeler::ChoiceError for
// one the scripted user cannot take.
Choices parseChoices(const std::vector<std::string>& words, bool cancel, bool transfer);

// UsageError, when a command that shows a panel is given no choice and has
// no terminal to show it on.
void requireChoiceOrTerminal(const Choices& choices, bool transfer, bool terminal);

// Answers the panel. It surveys the rows; for a transfer it notes in the
// TransferRun what the run may change and tells each forecast warning of
// those maps through warn, before anything is clicked; then it plays the
// words, or hands the panel to terminal when that is set.
modeler::PanelDriver panelAnswer(Choices choices, modeler::PanelDriver terminal, TransferRun* transfer,
                                 std::function<void(const std::string&)> warn);

}  // namespace cli
