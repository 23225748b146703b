// The emulated "LWPanelServices": panels and controls kept as the Modeler
// keeps them, a user who acts on an open panel, and the panel as that user
// sees it. open() blocks while a driver plays the user's actions through the
// module's own callbacks.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panels.h"
#include "modeler/modeler.h"
#include "modeler/shown_text.h"

namespace modeler {

struct ListRowView {
  int row = 0;
  std::vector<ShownText> cells;  // one per column
  bool chosen = false;           // column 0 draws the check mark
};

struct ListView {
  int control = 0;  // index among the panel's controls
  std::int32_t width = 0, visibleRows = 0;
  std::vector<std::int32_t> columnWidths;  // the columns that fit the list's width
  std::vector<ShownText> headings;
  std::vector<ListRowView> rows;  // every row the list reports
  std::int32_t value = 0;        // the last row clicked
};

struct ButtonView {
  int control = 0;
  ShownText label;
};

// An open panel as the user sees it: tabs, buttons and the lists shown now.
struct PanelView {
  ShownText title;
  std::vector<ShownText> tabs;  // empty without a tab control
  int currentTab = -1;
  std::vector<ButtonView> buttons;  // in the order they were added
  std::vector<ListView> lists;      // the lists drawn, in control order
};

// What a user does on an open panel.
struct UserAction {
  enum class Kind { clickRow, clickButton, chooseTab, pressKey, confirm, cancel };
  Kind kind = Kind::confirm;
  int number = 0;  // row, button number, tab number or key code
  bool shift = false;

  static UserAction click(int row) { return {Kind::clickRow, row, false}; }
  static UserAction shiftClick(int row) { return {Kind::clickRow, row, true}; }
  static UserAction button(int number) { return {Kind::clickButton, number, false}; }
  static UserAction tab(int number) { return {Kind::chooseTab, number, false}; }
  static UserAction key(int code) { return {Kind::pressKey, code, false}; }
  static UserAction confirm() { return {Kind::confirm, 0, false}; }
  static UserAction cancel() { return {Kind::cancel, 0, false}; }
};

struct PanelState;
struct ControlRecord;
struct ToolkitAccess;

// The user's side of a panel while open() blocks. Actions on a closed panel
// throw std::logic_error, as do clicks on things the panel does not show.
class OpenPanel {
 public:
  PanelView view() const;
  bool isOpen() const;
  void clickRow(int row, bool shift = false);  // on the first list shown
  void clickButton(int number);                // 0: the first button added
  void chooseTab(int number);
  // The module's key handler first; a key it declines gets the Modeler's
  // own meaning: Enter confirms, Esc cancels. Answers the handler's answer.
  bool pressKey(std::uint16_t key);
  void confirm();
  void cancel();
  void perform(const UserAction& action);

