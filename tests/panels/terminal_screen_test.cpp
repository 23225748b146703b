// The module's panels on a made-up terminal of a given size: what each
// screen shows and what the keys do to the list, the same on every platform.
#include <deque>
#include <map>
#include <optional>

#include "modeler/listed_maps.h"
#include "modeler/terminal_panel.h"
#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

using modeler::Key;
using modeler::KeyPress;
using modeler::ScreenSize;

// Plays keys and size changes, keeps every screen drawn as its lines.
class ScriptedTerminal final : public modeler::TerminalDevice {
 public:
  struct Step {
    KeyPress key;
    std::optional<ScreenSize> resize;  // instead of the key
  };

  ScriptedTerminal(ScreenSize size, std::vector<Step> steps) : size_(size), steps_(steps.begin(), steps.end()) {}

  void begin() override { ++begins; }
  void end() override { ++ends; }
  ScreenSize size() override { return size_; }
  void draw(const std::vector<std::string>& lines) override { written += modeler::vtScreenText(lines); }
  KeyPress readKey() override {
    if (steps_.empty()) return {Key::inputEnded};
    Step step = steps_.front();
    steps_.pop_front();
    if (step.resize) {
      size_ = *step.resize;
      return {Key::resized};
    }
    return step.key;
  }

  std::vector<std::vector<std::string>> screens() const {
    std::vector<std::vector<std::string>> all;
    const std::string clear = "\x1b[H";
    for (std::size_t at = written.find(clear); at != std::string::npos;) {
      std::size_t next = written.find(clear, at + clear.size());
      std::string text = written.substr(at + clear.size(), next == std::string::npos ? next : next - at - clear.size());
      const std::string clearRest = "\x1b[K\x1b[J";
      if (text.size() >= clearRest.size() && text.compare(text.size() - clearRest.size(), clearRest.size(), clearRest) == 0)
        text.resize(text.size() - clearRest.size());
      else
        ADD_FAILURE() << "a screen that leaves the rest of the terminal as it was";
      std::vector<std::string> lines;
      for (std::size_t start = 0;;) {
        std::size_t end = text.find("\x1b[K\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 5;
      }
      all.push_back(std::move(lines));
      at = next;
    }
    return all;
  }

  int begins = 0, ends = 0;
  std::string written;

 private:
  ScreenSize size_;
  std::deque<Step> steps_;
};

ScriptedTerminal::Step press(Key key, std::uint16_t code = 0) { return {{key, code}, std::nullopt}; }
ScriptedTerminal::Step resize(int columns, int rows) { return {{}, ScreenSize{columns, rows}}; }

std::string longName(int i) {
  return "Character_Arm_UpperTwist_Deform_" + std::to_string(i) + (i % 2 == 0 ? "_L" : "_R");
}

std::size_t countOf(int i) { return 1000 + 7 * std::size_t(i); }

// The row numbers a screen's list lines show, and the one under the cursor.
struct ShownList {
  std::vector<int> rows;
  int cursor = -1;
};

ShownList shownList(const std::vector<std::string>& screen) {
  ShownList shown;
  for (const std::string& line : screen) {
    std::size_t at = line.find("Deform_");
    if (at == std::string::npos) continue;
    int row = std::stoi(line.substr(at + 7));
    shown.rows.push_back(row);
    if (line.rfind("> ", 0) == 0) shown.cursor = row;
  }
  return shown;
}

// The columns of a list line, without their padding.
std::vector<std::string> columnsOf(const std::string& line) {
  std::vector<std::string> columns;
  const std::string bar = "\xE2\x94\x82";
  for (std::size_t start = 0;;) {
    std::size_t end = line.find(bar, start);
    std::string column = line.substr(start, end == std::string::npos ? end : end - start);
    column.erase(0, column.find_first_not_of(' '));
    column.erase(column.find_last_not_of(' ') + 1);
    columns.push_back(column);
    if (end == std::string::npos) return columns;
    start = end + bar.size();
  }
}

std::string lineWith(const std::vector<std::string>& screen, std::string_view text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return line;
  return "";
}

class TerminalScreen : public PanelTest {
 protected:
  // The normalization panel on the terminal, played through to its end.
  int runNormalizeOn(ScriptedTerminal& terminal, ContextSample& sample, modeler::MapValueCounts counts = {}) {
    auto shared = std::shared_ptr<ScriptedTerminal>(&terminal, [](ScriptedTerminal*) {});
    toolkit.enqueue(modeler::terminalDriver(shared, std::move(counts)));
    return chooseWeightMaps(global(), &sample.context, 2600);
  }
};

// Every screen fills the terminal and no more: the title, buttons and
// headings on top, the key lines at the bottom, whatever row the cursor is on.
void expectFrame(const std::vector<std::string>& screen, ScreenSize size, const std::string& when) {
  ASSERT_EQ(int(screen.size()), size.rows) << when;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    EXPECT_LT(modeler::displayWidth(screen[i]), size.columns) << when << ", line " << i << ": " << screen[i];
  }
  EXPECT_EQ(screen[0], "Normalize Weight Maps") << when;
  EXPECT_NE(screen[1].find("[\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E]"), std::string::npos) << when;
  EXPECT_NE(screen[2].find("Weight map"), std::string::npos) << when;
  EXPECT_NE(screen.back().find("Esc cancel"), std::string::npos) << when;
  EXPECT_NE(lineWith(screen, "q select all"), "") << when;
}

