#include "modeler/terminal_panel.h"

#include <algorithm>
#include <map>

namespace modeler {
namespace {

// The terminal in the panel's mode for as long as the panel is open.
class TerminalSession {
 public:
  explicit TerminalSession(TerminalDevice& terminal) : terminal_(terminal) { terminal_.begin(); }
  ~TerminalSession() { terminal_.end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  TerminalDevice& terminal_;
};

std::string keyName(std::uint16_t code) {
  if (code >= 0x21 && code < 0x7F) return std::string("\"") + char(code) + "\"";
  return "code " + std::to_string(code);
}

std::vector<std::optional<std::size_t>> countsOfRows(const PanelView& view, const MapValueCounts& counts) {
  std::vector<std::optional<std::size_t>> rows;
  if (!counts || view.lists.empty()) return rows;
  const ListView& list = view.lists.front();
  std::optional<MapKind> kind = listedKind(list);
  if (!kind) return rows;
  for (const ListRowView& row : list.rows) {
    std::string_view type = row.cells.size() > 2 ? std::string_view(row.cells[2].bytes) : std::string_view();
    rows.push_back(row.cells.size() > 1 ? counts(*kind, type, listedName(row.cells[1].bytes)) : std::nullopt);
  }
  return rows;
}

struct ListPlace {
  int cursor = 0, first = 0;
};

std::size_t tickedRows(const PanelView& view) {
  if (view.lists.empty()) return 0;
  return std::size_t(std::count_if(view.lists.front().rows.begin(), view.lists.front().rows.end(),
                                   [](const ListRowView& row) { return row.chosen; }));
}

// Per tab, the rows ticked when it was shown last; each tab is looked at once
// as the panel opens, and the one shown again after. Only the list shown
// takes clicks, so the others' counts stay as they were.
std::map<int, std::size_t> tickedByTab(OpenPanel& panel) {
  std::map<int, std::size_t> ticked;
  const PanelView first = panel.view();
  if (first.tabs.empty() || first.currentTab < 0) return ticked;
  for (int tab = 0; tab < int(first.tabs.size()); ++tab) {
    panel.chooseTab(tab);
    ticked[tab] = tickedRows(panel.view());
  }
  panel.chooseTab(first.currentTab);
  return ticked;
}

}  // namespace

PanelDriver terminalDriver(std::shared_ptr<TerminalDevice> terminal, MapValueCounts counts) {
  return [terminal = std::move(terminal), counts = std::move(counts)](OpenPanel& panel) {
    TerminalSession session(*terminal);
    std::map<int, ListPlace> places;  // by tab; -1 without tabs
    std::map<int, std::size_t> ticked = tickedByTab(panel);
    std::string status;
    while (panel.isOpen()) {
      PanelView view = panel.view();
      ScreenSize size = terminal->size();
      int rows = view.lists.empty() ? 0 : int(view.lists.front().rows.size());
      int lastRow = std::max(0, rows - 1);
      int page = listRowsShown(view, size);
      ListPlace& place = places[view.tabs.empty() ? -1 : view.currentTab];
      place.cursor = std::clamp(place.cursor, 0, lastRow);
      place.first = firstRowShown(place.first, place.cursor, rows, page);

      ticked[view.currentTab] = tickedRows(view);
      std::size_t elsewhere = 0;
      for (const auto& [tab, rowsTicked] : ticked) elsewhere += tab == view.currentTab ? 0 : rowsTicked;
      PanelScreenState state{place.cursor, place.first, status, countsOfRows(view, counts), elsewhere};
      terminal->draw(drawPanelScreen(view, state, size));
      status.clear();

      KeyPress press = terminal->readKey();
      while (press.key == Key::none) press = terminal->readKey();
      switch (press.key) {
        case Key::none:
        case Key::resized: break;
        case Key::up: place.cursor = std::max(0, place.cursor - 1); break;
        case Key::down: place.cursor = std::min(lastRow, place.cursor + 1); break;
        case Key::pageUp:
        case Key::pageDown: {
          // The whole screen moves by a page, the cursor with it.
          int step = press.key == Key::pageUp ? -page : page;
          place.first = std::clamp(place.first + step, 0, std::max(0, rows - page));
          place.cursor = std::clamp(place.cursor + step, 0, lastRow);
          break;
        }
        case Key::home: place.cursor = 0; break;
        case Key::end: place.cursor = lastRow; break;
        case Key::shiftUp:
        case Key::shiftDown:
          place.cursor = std::clamp(place.cursor + (press.key == Key::shiftUp ? -1 : 1), 0, lastRow);
          if (rows > 0) panel.clickRow(place.cursor, true);
          break;
        case Key::space:
        case Key::shiftSpace:
          if (rows > 0) panel.clickRow(place.cursor, press.key == Key::shiftSpace);
          break;
        case Key::left:
        case Key::right:
        case Key::tab:
          if (!view.tabs.empty()) {
            int count = int(view.tabs.size());
            int step = press.key == Key::left ? count - 1 : 1;
            panel.chooseTab((view.currentTab + step) % count);
          }
          break;
        case Key::escape:
        case Key::other:
          if (!panel.pressKey(press.code) && panel.isOpen()) status = keyName(press.code) + " does nothing here";
          break;
        case Key::interrupt:
        case Key::inputEnded: panel.cancel(); break;
      }
    }
  };
}

}  // namespace modeler
