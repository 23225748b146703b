#include "panels/list_controls.h"

namespace {

// The whole record zeroed, so the host never reads an unset byte of it.
LWValue integerValue(int32_t intValue, void* pointer) {
  LWValue value = {};
  value.type = LWT_INTEGER;
  value.intv = intValue;
  value.ptr = pointer;
  return value;
}

}  // namespace

int32_t controlInt(LWControl* control, int32_t tag) {
  LWValue value = integerValue(0, nullptr);
  control->get(control, tag, &value);
  return value.intv;
}

void setControlInt(LWControl* control, int32_t tag, int32_t intValue) {
  LWValue value = integerValue(intValue, nullptr);
  control->set(control, tag, &value);
}

void setControlPointer(LWControl* control, int32_t tag, void* pointer) {
  LWValue value = integerValue(0, pointer);
  control->set(control, tag, &value);
}

void setPanelInt(LWPanelFuncs* toolkit, LWPanelID panel, int32_t tag, int32_t value) {
  toolkit->set(panel, tag, &value);
}

void applyRowClick(LWPanelFuncs* toolkit, LWControl* list, int n, int32_t* chosen, int32_t* anchor) {
  if (n <= 0) return;
  int32_t row = controlInt(list, CTL_VALUE);
  if (row < 0) row = 0;
  if (row >= n) row = n - 1;

  LWValue owner = integerValue(0, nullptr);
  list->get(list, CTL_PANEL, &owner);
  int32_t qualifiers = 0;
  toolkit->get(static_cast<LWPanelID>(owner.ptr), PAN_QUALIFIERS, &qualifiers);

  if ((qualifiers & IQ_SHIFT) != 0) {
    int32_t from = *anchor;
    if (from < 0) from = 0;
    if (from >= n) from = n - 1;
    int32_t value = chosen[from] != 0 ? 1 : 0;
    if (row < from)
      for (int32_t i = row; i < from; ++i) chosen[i] = value;
    else
      for (int32_t i = from + 1; i <= row; ++i) chosen[i] = value;
  } else {
    chosen[row] = chosen[row] != 0 ? 0 : 1;
  }
  *anchor = row;
}

void setAllChosen(int32_t* chosen, int n, int32_t value) {
  for (int i = 0; i < n; ++i) chosen[i] = value;
}

bool anyChosen(const int32_t* chosen, int n) {
  for (int i = 0; i < n; ++i)
    if (chosen[i] != 0) return true;
  return false;
}
