// The transfer's panel shown in a terminal by the command line: a user ticks
// maps with the panel's keys and the written object holds the choice.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/cli/cli_runner.h"

namespace {

using modeler::typeCode;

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
  EXPECT_EQ(status, 0) << shown;
  EXPECT_NE(shown.find("nothing changed; nothing written"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

// What choosing a map would do is said before the panel asks: here the
// target layer holds no values where the source layer has its weights.
TEST_F(PanelOnTheTerminal, WarningsOfTheListedMapsComeBeforeThePanel) {
  std::string object = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  auto [shown, status] = runOnTerminal({"transfer", object, "--fg", "1", "--bg", "2"}, "\x1b");
  EXPECT_EQ(status, 0) << shown;
  const std::size_t warning = shown.find("warning: WGHT \"Elbow\": the source has no values on the 12 matched points");
  ASSERT_NE(warning, std::string::npos) << shown;
  EXPECT_LT(warning, shown.find("Brackwen(BGtoFG)")) << shown;
}

}  // namespace
