// A chooser panel as a screen of text lines, sized to the terminal: the
// title, the tabs and buttons and the list's headings stay on top, the
// status and key lines at the bottom, and the list's rows scroll between
// them. Names take the width the other columns leave.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "modeler/panel_toolkit.h"

namespace modeler {

struct ScreenSize {
  int columns = 80;
  int rows = 24;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// What the terminal shows beside the panel's own state.
struct PanelScreenState {
  int cursor = 0;  // the row under the cursor
  int first = 0;   // the top row shown
  std::string status;
  std::vector<std::optional<std::size_t>> valueCounts;  // per row of the list: its map's points; empty: no column
  std::size_t tickedOnOtherTabs = 0;  // rows ticked on the tabs not shown, for the status's count
};

// The most a panel draws into, whatever the terminal's size: no panel needs
// more, and a window of 65535 x 65535 cells would otherwise cost gigabytes
// and seconds a screen. A larger terminal shows the panel in its top left
// corner, the rest of it cleared.
inline constexpr int maxPanelColumns = 1000;
inline constexpr int maxPanelRows = 500;
// size held to those bounds.
ScreenSize panelSize(ScreenSize size);

// How many rows of the list the screen has room for, at least 1.
int listRowsShown(const PanelView& view, ScreenSize size);

// The top row to show: first, moved as little as keeps the cursor in view
// and the list filling the room it has.
int firstRowShown(int first, int cursor, int rowCount, int shownRows);

// One screen: UTF-8 lines without line ends or escape sequences, none
// reaching the terminal's last column (so that none leaves the terminal
// waiting to wrap or scrolls it), panelSize(size).rows of them; a screen of
// fewer than 5 rows gets 5 all the same: title, tabs, headings, one row and
// the key line.
std::vector<std::string> drawPanelScreen(const PanelView& view, const PanelScreenState& state, ScreenSize size);

// The screen as the text a VT terminal draws it from: each line over the
// last screen's, cleared to its end, so that the screen never goes blank
// between two keys.
std::string vtScreenText(const std::vector<std::string>& lines);

// The mark after a name that is not UTF-8, naming the code page it was read as.
inline constexpr std::string_view shiftJisMark = " [Shift-JIS]";
inline constexpr std::string_view latin1Mark = " [Latin-1]";

}  // namespace modeler
