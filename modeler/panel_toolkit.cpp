#include "modeler/panel_toolkit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/callbacks.h"
#include "modeler/host_records.h"

namespace modeler {

// A control as the module holds it: the host record first, so that the
// module's LWControl* is the address of this state.
struct ControlState {
  LWControl host{};
  PanelState* owner = nullptr;
  std::size_t index = 0;  // into PanelRecord::controls
};

struct PanelState {
  PanelToolkit* toolkit = nullptr;
  PanelRecord record;
  std::vector<std::unique_ptr<ControlState>> controls;
  bool isOpen = false;
  std::int32_t result = 0;

  LWPanelID id() { return reinterpret_cast<LWPanelID>(this); }
  ControlRecord& recordOf(const ControlState& control) { return record.controls[control.index]; }
};

namespace {

// The toolkit that create() and the control functions reach: the C records
// carry no pointer back to it.
thread_local PanelToolkit* currentToolkit = nullptr;

const char* textOr(const char* text, const char* fallback) { return text != nullptr ? text : fallback; }

void reportTrappedCall(HostRecord record, std::size_t slot);

}  // namespace

// The C side of the toolkit: every entry checks its arguments and reports
// misuse instead of trusting the module.
struct ToolkitAccess {
  static PanelToolkit* toolkit() { return currentToolkit; }

  // An entry as the module calls it: an exception (memory running out) must
  // not reach the module's C code, so it is kept for rethrowDriverFailure and
  // the entry answers nothing.
  template <typename Function, Function Entry>
  struct Guard;
  template <typename Result, typename... Arguments, Result (*Entry)(Arguments...)>
  struct Guard<Result (*)(Arguments...), Entry> {
    static Result call(Arguments... arguments) {
      try {
        return Entry(arguments...);
      } catch (...) {
        PanelToolkit* toolkit = currentToolkit;
        if (toolkit != nullptr && !toolkit->driverFailure_) toolkit->driverFailure_ = std::current_exception();
        if constexpr (!std::is_void_v<Result>) return Result{};
      }
    }
  };
  template <auto Entry>
  static constexpr auto guarded = &Guard<decltype(Entry), Entry>::call;
  static void report(PanelToolkit& toolkit, std::string operation, std::string what) {
    toolkit.reportMisuse(std::move(operation), std::move(what));
  }

  static PanelState* findPanel(PanelToolkit& toolkit, LWPanelID id, const char* operation) {
    for (auto& panel : toolkit.panels_) {
      if (panel->id() != id) continue;
      if (panel->record.destroyed) {
        toolkit.reportMisuse(operation, "called on a panel that was destroyed");
        return nullptr;
      }
      return panel.get();
    }
    toolkit.reportMisuse(operation, id == nullptr ? "called with a null panel" : "called with a panel never created");
    return nullptr;
  }

  static ControlState* findControl(PanelToolkit& toolkit, LWControl* control, const char* operation) {
    for (auto& panel : toolkit.panels_) {
      for (auto& state : panel->controls) {
        if (&state->host != control) continue;
        if (panel->record.destroyed) {
          toolkit.reportMisuse(operation, "called on a control of a panel that was destroyed");
          return nullptr;
        }
        return state.get();
      }
    }
    toolkit.reportMisuse(operation, control == nullptr ? "called with a null control" : "called with a control never added");
    return nullptr;
  }

  static LWPanelID create(const char* title, void* reserved) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return nullptr;
    toolkit->noteCall("create");
    toolkit->checkRecord();
    if (title == nullptr) toolkit->reportMisuse("create", "called without a title");
    if (reserved != nullptr) toolkit->reportMisuse("create", "called with a non-null second argument");
    auto panel = std::make_unique<PanelState>();
    panel->toolkit = toolkit;
    panel->record.title = textOr(title, "");
    toolkit->panels_.push_back(std::move(panel));
    return toolkit->panels_.back()->id();
  }

