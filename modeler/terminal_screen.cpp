#include "modeler/terminal_screen.h"

#include <algorithm>
#include <string_view>

#include "modeler/listed_maps.h"

namespace modeler {
namespace {

constexpr int pixelsPerColumn = 7;
constexpr int topLines = 3;  // title, tabs, headings
constexpr int narrowestName = 8;
constexpr std::string_view separator = "\xE2\x94\x82";  // │
constexpr std::string_view ellipsis = "\xE2\x80\xA6";   // …

struct Glyph {
  std::string_view bytes;
  int width = 1;
};

// The characters of a UTF-8 text with the terminal columns each takes.
std::vector<Glyph> glyphsOf(std::string_view text) {
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size() - i);
    std::string_view bytes = text.substr(i, length);
    glyphs.push_back({bytes, displayWidth(bytes)});
    i += length;
  }
  return glyphs;
}

std::string padded(std::string text, int used, int width) {
  text.append(std::size_t(std::max(0, width - used)), ' ');
  return text;
}

// The text cut at its end or padded to exactly width columns.
std::string fitted(std::string_view text, int width) {
  std::string out;
  int used = 0;
  for (const Glyph& glyph : glyphsOf(text)) {
    if (used + glyph.width > width) break;
    out += glyph.bytes;
    used += glyph.width;
  }
  return padded(std::move(out), used, width);
}

// The text in at most width columns, unpadded; one too long keeps its start
// and its end around an ellipsis, so that names differing only at either
// end stay apart ("Character_Ar…Twist_L").
std::string shortenedInTheMiddle(std::string_view text, int width) {
  std::vector<Glyph> glyphs = glyphsOf(text);
  int total = 0;
  for (const Glyph& glyph : glyphs) total += glyph.width;
  if (total <= width) return std::string(text);
  if (width <= 1) return fitted(text, width);
  int room = width - 1;
  int tailRoom = room / 2, headRoom = room - tailRoom;
  std::string head;
  int headUsed = 0, tailUsed = 0;
  for (const Glyph& glyph : glyphs) {
    if (headUsed + glyph.width > headRoom) break;
    head += glyph.bytes;
    headUsed += glyph.width;
  }
  std::vector<std::string_view> tail;
  for (auto glyph = glyphs.rbegin(); glyph != glyphs.rend(); ++glyph) {
    if (tailUsed + glyph->width > tailRoom) break;
    tail.push_back(glyph->bytes);
    tailUsed += glyph->width;
  }
  head += ellipsis;
  for (auto piece = tail.rbegin(); piece != tail.rend(); ++piece) head += *piece;
  return head;
}

std::string rightAligned(const std::string& text, int width) {
  int used = displayWidth(text);
  return std::string(std::size_t(std::max(0, width - used)), ' ') + text;
}

