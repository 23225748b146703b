#pragma once

#include "host/panels.h"
#include "panels/placement.h"

// What a one-list weight map panel shows, and where the user's choice goes:
// the panel writes only chosen and chosenCount.
struct WeightMapList {
  const char* const* names;  // count names, host-owned
  int32_t* chosen;           // count + 1 ints; nonzero: the row is chosen
  int32_t count;
  int32_t chosenCount;  // set when the user confirms a choice: how many rows are chosen
  const char* title;    // the panel's title (panels/panel_titles.h)
};

// The modal panel on which the user chooses weight maps: NormalizeWghtMap's,
// and under their own titles the weight tools'. Results as for the transfer panel.
int runNormalizePanel(GlobalFunc* global, WeightMapList* maps, int build);

// The panel's state for the duration of runNormalizePanel.
struct NormalizePanel {
  LWControl* list;
  LWControl* selectAllButton;
  LWControl* clearAllButton;
  const char* const* fixedTexts;  // normalizeFixedTexts
  char** entryTexts;
  int32_t anchor;
  WeightMapList* maps;
  PanelPosition position;
};

// Callbacks the panel installs. The list callbacks and the key and open
// callbacks get the toolkit record; the buttons get the NormalizePanel.
void normalizeSetAll(LWControl* button, void* state);
void normalizeListEvent(LWControl* list, void* toolkit);
int32_t normalizeKeys(LWPanelID panel, void* toolkit, LWDualKey key);
void normalizeOpened(LWPanelID panel, void* toolkit);
int32_t normalizeRowCount(void* toolkit);
const char* normalizeCellText(void* toolkit, int32_t row, int32_t column);
int32_t normalizeColumnWidth(void* toolkit, int32_t column);