  static void destroy(LWPanelID id) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("destroy");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "destroy");
    if (panel == nullptr) return;
    if (panel->isOpen) {
      toolkit->reportMisuse("destroy", "called while the panel is open");
      panel->isOpen = false;
    }
    panel->record.destroyed = true;
  }

  static std::int32_t open(LWPanelID id, std::int32_t flags) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return 0;
    toolkit->noteCall("open");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "open");
    if (panel == nullptr) return 0;
    if (toolkit->hooks_.editOpen && toolkit->hooks_.editOpen()) {
      toolkit->reportMisuse("open", "a panel opened while a mesh edit is open");
      return 0;
    }
    for (auto& other : toolkit->panels_) {
      if (other->isOpen) {
        toolkit->reportMisuse("open", other.get() == panel ? "called on a panel that is already open"
                                                            : "called while another panel is open");
        return 0;
      }
    }
    PanelRecord& record = panel->record;
    ++record.opens;
    record.openFlags = flags;
    panel->isOpen = true;
    panel->result = 0;
    if (record.openCallback != nullptr) record.openCallback(panel->id(), record.userData);

    PanelDriver driver;
    if (!toolkit->drivers_.empty()) {
      driver = std::move(toolkit->drivers_.front());
      toolkit->drivers_.pop_front();
    }
    if (driver && panel->isOpen && !record.destroyed) {
      OpenPanel user(*panel);
      try {
        driver(user);
      } catch (...) {
        if (!toolkit->driverFailure_) toolkit->driverFailure_ = std::current_exception();
      }
    }
    // The user closed the window, or the driver failed: the same as cancelling.
    if (panel->isOpen) {
      panel->result = 0;
      panel->isOpen = false;
    }
    record.openResult = panel->result;
    return panel->result;
  }

  static void close(LWPanelID id) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("close");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "close");
    if (panel == nullptr) return;
    if (!panel->isOpen) {
      toolkit->reportMisuse("close", "called on a panel that is not open");
      return;
    }
    panel->result = 1;
    panel->isOpen = false;
  }

  static void get(LWPanelID id, std::int32_t tag, void* value) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("get");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "get");
    if (panel == nullptr) return;
    if (value == nullptr) {
      toolkit->reportMisuse("get", "called with a null value");
      return;
    }
    const PanelRecord& record = panel->record;
    auto* out = static_cast<std::int32_t*>(value);
    switch (tag) {
      case PAN_X: *out = record.x; break;
      case PAN_Y: *out = record.y; break;
      case PAN_W: *out = record.width; break;
      case PAN_H: *out = record.height; break;
      case PAN_QUALIFIERS: *out = record.qualifiers; break;
      default: toolkit->reportMisuse("get", "called with panel tag " + std::to_string(tag) + ", which it does not know");
    }
  }

  static void set(LWPanelID id, std::int32_t tag, void* value) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("set");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "set");
    if (panel == nullptr) return;
    PanelRecord& record = panel->record;
    auto readInt = [&](std::int32_t& field) {
      if (value == nullptr) {
        toolkit->reportMisuse("set", "called with a null address for panel tag " + std::to_string(tag));
        return;
      }
      field = *static_cast<const std::int32_t*>(value);
      record.writes.push_back({tag, field, panel->isOpen});
    };
    auto note = [&] { record.writes.push_back({tag, value != nullptr ? 1 : 0, panel->isOpen}); };
    switch (tag) {
      case PAN_X: readInt(record.x); break;
      case PAN_Y: readInt(record.y); break;
      case PAN_W: readInt(record.width); break;
      case PAN_H: readInt(record.height); break;
      case PAN_USEROPEN:
        record.openCallback = pointerAsFunction<LWPanelOpenFunc>(value);
        note();
        break;
      case PAN_USERDATA:
        record.userData = value;
        note();
        break;
      case PAN_USERKEYS:
        record.keyHandler = pointerAsFunction<LWPanelKeyFunc>(value);
        note();
        break;
      default: toolkit->reportMisuse("set", "called with panel tag " + std::to_string(tag) + ", which it does not know");
    }
  }

  static LWControl* addControl(LWPanelID id, const char* typeName, void* descriptor, const char* label) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return nullptr;
    toolkit->noteCall("addControl");
    toolkit->checkRecord();
    PanelState* panel = findPanel(*toolkit, id, "addControl");
    if (panel == nullptr) return nullptr;
    if (typeName == nullptr || descriptor == nullptr) {
      toolkit->reportMisuse("addControl", "called without a type name or a descriptor");
      return nullptr;
    }
    // The module's callbacks find their panel through these two.
    if (toolkit->record_.user_data == nullptr || toolkit->record_.globalFun == nullptr)
      toolkit->reportMisuse("addControl", "controls added before user_data and globalFun were set");
    ControlRecord control;
    control.typeName = typeName;
    control.label = textOr(label, "");
    control.typeCode = *static_cast<const std::int32_t*>(descriptor);
    auto expectCode = [&](std::int32_t code) {
      if (control.typeCode == code) return true;
      toolkit->reportMisuse("addControl", "\"" + control.typeName + "\" given a descriptor of type code " +
                                              std::to_string(control.typeCode) + ", not " + std::to_string(code));
      return false;
    };
    if (control.typeName == "TabChoiceControl") {
      if (!expectCode(LWT_CHOICE_TABS)) return nullptr;
      const auto* tabs = static_cast<const LWTabChoiceDesc*>(descriptor);
      constexpr int mostTabs = 64;
      int count = 0;
      for (; tabs->items != nullptr && count < mostTabs && tabs->items[count] != nullptr; ++count)
        control.tabLabels.emplace_back(tabs->items[count]);
      if (tabs->items == nullptr || count == mostTabs) {
        toolkit->reportMisuse("addControl", "tab labels missing or not null-terminated");
        return nullptr;
      }
    } else if (control.typeName == "MultiListBoxControl") {
      if (!expectCode(LWT_MULTILIST)) return nullptr;
      const auto* list = static_cast<const LWMultiListDesc*>(descriptor);
      control.width = list->width;
      control.visibleRows = list->visibleItems;
      control.top = list->top;
      if (list->top < 0) toolkit->reportMisuse("addControl", "a list whose first row shown is " + std::to_string(list->top));
      control.rowCount = list->count;
      control.cellText = list->name;
      control.columnWidth = list->colWidth;
      if (control.rowCount == nullptr || control.cellText == nullptr || control.columnWidth == nullptr) {
        toolkit->reportMisuse("addControl", "list descriptor without its three callbacks");
        return nullptr;
      }
    } else if (control.typeName == "ButtonControl") {
      if (!expectCode(LWT_BUTTON)) return nullptr;
      control.width = static_cast<const LWButtonDesc*>(descriptor)->width;
    } else {
      toolkit->reportMisuse("addControl", "control type \"" + control.typeName + "\" is not one the toolkit makes");
      return nullptr;
    }

    auto state = std::make_unique<ControlState>();
    state->owner = panel;
    state->index = panel->record.controls.size();
    state->host.draw = guarded<&controlDraw>;
    state->host.get = guarded<&controlGet>;
    state->host.set = guarded<&controlSet>;
    state->host.priv_data = state.get();
    panel->record.controls.push_back(std::move(control));
    panel->controls.push_back(std::move(state));
    return &panel->controls.back()->host;
  }

  static void controlDraw(LWControl* control, std::int32_t mode) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("control.draw");
    ControlState* state = findControl(*toolkit, control, "control.draw");
    if (state == nullptr) return;
    ControlRecord& record = state->owner->recordOf(*state);
    record.draws.push_back(mode);
    switch (mode) {
      case DR_ERASE: record.shown = false; break;
      case DR_RENDER: record.shown = true; break;
      case DR_REFRESH: break;
      default: toolkit->reportMisuse("control.draw", "called with draw mode " + std::to_string(mode));
    }
    if ((mode == DR_RENDER || mode == DR_REFRESH) && record.typeCode == LWT_MULTILIST && record.shown)
      drawList(*toolkit, record);
  }

  // What drawing a list asks of the module: its columns, its rows and the texts of the rows shown.
  static void drawList(PanelToolkit& toolkit, const ControlRecord& list) {
    void* data = list.userData;
    constexpr std::int32_t mostColumns = 16;
    std::int32_t columns = 0, used = 0;
    for (; columns < mostColumns; ++columns) {
      std::int32_t width = list.columnWidth(data, columns);
      if (width <= 0 || used + width > list.width) break;
      used += width;
    }
    std::int32_t rows = std::max(list.rowCount(data), 0);  // fewer than none draws none
    std::int32_t last = std::min(rows, list.top + std::max(list.visibleRows, 0));
    for (std::int32_t row = -1; row < last; row = row < 0 ? std::max(list.top, 0) : row + 1)
      for (std::int32_t column = 0; column < columns; ++column)
        if (list.cellText(data, row, column) == nullptr)
          toolkit.reportMisuse("cell text", "answered null for row " + std::to_string(row) + ", column " +
                                                std::to_string(column));
  }

  static void controlGet(LWControl* control, std::int32_t tag, LWValue* value) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("control.get");
    ControlState* state = findControl(*toolkit, control, "control.get");
    if (state == nullptr) return;
    if (value == nullptr) {
      toolkit->reportMisuse("control.get", "called with a null value record");
      return;
    }
    const ControlRecord& record = state->owner->recordOf(*state);
    // The whole record, as a host that copies its union would.
    std::memset(value, 0, sizeof *value);
    value->type = LWT_INTEGER;
    switch (tag) {
      case CTL_X: value->intv = record.x; break;
      case CTL_Y: value->intv = record.y; break;
      case CTL_VALUE: value->intv = record.value; break;
      case CTL_PANEL: value->ptr = state->owner->id(); break;
      default:
        toolkit->reportMisuse("control.get", "called with control tag " + std::to_string(tag) + ", which it does not know");
    }
  }

  static void controlSet(LWControl* control, std::int32_t tag, LWValue* value) {
    PanelToolkit* toolkit = currentToolkit;
    if (toolkit == nullptr) return;
    toolkit->noteCall("control.set");
    ControlState* state = findControl(*toolkit, control, "control.set");
    if (state == nullptr) return;
    if (value == nullptr) {
      toolkit->reportMisuse("control.set", "called with a null value record");
      return;
    }
    if (value->type != LWT_INTEGER) {
      toolkit->reportMisuse("control.set", "value record of type " + std::to_string(value->type) + ", not 2");
      return;
    }
    ControlRecord& record = state->owner->recordOf(*state);
    switch (tag) {
      case CTL_X: record.x = value->intv; break;
      case CTL_Y: record.y = value->intv; break;
      case CTL_VALUE: record.value = value->intv; break;
      case CTL_USERDRAW: record.event = pointerAsFunction<LWControlEventFunc>(value->ptr); break;
      case CTL_USERDATA: record.userData = value->ptr; break;
      default:
        toolkit->reportMisuse("control.set", "called with control tag " + std::to_string(tag) + ", which it does not know");
    }
  }

  static LWControl* controlAt(PanelState& panel, std::size_t index) { return &panel.controls[index]->host; }

  static void* globalLookup(const char* name, std::int32_t) {
    if (currentToolkit == nullptr || name == nullptr) return nullptr;
    if (std::string_view(name) != LWPANELFUNCS_GLOBAL) return nullptr;
    return currentToolkit->functions();
  }
};