 private:
  friend struct ToolkitAccess;
  explicit OpenPanel(PanelState& panel) : panel_(panel) {}
  void requireOpen(const char* action) const;
  ShownText cellText(const ControlRecord& control, std::int32_t row, std::int32_t column) const;
  PanelState& panel_;
};

// Plays the user during one open(). An exception it throws closes the panel
// as cancelled and is kept for rethrowDriverFailure().
using PanelDriver = std::function<void(OpenPanel&)>;
PanelDriver scriptDriver(std::vector<UserAction> script);

inline constexpr std::uint16_t enterKey = 13;
inline constexpr std::uint16_t escapeKey = 27;

// One attribute write on a panel, in the order the module made them.
struct PanelWrite {
  std::int32_t tag = 0;
  std::int64_t value = 0;  // ints as they are; pointers as nonzero/zero
  bool whileOpen = false;
};

struct ControlRecord {
  std::string typeName;
  std::int32_t typeCode = 0;
  std::string label;                 // bytes
  std::vector<std::string> tabLabels;  // "TabChoiceControl"
  std::int32_t width = 0, visibleRows = 0, top = 0;
  LWListCountFunc* rowCount = nullptr;
  LWListNameFunc* cellText = nullptr;
  LWListWidthFunc* columnWidth = nullptr;
  std::int32_t x = 0, y = 0, value = 0;
  LWControlEventFunc* event = nullptr;
  void* userData = nullptr;
  bool shown = true;               // draw mode 0 hides, 1 shows
  std::vector<std::int32_t> draws;  // every draw mode asked, in order
};

struct PanelRecord {
  std::string title;  // bytes
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  void* userData = nullptr;
  LWPanelOpenFunc* openCallback = nullptr;
  LWPanelKeyFunc* keyHandler = nullptr;
  std::int32_t qualifiers = 0;
  std::vector<PanelWrite> writes;
  std::vector<ControlRecord> controls;
  int opens = 0;
  std::int32_t openFlags = 0;
  std::optional<std::int32_t> openResult;  // of the last open
  bool destroyed = false;
  std::vector<std::pair<std::uint16_t, bool>> keys;  // each key pressed and whether the handler took it
};

class PanelToolkit {
 public:
  struct Hooks {
    std::function<void(const Misuse&)> misuse;     // every misuse, as it happens
    std::function<void(std::string_view)> call;  // every toolkit operation by name
    std::function<bool()> editOpen;                // whether a mesh edit is open now
  };

  PanelToolkit();
  explicit PanelToolkit(Hooks hooks);
  ~PanelToolkit();
  PanelToolkit(const PanelToolkit&) = delete;
  PanelToolkit& operator=(const PanelToolkit&) = delete;

  // The record GlobalFunc("LWPanelServices") answers. Handing it out makes
  // this toolkit the one its create() reaches.
  LWPanelFuncs* functions();
  // A GlobalFunc for programs without a Modeler: answers "LWPanelServices"
  // with the toolkit that last handed out its record, null for anything else.
  static GlobalFunc* global();

  // Drivers for the coming opens, one per open, in order. An open with none
  // left closes at once as cancelled.
  void enqueue(PanelDriver driver);
  void enqueue(std::vector<UserAction> script);
  std::size_t pendingDrivers() const { return drivers_.size(); }

  // An activation starts with no panels and ends with every panel destroyed.
  void beginActivation();
  void endActivation();

  // How the list rows read, which hold the object's map names in the file's
  // encoding (shown_text.h); the Modeler's own way unless set. Titles, tabs,
  // buttons and headings are the module's texts, read the Modeler's way.
  void setNameReading(TextReading reading) { nameReading_ = reading; }
  TextReading nameReading() const { return nameReading_; }

  // Every panel made since the activation began, destroyed ones included.
  std::vector<const PanelRecord*> panels() const;
  const PanelRecord* lastPanel() const;

  const std::optional<Misuse>& misuse() const { return misuse_; }
  // The cell texts asked of the module for the user's looks at open panels: the work reading them costs.
  std::size_t cellsRead() const { return cellsRead_; }
  // Rethrows the first exception a driver or a toolkit entry threw (an entry's is kept from the
  // module); does nothing when they all ran through.
  void rethrowDriverFailure() const;

 private:
  friend class OpenPanel;
  friend struct ToolkitAccess;
  void reportMisuse(std::string operation, std::string what);
  void noteCall(std::string_view operation);
  // The record as handed out, but user_data and globalFun, which the module writes.
  void checkRecord();

  Hooks hooks_;
  LWPanelFuncs record_{};
  LWPanelFuncs pristine_{};
  HostSlot drawTraps_[16] = {};
  std::vector<std::unique_ptr<PanelState>> panels_;
  std::deque<PanelDriver> drivers_;
  std::optional<Misuse> misuse_;
  std::exception_ptr driverFailure_;
  std::size_t cellsRead_ = 0;
  TextReading nameReading_;
};

}  // namespace modeler
