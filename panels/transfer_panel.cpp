#include "panels/transfer_panel.h"

#include "host/callbacks.h"
#include "host/host_version.h"
#include "host/services.h"
#include "panels/entry_texts.h"
#include "panels/list_controls.h"

namespace {

enum TransferText { weightHeading, morphHeading, uvHeading, chosenMarkText, typeHeading, subText, selText, absText, emptyText };
constexpr const char* transferFixedTexts[9] = {
    WEIGHT_HEADING_TEXT, MORPH_HEADING_TEXT, UV_HEADING_TEXT, CHOSEN_MARK_TEXT, "type", "Sub", "Sel", "Abs", "",
};
// The two later labels end in two blanks, which belong to them.
constexpr const char* transferTabLabels[4] = {"Weight", "Morph  ", "UV  ", nullptr};

enum TransferWidth : int32_t { markColumnWidth = 14, nameColumnWidth = 178, typeColumnWidth = 34 };
static_assert(markColumnWidth + nameColumnWidth + typeColumnWidth == listWidth, "the columns fill the list");

TransferPanel* stateOf(void* toolkit) {
  return toolkit != nullptr ? static_cast<TransferPanel*>(static_cast<LWPanelFuncs*>(toolkit)->user_data) : nullptr;
}

int32_t tabRowCount(void* toolkit, int tab) {
  TransferPanel* state = stateOf(toolkit);
  return state != nullptr ? state->maps->counts[tab] : 0;
}

const char* typeText(const TransferPanel& state, int tab, int32_t row) {
  const TransferMapLists& maps = *state.maps;
  const char* const* texts = state.fixedTexts;
  if (tab == weightTab) {
    if (row == 0 && maps.hasBaseEntry != 0) return texts[subText];
    if (row >= maps.weightPlainCount) return texts[selText];
  } else if (tab == morphTab) {
    if (row >= maps.morfCount) return texts[absText];
  }
  return texts[emptyText];
}

const char* tabCellText(void* toolkit, int tab, int32_t row, int32_t column) {
  TransferPanel* state = stateOf(toolkit);
  if (state == nullptr) return "";
  const char* const* texts = state->fixedTexts;
  if (row < 0) {
    switch (column) {
      case 0: return texts[chosenMarkText];
      case 1: return texts[weightHeading + tab];
      case 2: return texts[typeHeading];
      default: return texts[emptyText];
    }
  }
  const TransferMapLists& maps = *state->maps;
  if (row >= maps.counts[tab]) return texts[emptyText];
  switch (column) {
    case 0: return maps.chosen[tab][row] != 0 ? texts[chosenMarkText] : texts[emptyText];
    case 1: return state->entryTexts[tab][row];
    case 2: return typeText(*state, tab, row);
    default: return texts[emptyText];
  }
}

bool tabShown(const TransferPanel& state, int32_t tab) { return tab >= 0 && tab < state.maps->tabCount; }

void freeAllEntryTexts(TransferPanel& state) {
  freeEntryTexts(state.entryTexts[uvTab]);
  freeEntryTexts(state.entryTexts[morphTab]);
  freeEntryTexts(state.entryTexts[weightTab]);
}

}  // namespace

int32_t weightRowCount(void* toolkit) { return tabRowCount(toolkit, weightTab); }
int32_t morphRowCount(void* toolkit) { return tabRowCount(toolkit, morphTab); }
int32_t uvRowCount(void* toolkit) { return tabRowCount(toolkit, uvTab); }

const char* weightCellText(void* toolkit, int32_t row, int32_t column) {
  return tabCellText(toolkit, weightTab, row, column);
}
const char* morphCellText(void* toolkit, int32_t row, int32_t column) {
  return tabCellText(toolkit, morphTab, row, column);
}
const char* uvCellText(void* toolkit, int32_t row, int32_t column) {
  return tabCellText(toolkit, uvTab, row, column);
}

int32_t transferColumnWidth(void*, int32_t column) {
  switch (column) {
    case 0: return markColumnWidth;
    case 1: return nameColumnWidth;
    default: return typeColumnWidth;
  }
}