namespace {

void reportTrappedCall(HostRecord record, std::size_t slot) {
  if (PanelToolkit* toolkit = ToolkitAccess::toolkit())
    ToolkitAccess::report(*toolkit, memberText(record, slot), "called, though no command has any business calling it");
}

}  // namespace

// ---- the toolkit ----

PanelToolkit::PanelToolkit() : PanelToolkit(Hooks{}) {}

PanelToolkit::PanelToolkit(Hooks hooks) : hooks_(std::move(hooks)) {
  record_.create = ToolkitAccess::guarded<&ToolkitAccess::create>;
  record_.destroy = ToolkitAccess::guarded<&ToolkitAccess::destroy>;
  record_.open = ToolkitAccess::guarded<&ToolkitAccess::open>;
  record_.close = ToolkitAccess::guarded<&ToolkitAccess::close>;
  record_.get = ToolkitAccess::guarded<&ToolkitAccess::get>;
  record_.set = ToolkitAccess::guarded<&ToolkitAccess::set>;
  record_.addControl = ToolkitAccess::guarded<&ToolkitAccess::addControl>;
  for (std::size_t slot = 0; slot < std::size(drawTraps_); ++slot)
    drawTraps_[slot] = trapFor(HostRecord::drawFuncs, slot);
  record_.drawFuncs = drawTraps_;
  fillTraps(record_, HostRecord::panelFuncs, 0, {11, 12});  // user_data and globalFun hold data
  pristine_ = record_;
  currentToolkit = this;
  setTrapReport(HostRecord::panelFuncs, &reportTrappedCall);
  setTrapReport(HostRecord::drawFuncs, &reportTrappedCall);
}