TEST_F(TerminalScreen, SixtyLongNamesScrollUnderAFixedFrameByPageAndEnd) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back(longName(i));
  ContextSample sample(names);
  std::map<std::string, std::size_t, std::less<>> counts;
  for (int i = 0; i < 60; ++i) counts[longName(i)] = countOf(i);
  auto countOfName = [&](modeler::MapKind kind, std::string_view type, std::string_view name) {
    EXPECT_EQ(kind, modeler::MapKind::weight);
    EXPECT_EQ(type, "");
    auto found = counts.find(name);
    return found == counts.end() ? std::nullopt : std::optional<std::size_t>(found->second);
  };

  // At 80 x 20 the key words take two lines, which leaves 14 rows of the list.
  struct Step {
    ScriptedTerminal::Step step;
    int first, cursor;  // of the screen drawn after it
    ScreenSize size;
    const char* status;
  };
  const ScreenSize small{80, 20}, large{100, 30};
  const Step steps[] = {
      {press(Key::pageDown), 14, 14, small, "rows 15-28 of 60"},
      {press(Key::end), 46, 59, small, "rows 47-60 of 60"},
      {press(Key::space), 46, 59, small, "rows 47-60 of 60, 1 ticked"},  // row 59
      {press(Key::pageDown), 46, 59, small, "rows 47-60 of 60, 1 ticked"},
      {press(Key::home), 0, 0, small, "rows 1-14 of 60, 1 ticked"},
      {press(Key::space), 0, 0, small, "rows 1-14 of 60, 2 ticked"},  // row 0
      {press(Key::up), 0, 0, small, "rows 1-14 of 60, 2 ticked"},
      {press(Key::pageDown), 14, 14, small, "rows 15-28 of 60, 2 ticked"},
      {press(Key::pageDown), 28, 28, small, "rows 29-42 of 60, 2 ticked"},
      {press(Key::pageUp), 14, 14, small, "rows 15-28 of 60, 2 ticked"},
      {press(Key::space), 14, 14, small, "rows 15-28 of 60, 3 ticked"},  // row 14
      {press(Key::down), 14, 15, small, "rows 15-28 of 60, 3 ticked"},
      {resize(100, 30), 14, 15, large, "rows 15-38 of 60, 3 ticked"},  // 24 rows shown now
      {press(Key::end), 36, 59, large, "rows 37-60 of 60, 3 ticked"},
      {press(Key::pageUp), 12, 35, large, "rows 13-36 of 60, 3 ticked"},
      {press(Key::pageUp), 0, 11, large, "rows 1-24 of 60, 3 ticked"},
  };
  std::vector<ScriptedTerminal::Step> script;
  for (const Step& step : steps) script.push_back(step.step);
  script.push_back(press(Key::other, modeler::enterKey));
  ScriptedTerminal terminal(small, script);

  EXPECT_EQ(runNormalizeOn(terminal, sample, countOfName), 1);
  EXPECT_EQ(terminal.begins, 1);
  EXPECT_EQ(terminal.ends, 1);
  std::vector<std::vector<std::string>> screens = terminal.screens();
  ASSERT_EQ(screens.size(), std::size(steps) + 1);

  expectFrame(screens[0], small, "the first screen");
  ShownList first = shownList(screens[0]);
  EXPECT_EQ(first.cursor, 0);
  EXPECT_EQ(first.rows.front(), 0);
  EXPECT_EQ(first.rows.size(), 14u);
  EXPECT_EQ(screens[0][18 - 1], "rows 1-14 of 60") << "the status line tells where the list is";
  EXPECT_NE(screens[0][2].find("points"), std::string::npos) << screens[0][2];

  for (std::size_t s = 0; s < std::size(steps); ++s) {
    const std::vector<std::string>& screen = screens[s + 1];
    const std::string when = "after step " + std::to_string(s + 1);
    expectFrame(screen, steps[s].size, when);
    ShownList shown = shownList(screen);
    int rowsShown = steps[s].size.rows - 6;
    ASSERT_EQ(int(shown.rows.size()), rowsShown) << when;
    EXPECT_EQ(shown.rows.front(), steps[s].first) << when;
    EXPECT_EQ(shown.rows.back(), steps[s].first + rowsShown - 1) << when;
    EXPECT_EQ(shown.cursor, steps[s].cursor) << when;
    EXPECT_EQ(screen[std::size_t(steps[s].size.rows - 3)], steps[s].status) << when;
    for (int row : shown.rows) {
      std::string line = lineWith(screen, longName(row));
      EXPECT_NE(line, "") << when << ": the full name of row " << row;
      std::string count = std::to_string(countOf(row));
      EXPECT_EQ(line.substr(line.size() - count.size()), count) << when << ": the points of row " << row << "\n" << line;
    }
  }
  EXPECT_EQ(sample.choice()[0] + sample.choice()[14] + sample.choice()[59], 3);
  EXPECT_EQ(sample.context.chosenCount, 3) << "rows 0, 14 and 59 and no other";
}

