#include "panels/transfer_panel.h"

#include "host/callbacks.h"
#include "module/host_version.h"
#include "panels/entry_texts.h"
#include "panels/list_controls.h"

namespace {

enum TransferText { weightHeading, morphHeading, uvHeading, chosenMarkText, typeHeading, subText, selText, absText, emptyText };
constexpr const char* transferFixedTexts[9] = {
    WEIGHT_HEADING_TEXT, MORPH_HEADING_TEXT, UV_HEADING_TEXT, CHOSEN_MARK_TEXT, "type", "Sub", "Sel", "Abs", "",
};
// The two later labels end in two blanks, which belong to them.
constexpr const char* transferTabLabels[4] = {"Weight", "Morph  ", "UV  ", nullptr};

constexpr int groupCount = 3;

enum TransferWidth : int32_t { markColumnWidth = 14, nameColumnWidth = 178, typeColumnWidth = 34 };
static_assert(markColumnWidth + nameColumnWidth + typeColumnWidth == listWidth, "the columns fill the list");

TransferPanel* stateOf(void* toolkit) {
  return toolkit != nullptr ? static_cast<TransferPanel*>(static_cast<LWPanelFuncs*>(toolkit)->user_data) : nullptr;
}

int32_t groupRowCount(void* toolkit, int group) {
  TransferPanel* state = stateOf(toolkit);
  return state != nullptr ? state->catalog->groups[group].count : 0;
}

const char* typeText(const TransferPanel& state, int group, int32_t row) {
  const MapCatalog& catalog = *state.catalog;
  const char* const* texts = state.fixedTexts;
  if (group == weightGroup) {
    if (row == 0 && (catalog.catalogFlags & catalogHasBaseEntry) != 0) return texts[subText];
    if (row >= catalog.weightPlainCount) return texts[selText];
  } else if (group == morphGroup) {
    if (row >= catalog.morfCount) return texts[absText];
  }
  return texts[emptyText];
}

const char* groupCellText(void* toolkit, int group, int32_t row, int32_t column) {
  TransferPanel* state = stateOf(toolkit);
  if (state == nullptr) return "";
  const char* const* texts = state->fixedTexts;
  if (row < 0) {
    switch (column) {
      case 0: return texts[chosenMarkText];
      case 1: return texts[weightHeading + group];
      case 2: return texts[typeHeading];
      default: return texts[emptyText];
    }
  }
  const MapGroup& entries = state->catalog->groups[group];
  if (row >= entries.count) return texts[emptyText];
  switch (column) {
    case 0: return entries.chosen[row] != 0 ? texts[chosenMarkText] : texts[emptyText];
    case 1: return state->entryTexts[group][row];
    case 2: return typeText(*state, group, row);
    default: return texts[emptyText];
  }
}

bool tabInRange(int32_t tab) { return tab >= 0 && tab < groupCount; }

void freeAllEntryTexts(TransferPanel& state) {
  freeEntryTexts(state.entryTexts[uvGroup]);
  freeEntryTexts(state.entryTexts[morphGroup]);
  freeEntryTexts(state.entryTexts[weightGroup]);
}

}  // namespace

int32_t weightRowCount(void* toolkit) { return groupRowCount(toolkit, weightGroup); }
int32_t morphRowCount(void* toolkit) { return groupRowCount(toolkit, morphGroup); }
int32_t uvRowCount(void* toolkit) { return groupRowCount(toolkit, uvGroup); }

const char* weightCellText(void* toolkit, int32_t row, int32_t column) {
  return groupCellText(toolkit, weightGroup, row, column);
}
const char* morphCellText(void* toolkit, int32_t row, int32_t column) {
  return groupCellText(toolkit, morphGroup, row, column);
}
const char* uvCellText(void* toolkit, int32_t row, int32_t column) {
  return groupCellText(toolkit, uvGroup, row, column);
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
  for (LWControl* list : state->lists) list->draw(list, DR_ERASE);
  int32_t tab = controlInt(tabs, CTL_VALUE);
  if (tabInRange(tab)) state->lists[tab]->draw(state->lists[tab], DR_RENDER);
}

void transferSetAll(LWControl* button, void* data) {
  auto* state = static_cast<TransferPanel*>(data);
  int32_t value = button == state->selectAllButton ? 1 : 0;
  int32_t tab = controlInt(state->tabs, CTL_VALUE);
  if (!tabInRange(tab)) return;
  MapGroup& group = state->catalog->groups[tab];
  setAllChosen(group.chosen, group.count, value);
  state->lists[tab]->draw(state->lists[tab], DR_REFRESH);
}

void transferListEvent(LWControl* list, void* toolkit) {
  TransferPanel* state = stateOf(toolkit);
  for (int group = 0; group < groupCount; ++group) {
    if (list != state->lists[group]) continue;
    MapGroup& entries = state->catalog->groups[group];
    applyRowClick(static_cast<LWPanelFuncs*>(toolkit), list, entries.count, entries.chosen, &state->anchors[group]);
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
      setControlInt(state->tabs, CTL_VALUE, key - keyFirstTab);
      showChosenTab(state->tabs, state);
      return 1;
    default: return 0;
  }
}