PanelToolkit::~PanelToolkit() {
  if (currentToolkit == this) currentToolkit = nullptr;
}

LWPanelFuncs* PanelToolkit::functions() {
  currentToolkit = this;
  return &record_;
}

GlobalFunc* PanelToolkit::global() { return ToolkitAccess::guarded<&ToolkitAccess::globalLookup>; }

void PanelToolkit::enqueue(PanelDriver driver) { drivers_.push_back(std::move(driver)); }

void PanelToolkit::enqueue(std::vector<UserAction> script) { enqueue(scriptDriver(std::move(script))); }

void PanelToolkit::beginActivation() {
  panels_.clear();
  misuse_.reset();
  driverFailure_ = nullptr;
  record_.user_data = nullptr;
  record_.globalFun = nullptr;
}

void PanelToolkit::endActivation() {
  checkRecord();
  for (auto& panel : panels_)
    if (!panel->record.destroyed)
      reportMisuse("destroy", "never called for the panel \"" + panel->record.title + "\"");
}

std::vector<const PanelRecord*> PanelToolkit::panels() const {
  std::vector<const PanelRecord*> records;
  for (auto& panel : panels_) records.push_back(&panel->record);
  return records;
}

const PanelRecord* PanelToolkit::lastPanel() const { return panels_.empty() ? nullptr : &panels_.back()->record; }

