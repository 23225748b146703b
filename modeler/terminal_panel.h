// A chooser panel shown in a terminal: its tabs, the list of the current
// tab with chosen marks, type column and each map's point count, and its
// buttons, redrawn after every key. Keys of the terminal's own: arrows (or
// j, k) move the cursor, PageUp, PageDown, Home and End move it by a screen
// or to either end, Space clicks the row under it, s and Shift+arrows click
// with Shift held, Tab and Left/Right choose another tab, Esc cancels
// (through the panel's key handler first, as the Modeler does), Ctrl-C and
// the end of input cancel. Every other key goes to the panel's key handler:
// Enter, d, q, w, 1, 2 and 3 on the module's panels.
#pragma once

#include <memory>

#include "modeler/listed_maps.h"
#include "modeler/panel_toolkit.h"
#include "modeler/terminal_device.h"

namespace modeler {

// Shows the panel on the terminal, which stays open while the driver
// lives; counts, if given, tells each listed map's points.
PanelDriver terminalDriver(std::shared_ptr<TerminalDevice> terminal, MapValueCounts counts = {});

}  // namespace modeler
