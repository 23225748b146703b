#include "panels/normalize_panel.h"

#include "host/callbacks.h"
#include "host/host_version.h"
#include "host/services.h"
#include "panels/entry_texts.h"
#include "panels/list_controls.h"

namespace {

enum NormalizeText { headingText, chosenMarkText, emptyText };
constexpr const char* normalizeFixedTexts[3] = {WEIGHT_HEADING_TEXT, CHOSEN_MARK_TEXT, ""};

enum NormalizeWidth : int32_t { markColumnWidth = 14, nameColumnWidth = 212 };
static_assert(markColumnWidth + nameColumnWidth == listWidth, "the columns fill the list");

NormalizePanel* stateOf(void* toolkit) {
  return toolkit != nullptr ? static_cast<NormalizePanel*>(static_cast<LWPanelFuncs*>(toolkit)->user_data) : nullptr;
}

}  // namespace

int32_t normalizeRowCount(void* toolkit) {
  NormalizePanel* state = stateOf(toolkit);
  return state != nullptr ? state->maps->count : 0;
}

const char* normalizeCellText(void* toolkit, int32_t row, int32_t column) {
  NormalizePanel* state = stateOf(toolkit);
  if (state == nullptr) return "";
  const char* const* texts = state->fixedTexts;
  if (row < 0) return column == 0 ? texts[chosenMarkText] : texts[headingText];
  const WeightMapList& maps = *state->maps;
  if (row >= maps.count) return texts[emptyText];
  switch (column) {
    case 0: return maps.chosen[row] != 0 ? texts[chosenMarkText] : texts[emptyText];
    case 1: return state->entryTexts[row];
    default: return texts[emptyText];
  }
}

int32_t normalizeColumnWidth(void*, int32_t column) { return column == 0 ? markColumnWidth : nameColumnWidth; }

void normalizeSetAll(LWControl* button, void* data) {
  auto* state = static_cast<NormalizePanel*>(data);
  setAllChosen(state->maps->chosen, state->maps->count, button == state->selectAllButton ? 1 : 0);
  state->list->draw(state->list, DR_REFRESH);
}

void normalizeListEvent(LWControl* list, void* toolkit) {
  NormalizePanel* state = stateOf(toolkit);
  WeightMapList& maps = *state->maps;
  applyRowClick(static_cast<LWPanelFuncs*>(toolkit), list, maps.count, maps.chosen, &state->anchor);
  list->draw(list, DR_REFRESH);
}

int32_t normalizeKeys(LWPanelID panel, void* toolkit, LWDualKey key) {
  NormalizePanel* state = stateOf(toolkit);
  switch (key) {
    case keyEnter:
    case keyClose: static_cast<LWPanelFuncs*>(toolkit)->close(panel); return 1;
    case keySelectAll: normalizeSetAll(state->selectAllButton, state); return 1;
    case keyClearAll: normalizeSetAll(state->clearAllButton, state); return 1;
    default: return 0;
  }
}

void normalizeOpened(LWPanelID panel, void* toolkit) {
  setPanelInt(static_cast<LWPanelFuncs*>(toolkit), panel, PAN_X, stateOf(toolkit)->position.x);
}

int runNormalizePanel(GlobalFunc* global, WeightMapList* maps, int build) {
  auto* toolkit = findService(global, panelService);
  if (toolkit == nullptr) return 0;
  LWPanelID panel = toolkit->create(maps->title, nullptr);
  if (panel == nullptr) return 0;

  NormalizePanel state = {};
  toolkit->globalFun = global;
  toolkit->user_data = &state;
  desktopCentre(&state.position);
  state.fixedTexts = normalizeFixedTexts;
  state.maps = maps;

  state.entryTexts = makeEntryTexts(maps->names, maps->count);
  if (state.entryTexts == nullptr) {
    toolkit->destroy(panel);
    return -2;
  }

  LWMultiListDesc list = {LWT_MULTILIST, listWidth, listVisibleRows, 0, normalizeRowCount, normalizeCellText, normalizeColumnWidth};
  LWButtonDesc button = {LWT_BUTTON, buttonWidth, 0};
  bool utf8 = normalizeLabelsInUtf8(build);
  state.list = toolkit->addControl(panel, "MultiListBoxControl", &list, "");
  state.selectAllButton = toolkit->addControl(panel, "ButtonControl", &button, selectAllLabel(utf8));
  state.clearAllButton = toolkit->addControl(panel, "ButtonControl", &button, clearAllLabel(utf8));
  // A panel the toolkit could not fill is not shown.
  if (state.list == nullptr || state.selectAllButton == nullptr || state.clearAllButton == nullptr) {
    toolkit->destroy(panel);
    freeEntryTexts(state.entryTexts);
    return 0;
  }

  setControlPointer(state.list, CTL_USERDATA, toolkit);
  setControlInt(state.list, CTL_X, listX);
  setControlInt(state.selectAllButton, CTL_X, selectAllX);
  setControlInt(state.clearAllButton, CTL_X, clearAllX);
  setControlInt(state.list, CTL_Y, listY);
  setControlInt(state.selectAllButton, CTL_Y, 0);
  setControlInt(state.clearAllButton, CTL_Y, 0);
  setControlInt(state.list, CTL_VALUE, 0);
  setControlPointer(state.selectAllButton, CTL_USERDATA, &state);
  setControlPointer(state.clearAllButton, CTL_USERDATA, &state);
  setControlPointer(state.selectAllButton, CTL_USERDRAW, functionAsPointer(normalizeSetAll));
  setControlPointer(state.clearAllButton, CTL_USERDRAW, functionAsPointer(normalizeSetAll));
  setControlPointer(state.list, CTL_USERDRAW, functionAsPointer(normalizeListEvent));

  toolkit->set(panel, PAN_USERDATA, toolkit);
  toolkit->set(panel, PAN_USERKEYS, functionAsPointer(normalizeKeys));
  toolkit->set(panel, PAN_USEROPEN, functionAsPointer(normalizeOpened));
  setPanelInt(toolkit, panel, PAN_W, panelWidth);
  setPanelInt(toolkit, panel, PAN_H, panelHeight);
  setPanelInt(toolkit, panel, PAN_Y, state.position.y);

  int32_t opened = toolkit->open(panel, PANF_MODAL);
  int result = 0;
  if (opened != 0) {
    int32_t count = 0;
    for (int32_t i = 0; i < maps->count; ++i)
      if (maps->chosen[i] != 0) ++count;
    if (count == 0) {
      result = -1;
    } else {
      maps->chosenCount = count;
      result = opened;
    }
  }
  toolkit->destroy(panel);
  freeEntryTexts(state.entryTexts);
  return result;
}
