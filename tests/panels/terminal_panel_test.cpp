// The panels shown in a terminal: a pseudo-terminal plays the user's
// keyboard and screen while the panel call runs on a thread of its own.
#ifndef _WIN32

#include "modeler/terminal_panel.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{40, 100, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0; }
  int slave() const { return slave_; }

  void type(std::string_view keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  void resize(unsigned short rows, unsigned short columns) {
    winsize size{rows, columns, 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // The screen drawn last, once it shows every text asked for.
  std::string screenShowing(std::initializer_list<std::string_view> texts) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::string screen = lastScreen();
      bool all = true;
      for (std::string_view text : texts) all = all && screen.find(text) != std::string::npos;
      if (all) return screen;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ADD_FAILURE() << "the screen never showed what was expected; it shows:\n" << screen;
        return screen;
      }
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, int(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) output_.append(buffer, std::size_t(got));
    }
  }

  bool rawMode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
  }

  const std::string& output() const { return output_; }

 private:
  std::string lastScreen() const {
    std::size_t home = output_.rfind("\x1b[H");
    return home == std::string::npos ? output_ : output_.substr(home + 3);
  }
  int master_ = -1, slave_ = -1;
  std::string output_;
};

std::string lineWith(const std::string& screen, std::string_view text) {
  std::size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  std::size_t begin = screen.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return screen.substr(begin, screen.find('\r', at) - begin);
}

constexpr std::string_view check = "\xE2\x9C\x93";

class TerminalPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    testheap::reset();
    ASSERT_TRUE(terminal.ok());
  }
  void TearDown() override { EXPECT_EQ(testheap::state().held.size(), 0u); }

  // Runs the panel call on its own thread, with its own toolkit, the way a
  // Modeler runs one activation.
  template <typename Call>
  std::future<int> show(Call call) {
    return std::async(std::launch::async, [this, call] {
      modeler::PanelToolkit toolkit;
      toolkit.beginActivation();
      toolkit.enqueue(modeler::terminalDriver(modeler::terminalOnDescriptors(terminal.slave(), terminal.slave())));
      int result = call(modeler::PanelToolkit::global());
      toolkit.endActivation();
      misuse = toolkit.misuse().has_value();
      return result;
    });
  }

  PseudoTerminal terminal;
  bool misuse = false;
};