void transferOpened(LWPanelID panel, void* toolkit) {
  setPanelInt(static_cast<LWPanelFuncs*>(toolkit), panel, PAN_X, stateOf(toolkit)->position.x);
}

int runTransferPanel(GlobalFunc* global, MapCatalog* catalog, int build) {
  auto* toolkit = static_cast<LWPanelFuncs*>(global(LWPANELFUNCS_GLOBAL, 0));
  if (toolkit == nullptr) return 0;
  LWPanelID panel = toolkit->create("Brackwen(BGtoFG)", nullptr);
  if (panel == nullptr) return 0;

  TransferPanel state = {};
  toolkit->globalFun = global;
  toolkit->user_data = &state;
  desktopCentre(&state.position);
  state.fixedTexts = transferFixedTexts;
  state.catalog = catalog;

  for (int group = 0; group < groupCount; ++group)
    state.entryTexts[group] = makeEntryTexts(catalog->groups[group].names, catalog->groups[group].count);
  if (state.entryTexts[weightGroup] == nullptr || state.entryTexts[morphGroup] == nullptr ||
      state.entryTexts[uvGroup] == nullptr) {
    toolkit->destroy(panel);
    freeAllEntryTexts(state);
    return -2;
  }

  // The toolkit reads the tab labels and never writes them.
  LWTabChoiceDesc tabs = {LWT_CHOICE_TABS, const_cast<const char**>(transferTabLabels), 0};
  LWMultiListDesc weightList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, weightRowCount, weightCellText, transferColumnWidth};
  LWMultiListDesc morphList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, morphRowCount, morphCellText, transferColumnWidth};
  LWMultiListDesc uvList = {LWT_MULTILIST, listWidth, listVisibleRows, 0, uvRowCount, uvCellText, transferColumnWidth};
  LWButtonDesc button = {LWT_BUTTON, buttonWidth, 0};
  bool utf8 = transferLabelsInUtf8(build);
  state.tabs = toolkit->addControl(panel, "TabChoiceControl", &tabs, "");
  state.lists[weightGroup] = toolkit->addControl(panel, "MultiListBoxControl", &weightList, "");
  state.lists[morphGroup] = toolkit->addControl(panel, "MultiListBoxControl", &morphList, "");
  state.lists[uvGroup] = toolkit->addControl(panel, "MultiListBoxControl", &uvList, "");
  state.selectAllButton = toolkit->addControl(panel, "ButtonControl", &button, selectAllLabel(utf8));
  state.clearAllButton = toolkit->addControl(panel, "ButtonControl", &button, clearAllLabel(utf8));
  // A panel the toolkit could not fill is not shown.
  if (state.tabs == nullptr || state.lists[0] == nullptr || state.lists[1] == nullptr || state.lists[2] == nullptr ||
      state.selectAllButton == nullptr || state.clearAllButton == nullptr) {
    toolkit->destroy(panel);
    freeAllEntryTexts(state);
    return 0;
  }

  for (LWControl* list : state.lists) setControlPointer(list, CTL_USERDATA, toolkit);
  setControlInt(state.tabs, CTL_X, -3);
  for (LWControl* list : state.lists) setControlInt(list, CTL_X, listX);
  setControlInt(state.selectAllButton, CTL_X, selectAllX);
  setControlInt(state.clearAllButton, CTL_X, clearAllX);
  for (LWControl* list : state.lists) setControlInt(list, CTL_Y, listY);
  setControlInt(state.tabs, CTL_Y, 0);
  setControlInt(state.selectAllButton, CTL_Y, 0);
  setControlInt(state.clearAllButton, CTL_Y, 0);
  for (LWControl* list : state.lists) setControlInt(list, CTL_VALUE, 0);
  setControlInt(state.tabs, CTL_VALUE, 0);
  setControlPointer(state.tabs, CTL_USERDATA, &state);
  setControlPointer(state.selectAllButton, CTL_USERDATA, &state);
  setControlPointer(state.clearAllButton, CTL_USERDATA, &state);
  setControlPointer(state.selectAllButton, CTL_USERDRAW, functionAsPointer(transferSetAll));
  setControlPointer(state.clearAllButton, CTL_USERDRAW, functionAsPointer(transferSetAll));
  setControlPointer(state.tabs, CTL_USERDRAW, functionAsPointer(showChosenTab));
  for (LWControl* list : state.lists) setControlPointer(list, CTL_USERDRAW, functionAsPointer(transferListEvent));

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
    int32_t bits = 0;
    if (anyChosen(catalog->groups[weightGroup].chosen, catalog->groups[weightGroup].count)) bits |= catalogWeightChosen;
    if (anyChosen(catalog->groups[morphGroup].chosen, catalog->groups[morphGroup].count)) bits |= catalogMorphChosen;
    if (anyChosen(catalog->groups[uvGroup].chosen, catalog->groups[uvGroup].count)) bits |= catalogUvChosen;
    if (bits == 0) {
      result = -1;
    } else {
      catalog->catalogFlags |= bits;
      result = opened;
    }
  }
  toolkit->destroy(panel);
  freeAllEntryTexts(state);
  return result;
}