void trimEnd(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// A name cell as drawn: its icons, the name in the code page it reads in,
// and the mark of that code page when it is not UTF-8.
struct NameCell {
  std::string icons, name;
  std::string_view mark;
};

NameCell nameCellOf(const ShownText& cell) {
  NameCell drawn{std::string(std::string_view(cell.shown).substr(0, cell.textStart)), std::string(cell.afterIcons()), {}};
  if (cell.encoding == TextEncoding::shiftJis) {
    drawn.mark = shiftJisMark;
  } else if (cell.encoding == TextEncoding::latin1) {
    drawn.mark = latin1Mark;
  } else if (cell.encoding == TextEncoding::undecodable) {
    drawn.name = decodedIn(listedName(cell.bytes), CodePage::latin1);
    drawn.mark = latin1Mark;
  }
  return drawn;
}

struct ListLayout {
  std::vector<int> widths;  // terminal columns of each list column
  int countWidth = 0;       // 0: no count column
};

constexpr std::string_view countHeading = "points";

ListLayout layoutOf(const ListView& list, const PanelScreenState& state, int screenColumns) {
  ListLayout layout;
  for (std::int32_t pixels : list.columnWidths) layout.widths.push_back(std::max(1, pixels / pixelsPerColumn));
  if (layout.widths.empty()) layout.widths.push_back(1);
  if (!state.valueCounts.empty()) {
    layout.countWidth = int(countHeading.size());
    for (const auto& count : state.valueCounts)
      if (count) layout.countWidth = std::max(layout.countWidth, int(std::to_string(*count).size()));
  }
  // The names take what the cursor, the other columns and the separators leave.
  std::size_t nameColumn = layout.widths.size() > 1 ? 1 : 0;
  int others = 2 + int(layout.widths.size()) - 1 + (layout.countWidth > 0 ? layout.countWidth + 1 : 0);
  for (std::size_t c = 0; c < layout.widths.size(); ++c)
    if (c != nameColumn) others += layout.widths[c];
  layout.widths[nameColumn] = std::max(narrowestName, screenColumns - others);
  return layout;
}

std::string rowLine(const std::vector<ShownText>& cells, const ListLayout& layout, const std::string& count,
                    bool isHeading) {
  std::string line;
  std::size_t nameColumn = layout.widths.size() > 1 ? 1 : 0;
  for (std::size_t c = 0; c < layout.widths.size(); ++c) {
    if (c > 0) line += separator;
    int width = layout.widths[c];
    const ShownText* cell = c < cells.size() ? &cells[c] : nullptr;
    if (cell == nullptr) {
      line += std::string(std::size_t(width), ' ');
    } else if (c == nameColumn && !isHeading) {
      NameCell drawn = nameCellOf(*cell);
      int iconWidth = displayWidth(drawn.icons);
      if (width - iconWidth - displayWidth(drawn.mark) < narrowestName / 2) drawn.mark = {};  // too narrow for it
      std::string text = drawn.icons +
                         shortenedInTheMiddle(drawn.name, width - iconWidth - displayWidth(drawn.mark)) +
                         std::string(drawn.mark);
      line += fitted(text, width);
    } else {
      line += fitted(cell->shown, width);
    }
    if (c == nameColumn && layout.countWidth > 0) line += std::string(separator) + rightAligned(count, layout.countWidth);
  }
  trimEnd(line);
  return line;
}

struct KeyWord {
  std::string_view text;
  int keep;  // the lower, the longer it stays on a narrow screen
  bool tabsOnly = false;
};

constexpr KeyWord keyWords[] = {
    {"\xE2\x86\x91\xE2\x86\x93 move", 5},
    {"PgUp PgDn Home End scroll", 7},
    {"Space tick", 2},
    {"s or Shift+\xE2\x86\x91\xE2\x86\x93 range", 6},
    {"Tab or 1 2 3 tabs", 4, true},
    {"q select all", 3},
    {"w clear all", 3},
    {"Enter done", 1},
    {"Esc cancel", 0},
};

// The key words in their order, on as few lines of width as hold them (at
// most maxLines), leaving out the least needed ones when those are too few.
std::vector<std::string> keyLines(bool tabs, int width, std::size_t maxLines) {
  std::vector<const KeyWord*> words;
  for (const KeyWord& word : keyWords)
    if (tabs || !word.tabsOnly) words.push_back(&word);
  constexpr std::string_view gap = "  ";
  for (;;) {
    std::vector<std::string> lines(1);
    for (const KeyWord* word : words) {
      std::string& line = lines.back();
      int needed = displayWidth(word->text) + (line.empty() ? 0 : int(gap.size()));
      if (!line.empty() && displayWidth(line) + needed > width) {
        lines.emplace_back(word->text);
      } else {
        line += (line.empty() ? "" : std::string(gap)) + std::string(word->text);
      }
    }
    bool fits = lines.size() <= maxLines;
    for (const std::string& line : lines) fits = fits && displayWidth(line) <= width;
    if (fits || words.size() <= 1) return lines;
    auto leastNeeded = std::max_element(words.begin(), words.end(),
                                        [](const KeyWord* a, const KeyWord* b) { return a->keep < b->keep; });
    words.erase(leastNeeded);
  }
}

// The module's button labels are Japanese; beside them the terminal says in
// English what they do, by the text shown (the same from either encoding).
std::string_view buttonGloss(std::string_view shown) {
  if (shown == "\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E") return "select all";  // 全選択
  if (shown == "\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4") return "clear all";   // 全解除
  return {};
}

std::string tabLine(const PanelView& view) {
  std::string top;
  for (std::size_t t = 0; t < view.tabs.size(); ++t) {
    bool current = int(t) == view.currentTab;
    std::string label(view.tabs[t].shown);
    trimEnd(label);
    top += current ? "[" + label + "] " : " " + label + "  ";
  }
  for (const ButtonView& button : view.buttons) {
    top += " [" + button.label.shown + "]";
    if (const std::string_view gloss = buttonGloss(button.label.shown); !gloss.empty()) top += " " + std::string(gloss) + " ";
  }
  return top;
}

int rowCountOf(const PanelView& view) { return view.lists.empty() ? 0 : int(view.lists.front().rows.size()); }

// How the screen's lines are shared out. A screen too short for the usual
// frame gives up its status line and all but one key line first.
struct ScreenPlan {
  std::vector<std::string> keys;
  bool status = true;
  int listRows = 1;
};

ScreenPlan planOf(const PanelView& view, ScreenSize size) {
  const bool tabs = !view.tabs.empty();
  const int keyWidth = std::max(1, size.columns - 1);
  ScreenPlan plan{keyLines(tabs, keyWidth, 2), true, 0};
  plan.listRows = size.rows - topLines - 1 - int(plan.keys.size());
  if (plan.listRows < 1) {
    plan = {keyLines(tabs, keyWidth, 1), false, size.rows - topLines - 1};
  }
  plan.listRows = std::max(1, plan.listRows);
  return plan;
}

}  // namespace