TEST_F(TerminalPanel, TransferPanelShowsTabsRowsAndMarksAndTakesItsKeys) {
  CatalogSample sample({"SubPatch Weight", "arm", "leg", "sel"}, {"smile", "frown"}, {"uv"}, 3, 2, true);
  std::future<int> result = show([&](GlobalFunc* global) { return chooseCatalogMaps(global, &sample.catalog, 2600); });

  std::string screen = terminal.screenShowing({"Brackwen(BGtoFG)", "sel"});
  EXPECT_NE(screen.find("[Weight]  Morph   UV"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E] select all  [\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4] clear all"),
            std::string::npos)
      << "the buttons' labels as the user reads them, and what they do\n" << screen;
  EXPECT_NE(lineWith(screen, "Weight map").find("type"), std::string::npos) << screen;
  EXPECT_EQ(lineWith(screen, "SubPatch Weight").substr(0, 2), "> ") << "the cursor starts on row 0\n" << screen;
  EXPECT_NE(lineWith(screen, "SubPatch Weight").find("Sub"), std::string::npos) << screen;
  EXPECT_NE(lineWith(screen, "\xE2\x96\xAA sel").find("Sel"), std::string::npos) << screen;
  EXPECT_EQ(lineWith(screen, "arm").find(check), std::string::npos) << screen;
  EXPECT_EQ(terminal.output().find('\x03'), std::string::npos) << "markup bytes never reach the terminal";
  EXPECT_EQ(modeler::showText(terminal.output()).encoding, modeler::TextEncoding::utf8);
  EXPECT_TRUE(terminal.rawMode());

  terminal.type(" ");  // click row 0
  screen = terminal.screenShowing({"SubPatch Weight"});
  screen = terminal.screenShowing({std::string(check) + " \xE2\x94\x82 \xE2\x96\xAA SubPatch"});
  terminal.type("jjs");  // Shift-click row 2: rows 0 to 2 take row 0's mark
  screen = terminal.screenShowing({"> " + std::string(check) + " \xE2\x94\x82 \xE2\x96\xAA leg"});
  EXPECT_NE(lineWith(screen, "arm").find(check), std::string::npos) << screen;
  EXPECT_EQ(lineWith(screen, "\xE2\x96\xAA sel").find(check), std::string::npos) << screen;

  terminal.type("2");  // the module's key for the morph tab
  screen = terminal.screenShowing({"[Morph]", "frown"});
  EXPECT_NE(screen.find("\n3 ticked"), std::string::npos) << "the weight tab's ticks, not shown\n" << screen;
  terminal.type("q");  // select all on the tab shown
  screen = terminal.screenShowing({std::string(check) + " \xE2\x94\x82 \xE2\x96\xAA frown", "\n5 ticked"});
  terminal.type("Q");
  screen = terminal.screenShowing({"\"Q\" does nothing here"});
  terminal.type("\x1b[C");  // Right: the UV tab
  screen = terminal.screenShowing({"[UV]", "uv", "\n5 ticked"});
  terminal.type("\r");

  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_FALSE(misuse);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(sample.choice(1), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(sample.choice(2), (std::vector<int32_t>{0}));
  EXPECT_EQ(sample.catalog.catalogFlags, catalogHasBaseEntry | catalogWeightChosen | catalogMorphChosen);
  EXPECT_FALSE(terminal.rawMode()) << "the terminal is restored";
}

TEST_F(TerminalPanel, EscCancelsAndTheClicksStay) {
  ContextSample sample({"arm", "\x98\x72"});  // the second name in Shift-JIS
  std::future<int> result = show([&](GlobalFunc* global) { return chooseWeightMaps(global, &sample.context, 2600); });
  std::string screen = terminal.screenShowing({"Normalize Weight Maps", "\xE8\x85\x95"});
  EXPECT_EQ(screen.find("Tab"), std::string::npos) << "a panel without tabs offers none\n" << screen;
  EXPECT_NE(screen.find("[\xE5\x85\xA8\xE9\x81\xB8\xE6\x8A\x9E] select all  [\xE5\x85\xA8\xE8\xA7\xA3\xE9\x99\xA4] clear all"),
            std::string::npos)
      << "Shift-JIS labels decoded, and glossed alike\n" << screen;
  EXPECT_EQ(modeler::showText(terminal.output()).encoding, modeler::TextEncoding::utf8)
      << "the terminal gets UTF-8 only";
  terminal.type("\x1b[B ");  // Down, click
  screen = terminal.screenShowing({"> " + std::string(check) + " \xE2\x94\x82 \xE2\x96\xAA \xE8\x85\x95"});
  terminal.type("1");  // not a key of this panel
  screen = terminal.screenShowing({"\"1\" does nothing here"});
  terminal.type("\x1b");

  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  EXPECT_FALSE(misuse);
  EXPECT_EQ(sample.choice(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(sample.context.chosenCount, -7);
  EXPECT_FALSE(terminal.rawMode());
}

// A terminal made smaller while the panel waits for a key: the panel draws
// itself again to the new size at once, the keys then page by the new height.
TEST_F(TerminalPanel, TheScreenFollowsTheTerminalsSize) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("map " + std::to_string(i));
  ContextSample sample(names);
  std::future<int> result = show([&](GlobalFunc* global) { return chooseWeightMaps(global, &sample.context, 2600); });
  terminal.screenShowing({"rows 1-34 of 40"});  // 40 rows, 6 of them the frame
  terminal.resize(12, 60);
  terminal.screenShowing({"rows 1-6 of 40"});
  terminal.type("\x1b[6~");  // PageDown
  std::string screen = terminal.screenShowing({"rows 7-12 of 40"});
  EXPECT_EQ(lineWith(screen, "map 6").substr(0, 2), "> ") << screen;
  terminal.type(" \r");
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(sample.context.chosenCount, 1);
  EXPECT_EQ(sample.choice()[6], 1);
}

TEST_F(TerminalPanel, TheEndOfInputCancels) {
  ContextSample sample({"arm"});
  int fromFile[2];
  ASSERT_EQ(pipe(fromFile), 0);
  ASSERT_EQ(write(fromFile[1], "q", 1), 1);
  close(fromFile[1]);
  int screen[2];
  ASSERT_EQ(pipe(screen), 0);
  modeler::PanelToolkit toolkit;
  toolkit.beginActivation();
  toolkit.enqueue(modeler::terminalDriver(modeler::terminalOnDescriptors(fromFile[0], screen[1])));
  EXPECT_EQ(chooseWeightMaps(modeler::PanelToolkit::global(), &sample.context, 2600), 0);
  toolkit.endActivation();
  EXPECT_FALSE(toolkit.misuse());
  EXPECT_EQ(sample.choice(), std::vector<int32_t>{1});
  close(fromFile[0]);
  close(screen[0]);
  close(screen[1]);
}

}  // namespace
}  // namespace panels_test

#endif