TEST_F(TerminalScreen, ShortScreensGiveUpTheStatusAndKeyWordsBeforeTheFrame) {
  struct Short {
    ScreenSize size;
    int listRows;
    bool status;
  };
  const Short sizes[] = {
      {{80, 9}, 3, true},   // two key lines and the status
      {{80, 7}, 1, true},
      {{80, 6}, 2, false},  // one key line, no status
      {{46, 5}, 1, false},
      {{200, 6}, 1, true},  // the key words fit one line
  };
  for (const Short& test : sizes) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back(longName(i));
    ContextSample sample(names);
    ScriptedTerminal terminal(test.size, {press(Key::end)});
    runNormalizeOn(terminal, sample);
    auto screens = terminal.screens();
    ASSERT_EQ(screens.size(), 2u);
    const std::vector<std::string>& screen = screens.back();
    std::string when = std::to_string(test.size.columns) + "x" + std::to_string(test.size.rows);
    ASSERT_EQ(int(screen.size()), test.size.rows) << when;
    EXPECT_EQ(screen[0], "Normalize Weight Maps") << when;
    EXPECT_NE(screen[2].find("Weight map"), std::string::npos) << when;
    EXPECT_NE(screen.back().find("Esc cancel"), std::string::npos) << when << ": " << screen.back();
    ShownList shown = shownList(screen);
    EXPECT_EQ(int(shown.rows.size()), test.listRows) << when;
    EXPECT_EQ(shown.cursor, 29) << when;
    EXPECT_EQ(lineWith(screen, "of 30") != "", test.status) << when;
  }
}