ScreenSize panelSize(ScreenSize size) {
  return {std::min(size.columns, maxPanelColumns), std::min(size.rows, maxPanelRows)};
}

int listRowsShown(const PanelView& view, ScreenSize size) { return planOf(view, panelSize(size)).listRows; }

int firstRowShown(int first, int cursor, int rowCount, int shownRows) {
  first = std::clamp(first, cursor - shownRows + 1, cursor);
  return std::clamp(first, 0, std::max(0, rowCount - shownRows));
}

std::vector<std::string> drawPanelScreen(const PanelView& view, const PanelScreenState& state, ScreenSize window) {
  const ScreenSize size = panelSize(window);
  // The last column stays empty: a line that fills it would leave the
  // terminal waiting to wrap, where clearing to the end of the line takes
  // the line's last character with it on some terminals.
  const int width = std::max(1, size.columns - 1);
  std::vector<std::string> lines;
  lines.push_back(view.title.shown);
  lines.push_back(tabLine(view));

  ScreenPlan plan = planOf(view, size);
  const int shown = plan.listRows;
  const int rows = rowCountOf(view);
  std::vector<std::string> listLines;
  if (view.lists.empty()) {
    lines.emplace_back();
    listLines.push_back("  (no list shown)");
  } else {
    const ListView& list = view.lists.front();
    ListLayout layout = layoutOf(list, state, width);
    lines.push_back("  " + rowLine(list.headings, layout, std::string(countHeading), true));
    if (rows == 0) listLines.push_back("  (no maps)");
    for (int r = state.first; r < std::min(rows, state.first + shown); ++r) {
      std::string count;
      if (std::size_t(r) < state.valueCounts.size() && state.valueCounts[std::size_t(r)])
        count = std::to_string(*state.valueCounts[std::size_t(r)]);
      const ListRowView& row = list.rows[std::size_t(r)];
      listLines.push_back((r == state.cursor ? "> " : "  ") + rowLine(row.cells, layout, count, false));
    }
  }
  listLines.resize(std::size_t(std::max(shown, int(listLines.size()))));
  lines.insert(lines.end(), listLines.begin(), listLines.end());

  // Where the list is, and how many rows are ticked, shown or not.
  std::string status = state.status;
  if (status.empty() && rows > shown)
    status = "rows " + std::to_string(state.first + 1) + "-" + std::to_string(std::min(rows, state.first + shown)) +
             " of " + std::to_string(rows);
  std::size_t ticked = state.tickedOnOtherTabs;
  if (!view.lists.empty())
    for (const ListRowView& row : view.lists.front().rows) ticked += row.chosen ? 1 : 0;
  if (state.status.empty() && ticked > 0) status += (status.empty() ? "" : ", ") + std::to_string(ticked) + " ticked";
  if (plan.status) lines.push_back(status);
  for (std::string& line : plan.keys) lines.push_back(std::move(line));

  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i] = fitted(lines[i], width);
    trimEnd(lines[i]);
  }
  return lines;
}

std::string vtScreenText(const std::vector<std::string>& lines) {
  std::string text = "\x1b[H";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\x1b[K\r\n") + lines[i];
  return text + "\x1b[K\x1b[J";
}

}  // namespace modeler