void showChosenTab(LWControl* tabs, void* data) {
  auto* state = static_cast<TransferPanel*>(data);
  for (LWControl* list : state->lists)
    if (list != nullptr) list->draw(list, DR_ERASE);
  int32_t tab = controlInt(tabs, CTL_VALUE);
  if (tabShown(*state, tab)) state->lists[tab]->draw(state->lists[tab], DR_RENDER);
}

void transferSetAll(LWControl* button, void* data) {
  auto* state = static_cast<TransferPanel*>(data);
  int32_t value = button == state->selectAllButton ? 1 : 0;
  int32_t tab = controlInt(state->tabs, CTL_VALUE);
  if (!tabShown(*state, tab)) return;
  setAllChosen(state->maps->chosen[tab], state->maps->counts[tab], value);
  state->lists[tab]->draw(state->lists[tab], DR_REFRESH);
}

void transferListEvent(LWControl* list, void* toolkit) {
  TransferPanel* state = stateOf(toolkit);
  for (int tab = 0; tab < state->maps->tabCount; ++tab) {
    if (list != state->lists[tab]) continue;
    TransferMapLists& maps = *state->maps;
    applyRowClick(static_cast<LWPanelFuncs*>(toolkit), list, maps.counts[tab], maps.chosen[tab], &state->anchors[tab]);
    break;
  }
  list->draw(list, DR_REFRESH);
}

int32_t transferKeys(LWPanelID panel, void* toolkit, LWDualKey key) {
  TransferPanel* state = stateOf(toolkit);
  switch (key) {
    case keyEnter:
    case keyClose: static_cast<LWPanelFuncs*>(toolkit)->close(panel); return 1;
    case keySelectAll: transferSetAll(state->selectAllButton, state); return 1;
    case keyClearAll: transferSetAll(state->clearAllButton, state); return 1;
    case keyFirstTab:
    case keyFirstTab + 1:
    case keyFirstTab + 2:
      if (!tabShown(*state, key - keyFirstTab)) return 0;
      setControlInt(state->tabs, CTL_VALUE, key - keyFirstTab);
      showChosenTab(state->tabs, state);
      return 1;
    default: return 0;
  }
}

void transferOpened(LWPanelID panel, void* toolkit) {
  setPanelInt(static_cast<LWPanelFuncs*>(toolkit), panel, PAN_X, stateOf(toolkit)->position.x);
}