TEST_F(TerminalScreen, NamesTooLongForTheTerminalKeepBothEnds) {
  const std::string left = "Character_Arm_UpperTwist_L", right = "Character_Arm_UpperTwist_R";
  struct Width {
    int columns;
    bool whole;  // the names fit
  };
  for (Width width : {Width{24, false}, Width{34, false}, Width{35, true}, Width{120, true}}) {
    ContextSample sample({left, right});
    ScriptedTerminal terminal({width.columns, 16}, {});
    runNormalizeOn(terminal, sample);
    auto screens = terminal.screens();
    ASSERT_EQ(screens.size(), 1u);
    const std::vector<std::string>& screen = screens.front();
    std::string when = std::to_string(width.columns) + " columns";
    std::string one = lineWith(screen, "Charact"), other;
    for (const std::string& line : screen)
      if (line != one && line.find("Charact") != std::string::npos) other = line;
    ASSERT_NE(one, "") << when;
    ASSERT_NE(other, "") << when;
    EXPECT_NE(one, other) << when << ": the two names look alike";
    EXPECT_EQ(one.substr(one.size() - 2), "_L") << when << "\n" << one;
    EXPECT_EQ(other.substr(other.size() - 2), "_R") << when << "\n" << other;
    EXPECT_EQ(one.find(left) != std::string::npos, width.whole) << when << "\n" << one;
    EXPECT_EQ(one.find("\xE2\x80\xA6") != std::string::npos, !width.whole) << when << ": an ellipsis where cut";
    for (const std::string& line : screen) EXPECT_LT(modeler::displayWidth(line), width.columns) << when;
  }
}

TEST_F(TerminalScreen, NamesThatAreNotUtf8AreDecodedAndMarked) {
  struct Name {
    std::string bytes;
    std::string shown;  // the row as drawn, from the map icon on
  };
  const Name names[] = {
      {"M\xC3\xBCller", "\xE2\x96\xAA M\xC3\xBCller"},                              // UTF-8: no mark
      {"\x98\x72", "\xE2\x96\xAA \xE8\x85\x95 [Shift-JIS]"},                        // 腕
      {"Schulter_\xE4", "\xE2\x96\xAA Schulter_\xC3\xA4 [Latin-1]"},              // not Shift-JIS either
      {"Arm\x85", "\xE2\x96\xAA Arm\xEF\xBF\xBD [Latin-1]"},                        // a C1 control stays off the screen
  };
  std::vector<std::string> bytes;
  for (const Name& name : names) bytes.push_back(name.bytes);
  ContextSample sample(bytes);
  ScriptedTerminal terminal({80, 20}, {});
  runNormalizeOn(terminal, sample);
  auto screens = terminal.screens();
  ASSERT_EQ(screens.size(), 1u);
  for (const Name& name : names) {
    std::string line = lineWith(screens[0], name.shown);
    EXPECT_NE(line, "") << "no row draws " << name.shown;
    EXPECT_EQ(line.substr(line.size() - name.shown.size()), name.shown) << line;
  }
  EXPECT_EQ(modeler::showText(terminal.written).encoding, modeler::TextEncoding::utf8);
  for (char c : terminal.written)
    EXPECT_FALSE(std::uint8_t(c) < 0x20 && c != '\r' && c != '\n' && c != '\x1b') << "control byte " << int(c);
}