void PanelToolkit::rethrowDriverFailure() const {
  if (driverFailure_) std::rethrow_exception(driverFailure_);
}

void PanelToolkit::reportMisuse(std::string operation, std::string what) {
  Misuse misuse{std::move(operation), std::move(what)};
  if (hooks_.misuse) hooks_.misuse(misuse);
  if (!misuse_) misuse_ = std::move(misuse);
}

void PanelToolkit::noteCall(std::string_view operation) {
  if (hooks_.call) hooks_.call(operation);
}

void PanelToolkit::checkRecord() {
  LWPanelFuncs handedOut = pristine_;
  handedOut.user_data = record_.user_data;
  handedOut.globalFun = record_.globalFun;
  std::optional<std::size_t> slot = firstWrittenSlot(record_, handedOut);
  if (!slot) return;
  reportMisuse(memberText(HostRecord::panelFuncs, *slot), "the module wrote into the host's record");
  // Put the host's functions back, so that the next call through them still reaches the toolkit.
  record_ = handedOut;
}

// ---- the user ----

void OpenPanel::requireOpen(const char* action) const {
  if (!isOpen()) throw std::logic_error(std::string(action) + " on a panel that is closed");
}

bool OpenPanel::isOpen() const { return panel_.isOpen && !panel_.record.destroyed; }

void OpenPanel::clickRow(int row, bool shift) {
  requireOpen("a click on a row");
  PanelRecord& record = panel_.record;
  for (std::size_t i = 0; i < record.controls.size(); ++i) {
    ControlRecord& control = record.controls[i];
    if (control.typeCode != LWT_MULTILIST || !control.shown) continue;
    control.value = row;
    record.qualifiers = shift ? IQ_SHIFT : 0;
    if (control.event != nullptr) control.event(ToolkitAccess::controlAt(panel_, i), control.userData);
    record.qualifiers = 0;
    return;
  }
  throw std::logic_error("a click on a row, but the panel shows no list");
}

void OpenPanel::clickButton(int number) {
  requireOpen("a click on a button");
  PanelRecord& record = panel_.record;
  int seen = 0;
  for (std::size_t i = 0; i < record.controls.size(); ++i) {
    ControlRecord& control = record.controls[i];
    if (control.typeCode != LWT_BUTTON || seen++ != number) continue;
    if (control.event != nullptr) control.event(ToolkitAccess::controlAt(panel_, i), control.userData);
    return;
  }
  throw std::logic_error("a click on button " + std::to_string(number) + ", but the panel has " +
                         std::to_string(seen) + " buttons");
}

void OpenPanel::chooseTab(int number) {
  requireOpen("a tab chosen");
  PanelRecord& record = panel_.record;
  for (std::size_t i = 0; i < record.controls.size(); ++i) {
    ControlRecord& control = record.controls[i];
    if (control.typeCode != LWT_CHOICE_TABS) continue;
    if (number < 0 || std::size_t(number) >= control.tabLabels.size())
      throw std::logic_error("tab " + std::to_string(number) + " chosen, but the panel has " +
                             std::to_string(control.tabLabels.size()) + " tabs");
    control.value = number;
    if (control.event != nullptr) control.event(ToolkitAccess::controlAt(panel_, i), control.userData);
    return;
  }
  throw std::logic_error("a tab chosen, but the panel has no tabs");
}