int runTransferPanel(GlobalFunc* global, TransferMapLists* maps, int build) {
  auto* toolkit = findService(global, panelService);
  if (toolkit == nullptr) return 0;
  if (maps->tabCount < 2 || maps->tabCount > transferTabCount) return 0;
  LWPanelID panel = toolkit->create(maps->title, nullptr);
  if (panel == nullptr) return 0;

  TransferPanel state = {};
  toolkit->globalFun = global;
  toolkit->user_data = &state;
  desktopCentre(&state.position);
  state.fixedTexts = transferFixedTexts;
  state.maps = maps;

  const int32_t shownTabs = maps->tabCount;
  for (int tab = 0; tab < shownTabs; ++tab)
    state.entryTexts[tab] = makeEntryTexts(maps->names[tab], maps->counts[tab]);
  if (state.entryTexts[weightTab] == nullptr || state.entryTexts[morphTab] == nullptr ||
      (shownTabs > uvTab && state.entryTexts[uvTab] == nullptr)) {
    toolkit->destroy(panel);
    freeAllEntryTexts(state);
    return -2;
  }

  // The toolkit reads the tab labels and never writes them.
  const char* tabLabels[transferTabCount + 1] = {};
  for (int tab = 0; tab < shownTabs; ++tab) tabLabels[tab] = transferTabLabels[tab];
  LWTabChoiceDesc tabs = {LWT_CHOICE_TABS, tabLabels, 0};
  LWMultiListDesc weightList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, weightRowCount, weightCellText, transferColumnWidth};
  LWMultiListDesc morphList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, morphRowCount, morphCellText, transferColumnWidth};
  LWMultiListDesc uvList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, uvRowCount, uvCellText, transferColumnWidth};
  LWButtonDesc button = {LWT_BUTTON, buttonWidth, 0};
  bool utf8 = transferLabelsInUtf8(build);
  state.tabs = toolkit->addControl(panel, "TabChoiceControl", &tabs, "");
  state.lists[weightTab] = toolkit->addControl(panel, "MultiListBoxControl", &weightList, "");
  state.lists[morphTab] = toolkit->addControl(panel, "MultiListBoxControl", &morphList, "");
  if (shownTabs > uvTab) state.lists[uvTab] = toolkit->addControl(panel, "MultiListBoxControl", &uvList, "");
  state.selectAllButton = toolkit->addControl(panel, "ButtonControl", &button, selectAllLabel(utf8));
  state.clearAllButton = toolkit->addControl(panel, "ButtonControl", &button, clearAllLabel(utf8));
  // A panel the toolkit could not fill is not shown.
  if (state.tabs == nullptr || state.lists[0] == nullptr || state.lists[1] == nullptr ||
      (shownTabs > uvTab && state.lists[2] == nullptr) ||
      state.selectAllButton == nullptr || state.clearAllButton == nullptr) {
    toolkit->destroy(panel);
    freeAllEntryTexts(state);
    return 0;
  }

  LWControl* const* lists = state.lists;
  for (int tab = 0; tab < shownTabs; ++tab) setControlPointer(lists[tab], CTL_USERDATA, toolkit);
  setControlInt(state.tabs, CTL_X, -3);
  for (int tab = 0; tab < shownTabs; ++tab) setControlInt(lists[tab], CTL_X, listX);
  setControlInt(state.selectAllButton, CTL_X, selectAllX);
  setControlInt(state.clearAllButton, CTL_X, clearAllX);
  for (int tab = 0; tab < shownTabs; ++tab) setControlInt(lists[tab], CTL_Y, listY);
  setControlInt(state.tabs, CTL_Y, 0);
  setControlInt(state.selectAllButton, CTL_Y, 0);
  setControlInt(state.clearAllButton, CTL_Y, 0);
  for (int tab = 0; tab < shownTabs; ++tab) setControlInt(lists[tab], CTL_VALUE, 0);
  setControlInt(state.tabs, CTL_VALUE, 0);
  setControlPointer(state.tabs, CTL_USERDATA, &state);
  setControlPointer(state.selectAllButton, CTL_USERDATA, &state);
  setControlPointer(state.clearAllButton, CTL_USERDATA, &state);
  setControlPointer(state.selectAllButton, CTL_USERDRAW, functionAsPointer(transferSetAll));
  setControlPointer(state.clearAllButton, CTL_USERDRAW, functionAsPointer(transferSetAll));
  setControlPointer(state.tabs, CTL_USERDRAW, functionAsPointer(showChosenTab));
  for (int tab = 0; tab < shownTabs; ++tab)
    setControlPointer(lists[tab], CTL_USERDRAW, functionAsPointer(transferListEvent));

  showChosenTab(state.tabs, &state);

  toolkit->set(panel, PAN_USERDATA, toolkit);
  toolkit->set(panel, PAN_USERKEYS, functionAsPointer(transferKeys));
  toolkit->set(panel, PAN_USEROPEN, functionAsPointer(transferOpened));
  setPanelInt(toolkit, panel, PAN_W, panelWidth);
  setPanelInt(toolkit, panel, PAN_H, panelHeight);
  setPanelInt(toolkit, panel, PAN_Y, state.position.y);

  int32_t opened = toolkit->open(panel, PANF_MODAL);
  int result = 0;
  if (opened != 0) {
    int32_t chosenTabs = 0;
    for (int tab = 0; tab < shownTabs; ++tab)
      if (anyChosen(maps->chosen[tab], maps->counts[tab])) chosenTabs |= 1 << tab;
    if (chosenTabs == 0) {
      result = -1;
    } else {
      maps->chosenTabs = chosenTabs;
      result = opened;
    }
  }
  toolkit->destroy(panel);
  freeAllEntryTexts(state);
  return result;
}
