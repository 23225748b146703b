// The panels shown in a terminal by the command line: a user ticks maps with
// the panel's keys and the written object holds the choice; the panel goes
// to the terminal itself whatever the output is redirected to.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using mesh::typeCode;

class PanelOnTheTerminal : public clitest::Workspace {
 protected:
  // Runs brackwen on a pseudo-terminal, types keys once the panel shows, and
  // returns everything the terminal showed and the exit status.
  std::pair<std::string, int> runOnTerminal(const std::vector<std::string>& arguments, const std::string& keys) {
    int master = -1;
    struct winsize size = {40, 100, 0, 0};
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
      std::vector<char*> argv;
      std::string program = BRACKWEN_CLI_FILE;
      argv.push_back(program.data());
      std::vector<std::string> copies = arguments;
      for (auto& argument : copies) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    std::string shown;
    bool typed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd ready = {master, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program closed the terminal
        shown.append(buffer, std::size_t(n));
      }
      if (!typed && shown.find("Esc cancel") != std::string::npos) {
        for (char key : keys) {
          (void)!write(master, &key, 1);
          usleep(20000);
        }
        typed = true;
      }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
};

TEST_F(PanelOnTheTerminal, KeysOnThePanelChooseWhatIsWritten) {
  std::string object = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  // '2' shows the morph tab, 'q' ticks all of it, Enter confirms.
  auto [shown, status] = runOnTerminal(
      {"transfer", object, "--fg", "2", "--bg", "1", "-o", path("out.lwo").string()}, "2q\r");
  ASSERT_EQ(status, 0) << shown;
  EXPECT_NE(shown.find("Brackwen(BGtoFG)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Bulge"), std::string::npos) << "the morph tab lists the morph\n" << shown;
  EXPECT_NE(shown.find("MORF \"Bulge\": 4 points set"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("WGHT"), std::string::npos) << "nothing on the weight tab was ticked\n" << shown;
  auto written = lwo::readObject(path("out.lwo").string());
  EXPECT_EQ(written.object.findMap(typeCode("MORF"), "Bulge")->pointValueCount(), 8u);
}

TEST_F(PanelOnTheTerminal, EscapeCancelsAndNothingIsWritten) {
  std::string object = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  auto [shown, status] = runOnTerminal(
      {"transfer", object, "--fg", "2", "--bg", "1", "-o", path("out.lwo").string()}, "q\x1b");
  EXPECT_EQ(status, 1) << "a cancelled panel is no success\n" << shown;
  EXPECT_NE(shown.find("cancelled; nothing written"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("nothing changed"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

// What choosing a map would do is said before the panel asks: here the
// target layer holds no values where the source layer has its weights.
TEST_F(PanelOnTheTerminal, WarningsOfTheListedMapsComeBeforeThePanel) {
  std::string object = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  auto [shown, status] = runOnTerminal({"transfer", object, "--fg", "1", "--bg", "2"}, "\x1b");
  EXPECT_EQ(status, 1) << shown;
  const std::size_t warning = shown.find("warning: WGHT \"Elbow\": the source has no values on the 12 matched points");
  ASSERT_NE(warning, std::string::npos) << shown;
  EXPECT_LT(warning, shown.find("Brackwen(BGtoFG)")) << shown;
}

// During --sample surface the object holds a temporary layer of sampled
// values; the panel counts what the source and the target hold, without it.
TEST_F(PanelOnTheTerminal, CountsWhatTheSourceAndTargetHoldWhileSampling) {
  const std::string garment = BRACKWEN_SOURCE_DIR "/examples/garment.lwo", body = BRACKWEN_SOURCE_DIR "/examples/body.lwo";
  auto [shown, status] = runOnTerminal({"transfer", garment, "--from", body, "--sample", "surface"}, "\x1b");
  EXPECT_EQ(status, 1) << shown;
  auto lastLineWith = [&shown = shown](const std::string& text) {
    const std::size_t at = shown.rfind(text);
    if (at == std::string::npos) return std::string();
    return shown.substr(at, shown.find('\x1b', at) - at);
  };
  // The body holds Shoulder on 108 points and Elbow on 36, the garment neither; 40 and 24 are sampled.
  for (const auto& [name, count] : {std::pair<std::string, std::string>{"Shoulder", " 108\xE2\x94\x82"},
                                     {"Elbow", " 36\xE2\x94\x82"}}) {
    const std::string line = lastLineWith(name);
    ASSERT_GE(line.size(), count.size()) << shown;
    EXPECT_EQ(line.substr(line.size() - count.size()), count) << line;
  }
}

}  // namespace

namespace {

std::string longMapName(int i) {
  return "Character_Arm_UpperTwist_Deform_" + std::to_string(i) + (i % 2 == 0 ? "_L" : "_R");
}

// 40 weight maps with long names on four points; map i holds values on i % 4 + 1 of them.
mesh::Object manyMapsObject() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Body", std::nullopt});
  for (int i = 0; i < 4; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3}});
  for (int m = 0; m < 40; ++m) {
    auto& map = object.addMap(typeCode("WGHT"), longMapName(m), 1);
    for (int p = 0; p <= m % 4; ++p) {
      float value = 0.25f * float(p + 1);
      map.set(std::uint32_t(p), &value);
    }
  }
  return object;
}

class PanelOnASmallTerminal : public clitest::Workspace {};

// The panel goes to the terminal itself, whatever standard output and
// standard error are redirected to; the results go where standard output does.
TEST_F(PanelOnASmallTerminal, ManyLongNamesScrollAndRedirectedOutputNeverTakesThePanel) {
  struct Redirection {
    const char* what;
    bool stdoutToFile;
  };
  for (Redirection redirection : {Redirection{"2>err", false}, Redirection{">out 2>err", true}}) {
    SCOPED_TRACE(redirection.what);
    auto object = save("many.lwo", manyMapsObject());
    clitest::TerminalRun::Setting setting;
    setting.rows = 20;
    setting.columns = 80;
    setting.stderrFile = path("err").string();
    if (redirection.stdoutToFile) setting.stdoutFile = path("out").string();
    clitest::TerminalRun run({"normalize", object.string(), "-o", path("result.lwo").string()}, setting);
    ASSERT_TRUE(run.waitFor("Esc cancel")) << run.shown();
    EXPECT_NE(run.shown().find(longMapName(0)), std::string::npos) << "full names\n" << run.shown();
    EXPECT_NE(run.shown().find("rows 1-14 of 40"), std::string::npos) << run.shown();
    EXPECT_EQ(run.shown().find(longMapName(14)), std::string::npos) << "row 14 is below the screen\n" << run.shown();

    run.send("\x1b[F");  // End
    ASSERT_TRUE(run.waitFor("rows 27-40 of 40")) << run.shown();
    std::string last = run.shown().substr(run.shown().rfind("\x1b[H"));
    EXPECT_NE(last.find("Normalize Weight Maps"), std::string::npos) << "the title stays\n" << last;
    EXPECT_NE(last.find("points"), std::string::npos) << last;
    EXPECT_NE(last.find("> "), std::string::npos) << last;
    std::size_t cursorLine = last.find("> ");
    std::string cursorRow = last.substr(cursorLine, last.find("\x1b[K", cursorLine) - cursorLine);
    EXPECT_NE(cursorRow.find(longMapName(39)), std::string::npos) << cursorRow;
    EXPECT_EQ(cursorRow.substr(cursorRow.size() - 2), " 4") << "map 39 holds 4 points\n" << cursorRow;
    run.send(" ");
    run.send("\r");
    EXPECT_EQ(run.finish(), 0) << run.shown();

    std::string err = clitest::readText(path("err"));
    EXPECT_EQ(err, "") << "nothing of the panel in the redirected standard error";
    std::string results = redirection.stdoutToFile ? clitest::readText(path("out")) : run.shown();
    // Its fourth point holds 1 already, which the normalization writes as it was.
    EXPECT_NE(results.find("WGHT \"" + longMapName(39) + "\": 3 points set"), std::string::npos) << results;
    if (redirection.stdoutToFile) {
      EXPECT_EQ(results.find('\x1b'), std::string::npos) << results;
      EXPECT_EQ(run.shown().find("points set"), std::string::npos) << "the results are not on the terminal";
    }
    auto written = lwo::readObject(path("result.lwo").string()).object;
    float value = 0;
    ASSERT_TRUE(written.findMap(typeCode("WGHT"), longMapName(39))->get(3, &value));
    EXPECT_EQ(value, 1.0f);
    ASSERT_TRUE(written.findMap(typeCode("WGHT"), longMapName(38))->get(2, &value));
    EXPECT_EQ(value, 0.75f) << "map 38 was not chosen";
    std::filesystem::remove(path("result.lwo"));
  }
}

// A run ended by a signal while its panel is shown leaves the terminal as
// the shell had it: reading lines, echoing, on its own screen.
TEST_F(PanelOnASmallTerminal, ASignalThatEndsTheRunGivesTheTerminalBack) {
  auto object = save("many.lwo", manyMapsObject());
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    clitest::TerminalRun run({"normalize", object.string(), "-o", path("result.lwo").string()});
    ASSERT_TRUE(run.waitFor("Esc cancel")) << run.shown();
    EXPECT_FALSE(run.inLineMode()) << "the panel reads keys one by one";
    run.signal(signal);
    EXPECT_TRUE(run.waitFor("\x1b[?1049l")) << run.shown();
    EXPECT_TRUE(run.inLineMode());
    EXPECT_EQ(run.finish(), -1) << "the signal ended the run";
    EXPECT_FALSE(std::filesystem::exists(path("result.lwo")));
  }
}

}  // namespace

namespace {

class CancelledPanel : public clitest::Workspace {};

// Cancelled on the terminal (Esc) or by --cancel, the run says so rather
// than that nothing changed, and ends with exit status 1, outcome "cancelled".
TEST_F(CancelledPanel, TheRunSaysCancelled) {
  const std::string arm = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  const std::vector<std::string> commands[] = {
      {"transfer", arm, "--fg", "2", "--bg", "1", "--choose", "all", "--cancel"},
      {"normalize", arm, "--fg", "1", "--cancel"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> arguments = command;
    arguments.insert(arguments.end(), {"-o", path("out.lwo").string()});
    clitest::Outcome text = run(arguments);
    EXPECT_EQ(text.status, 1) << command[0] << "\n" << text.err;
    EXPECT_NE(text.out.find("cancelled; nothing written"), std::string::npos) << command[0] << "\n" << text.out;
    arguments.insert(arguments.end(), {"--report", "json"});
    clitest::Outcome json = run(arguments);
    EXPECT_EQ(json.status, 1) << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out).value("note", ""), "cancelled; nothing written") << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out).value("outcome", ""), "cancelled") << json.out;
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
  }
}

}  // namespace
