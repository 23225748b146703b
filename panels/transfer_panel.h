#pragma once

#include "host/panels.h"
#include "panels/placement.h"

enum TransferTab { weightTab = 0, morphTab = 1, uvTab = 2, transferTabCount = 3 };

// What the transfer panel lists, one list per tab, with the marks of its type
// column, and where the user's choice goes: the panel writes only chosen and
// chosenTabs.
struct TransferMapLists {
  const char* const* names[transferTabCount];  // counts[tab] names each, host-owned
  int32_t* chosen[transferTabCount];           // counts[tab] + 1 ints each; nonzero: the row is chosen
  int32_t counts[transferTabCount];
  int32_t hasBaseEntry;      // nonzero: weight row 0 is the subpatch base entry, "Sub"
  int32_t weightPlainCount;  // weight rows from this one on are selection sets, "Sel"
  int32_t morfCount;         // morph rows from this one on are absolute morphs, "Abs"
  int32_t chosenTabs;        // set when the user confirms a choice: bit 1 << tab for every tab with a chosen row
  const char* title;         // the panel's title (panels/panel_titles.h)
  int32_t tabCount;          // the first tabs shown: 3, or 2 for a panel without the UV tab
};

// The modal panel on which the user chooses the maps to transfer (and, under
// its own title and without the UV tab, the maps to mirror). Returns 1
// (or what open answered) with a choice, -1 confirmed with none, -2 when its
// list texts ran out of memory, 0 cancelled or not shown.
int runTransferPanel(GlobalFunc* global, TransferMapLists* maps, int build);

// The panel's state for the duration of runTransferPanel. The tab number
// indexes lists, entryTexts, anchors and the TransferMapLists' arrays; the
// lists of tabs not shown are null.
struct TransferPanel {
  LWControl* lists[3];
  LWControl* tabs;
  LWControl* selectAllButton;
  LWControl* clearAllButton;
  const char* const* fixedTexts;  // transferFixedTexts
  char** entryTexts[3];
  int32_t anchors[3];
  TransferMapLists* maps;
  PanelPosition position;
};

// Callbacks the panel installs. The list callbacks and the key and open
// callbacks get the toolkit record; the tabs and buttons get the TransferPanel.
void showChosenTab(LWControl* tabs, void* state);
void transferSetAll(LWControl* button, void* state);
void transferListEvent(LWControl* list, void* toolkit);
int32_t transferKeys(LWPanelID panel, void* toolkit, LWDualKey key);
void transferOpened(LWPanelID panel, void* toolkit);
int32_t weightRowCount(void* toolkit);
int32_t morphRowCount(void* toolkit);
int32_t uvRowCount(void* toolkit);
const char* weightCellText(void* toolkit, int32_t row, int32_t column);
const char* morphCellText(void* toolkit, int32_t row, int32_t column);
const char* uvCellText(void* toolkit, int32_t row, int32_t column);
int32_t transferColumnWidth(void* toolkit, int32_t column);