// The transfer panel's tabs list weight, selection, subpatch, morph and UV
// maps; each row's count is that of the map of its kind and type.
TEST_F(TerminalScreen, EachRowCountsThePointsOfItsOwnMap) {
  mesh::Object object;
  auto addMap = [&](const char (&type)[5], const char* name, int points) {
    auto& map = object.addMap(mesh::typeCode(type), name, 1);
    for (int p = 0; p < points; ++p) {
      float value = 0.5f;
      map.set(std::uint32_t(p), &value);
    }
  };
  addMap("WGHT", "arm", 3);
  addMap("PICK", "arm", 9);  // a selection set of the same name
  addMap("MNVW", "base", 4);
  addMap("MORF", "smile", 5);
  addMap("SPOT", "smile", 11);
  addMap("TXUV", "uv", 2);
  CatalogSample sample({"SubPatch Weight", "arm", "arm"}, {"smile", "smile"}, {"uv", "gone"}, 2, 1, true);
  ScriptedTerminal terminal({80, 20}, {press(Key::other, '2'), press(Key::other, '3'), press(Key::escape, 27)});
  auto shared = std::shared_ptr<ScriptedTerminal>(&terminal, [](ScriptedTerminal*) {});
  toolkit.enqueue(modeler::terminalDriver(shared, modeler::valueCountsOf(object)));
  EXPECT_EQ(chooseCatalogMaps(global(), &sample.catalog, 2600), 0);

  auto screens = terminal.screens();
  ASSERT_EQ(screens.size(), 3u);
  struct Row {
    std::size_t screen;  // 0 weight, 1 morph, 2 UV
    std::vector<std::string> columns;  // name, points, type
  };
  const Row rows[] = {
      {0, {"\xE2\x96\xAA Weight map", "points", "type"}},
      {0, {"\xE2\x96\xAA SubPatch Weight", "4", "Sub"}},
      {0, {"\xE2\x96\xAA arm", "3", ""}},
      {0, {"\xE2\x96\xAA arm", "9", "Sel"}},
      {1, {"\xE2\x96\xAA smile", "5", ""}},
      {1, {"\xE2\x96\xAA smile", "11", "Abs"}},
      {2, {"\xE2\x96\xAA uv", "2", ""}},
      {2, {"\xE2\x96\xAA gone", "", ""}},  // no such map: no count
  };
  for (const Row& row : rows) {
    bool found = false;
    for (const std::string& line : screens[row.screen]) {
      std::vector<std::string> columns = columnsOf(line);
      columns.resize(4);
      found = found || std::vector<std::string>(columns.begin() + 1, columns.end()) == row.columns;
    }
    EXPECT_TRUE(found) << "no line shows " << row.columns[0] << " | " << row.columns[1] << " | " << row.columns[2]
                       << " on screen " << row.screen;
  }
  EXPECT_NE(screens[0][1].find("[Weight]"), std::string::npos);
  EXPECT_NE(lineWith(screens[0], "Tab or 1 2 3 tabs"), "") << "the transfer panel has tabs";
}

}  // namespace
}  // namespace panels_test

namespace panels_test {
namespace {

// A terminal larger than any panel needs costs what the largest panel costs: the same screens, cell
// for cell and byte for byte, on 65535 x 65535 as at the bound, and no more cells than the bound holds.
TEST_F(TerminalScreen, AHugeTerminalDrawsNoMoreThanThePanelCanUse) {
  const ScreenSize bound{modeler::maxPanelColumns, modeler::maxPanelRows};
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back(longName(i));
  std::vector<std::string> written;
  for (ScreenSize size : {bound, ScreenSize{65535, 65535}, ScreenSize{20000, 600}, ScreenSize{1200, 20000}}) {
    ContextSample sample(names);
    ScriptedTerminal terminal(size, {press(Key::pageDown), resize(size.columns, size.rows), press(Key::end)});
    runNormalizeOn(terminal, sample);
    const auto screens = terminal.screens();
    ASSERT_EQ(screens.size(), 4u);
    for (const std::vector<std::string>& screen : screens) {
      EXPECT_EQ(int(screen.size()), bound.rows);
      std::size_t cells = 0;
      for (const std::string& line : screen) cells += std::size_t(modeler::displayWidth(line));
      EXPECT_LE(cells, std::size_t(bound.rows) * std::size_t(bound.columns));
    }
    written.push_back(terminal.written);
  }
  EXPECT_LT(written.front().size(), std::size_t(4) * std::size_t(bound.rows) * std::size_t(bound.columns));
  for (const std::string& text : written) EXPECT_EQ(text, written.front());
}

}  // namespace
}  // namespace panels_test