bool OpenPanel::pressKey(std::uint16_t key) {
  requireOpen("a key pressed");
  PanelRecord& record = panel_.record;
  bool handled = record.keyHandler != nullptr && record.keyHandler(panel_.id(), record.userData, key) != 0;
  record.keys.emplace_back(key, handled);
  if (!handled && isOpen()) {
    if (key == enterKey) confirm();
    if (key == escapeKey) cancel();
  }
  return handled;
}

void OpenPanel::confirm() {
  requireOpen("confirm");
  panel_.result = 1;
  panel_.isOpen = false;
}

void OpenPanel::cancel() {
  requireOpen("cancel");
  panel_.result = 0;
  panel_.isOpen = false;
}

void OpenPanel::perform(const UserAction& action) {
  switch (action.kind) {
    case UserAction::Kind::clickRow: clickRow(action.number, action.shift); break;
    case UserAction::Kind::clickButton: clickButton(action.number); break;
    case UserAction::Kind::chooseTab: chooseTab(action.number); break;
    case UserAction::Kind::pressKey: pressKey(static_cast<std::uint16_t>(action.number)); break;
    case UserAction::Kind::confirm: confirm(); break;
    case UserAction::Kind::cancel: cancel(); break;
  }
}

ShownText OpenPanel::cellText(const ControlRecord& control, std::int32_t row, std::int32_t column) const {
  ++panel_.toolkit->cellsRead_;
  const char* text = control.cellText(control.userData, row, column);
  if (text == nullptr) {
    panel_.toolkit->reportMisuse("cell text",
                                 "answered null for row " + std::to_string(row) + ", column " + std::to_string(column));
    return showText("");
  }
  // The rows hold the object's map names, in the file's encoding; the headings are the module's text.
  return row < 0 ? showText(text) : showText(text, panel_.toolkit->nameReading());
}

PanelView OpenPanel::view() const {
  requireOpen("a look");
  PanelRecord& record = panel_.record;
  PanelView view;
  view.title = showText(record.title);
  for (std::size_t i = 0; i < record.controls.size(); ++i) {
    const ControlRecord& control = record.controls[i];
    int index = static_cast<int>(i);
    if (control.typeCode == LWT_CHOICE_TABS) {
      for (const std::string& label : control.tabLabels) view.tabs.push_back(showText(label));
      view.currentTab = control.value;
    } else if (control.typeCode == LWT_BUTTON) {
      view.buttons.push_back({index, showText(control.label)});
    } else if (control.typeCode == LWT_MULTILIST && control.shown) {
      ListView list;
      list.control = index;
      list.width = control.width;
      list.visibleRows = control.visibleRows;
      list.value = control.value;
      void* data = control.userData;
      // Columns are drawn while they fit the list's width; the module answers
      // a width for every index.
      constexpr std::int32_t mostColumns = 16;
      std::int32_t used = 0;
      for (std::int32_t column = 0; column < mostColumns; ++column) {
        std::int32_t width = control.columnWidth(data, column);
        if (width <= 0 || used + width > control.width) break;
        used += width;
        list.columnWidths.push_back(width);
      }
      auto cell = [&](std::int32_t row, std::int32_t column) { return cellText(control, row, column); };
      auto columns = static_cast<std::int32_t>(list.columnWidths.size());
      for (std::int32_t column = 0; column < columns; ++column) list.headings.push_back(cell(-1, column));
      std::int32_t rows = control.rowCount(data);
      for (std::int32_t row = 0; row < rows; ++row) {
        ListRowView shown;
        shown.row = row;
        for (std::int32_t column = 0; column < columns; ++column) shown.cells.push_back(cell(row, column));
        shown.chosen = !shown.cells.empty() && shown.cells[0].hasIcon(checkMarkIcon);
        list.rows.push_back(std::move(shown));
      }
      view.lists.push_back(std::move(list));
    }
  }
  return view;
}

PanelDriver scriptDriver(std::vector<UserAction> script) {
  return [script = std::move(script)](OpenPanel& panel) {
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (!panel.isOpen())
        throw std::logic_error(std::to_string(script.size() - i) + " scripted actions left after the panel closed");
      panel.perform(script[i]);
    }
  };
}

}  // namespace modeler
