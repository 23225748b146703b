// The progress line of a long run (a command, a picture, info): shown on a
// terminal once the run has worked about a second, never with -q or when
// stderr is not a terminal. The
// object comes through a FIFO, so that the test decides how long reading
// lasts and nothing depends on the machine's speed.
#include <fcntl.h>
#include <sys/stat.h>

#include "cli/system/progress.h"
#include "tests/cli/cli_runner.h"

namespace {

using mesh::typeCode;
namespace fs = std::filesystem;

// The writing end of the FIFO a run reads its object from.
class FifoFeed {
 public:
  explicit FifoFeed(fs::path fifo) : fifo_(std::move(fifo)) {}
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;
  ~FifoFeed() { close(); }

  // Opens the FIFO once the run has opened it for reading; false when it does not in time.
  bool waitForReader(std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      fd_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ >= 0) return ::fcntl(fd_, F_SETFL, 0) == 0;
      if (errno != ENXIO) return false;
      usleep(10000);
    }
    return false;
  }
  // The object's bytes, then the end of the file.
  void give(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) break;
      done += std::size_t(wrote);
    }
    close();
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  fs::path fifo_;
  int fd_ = -1;
};

mesh::Object lineObject() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Line", std::nullopt});
  for (int i = 0; i < 5; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3, 4}});
  const float half = 0.5f;
  auto& reach = object.addMap(typeCode("WGHT"), "Reach", 1);
  for (std::uint32_t p = 0; p < 5; ++p) reach.set(p, &half);
  return object;
}

class Progress : public clitest::Workspace {};

TEST_F(Progress, ShownOnATerminalDuringALongRunAndNeverWhenQuietOrRedirected) {
  const std::string objectBytes = clitest::readText(save("line.lwo", lineObject()));
  const fs::path fifo = path("slow.lwo"), errors = path("errors");
  enum class Command { falloff, show, info };
  struct Case {
    const char* name;
    std::vector<std::string> before, after;  // options before the command and after its other options
    bool stderrToFile;
    bool shown;
    Command command = Command::falloff;
  };
  for (const Case& c : {Case{"on the terminal", {}, {}, false, true}, Case{"quiet", {}, {"-q"}, false, false},
                        Case{"quiet, before the command", {"--quiet"}, {}, false, false},
                        Case{"stderr to a file", {}, {}, true, false},
                        Case{"a picture, on the terminal", {}, {}, false, true, Command::show},
                        Case{"a picture, quiet", {}, {"-q"}, false, false, Command::show},
                        Case{"info, on the terminal", {}, {}, false, true, Command::info}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = path(c.command == Command::show ? "out.png" : "out.lwo");
    fs::remove(fifo);
    fs::remove(out);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> arguments = c.before;
    std::vector<std::string> command;
    switch (c.command) {
      case Command::falloff: command = {"falloff", fifo, "--weight-map", "Falloff", "-o", out}; break;
      case Command::show: command = {"show", fifo, "--map", "weight:Reach", "--size", "64x48", "-o", out}; break;
      case Command::info: command = {"info", fifo}; break;
    }
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.insert(arguments.end(), c.after.begin(), c.after.end());
    clitest::TerminalRun run(arguments, c.stderrToFile ? errors.string() : "");
    FifoFeed feed(fifo);
    ASSERT_TRUE(feed.waitForReader()) << run.shown();
    const std::string line = "brackwen: reading slow.lwo  ";
    if (c.shown) {
      ASSERT_TRUE(run.waitFor(line)) << run.shown();
      EXPECT_TRUE(run.waitFor(line + "2.")) << "the line is drawn again as the time goes on\n" << run.shown();
    } else {
      EXPECT_FALSE(run.waitFor("brackwen: reading", std::chrono::seconds(2))) << run.shown();
    }
    feed.give(objectBytes);
    ASSERT_EQ(run.finish(), 0) << run.shown();
    const std::string shown = run.shown();
    const std::size_t report =
        shown.find(c.command == Command::info ? "layers:\r\n  1  \"Line\"" : "wrote " + out.string());
    EXPECT_NE(report, std::string::npos) << shown;
    if (c.shown) {
      const std::size_t summary = shown.find("brackwen: reading slow.lwo ");
      const std::size_t inAll = shown.find(" in all\r\n", summary);
      ASSERT_NE(summary, std::string::npos) << shown;
      ASSERT_NE(inAll, std::string::npos) << shown;
      const std::string phases = shown.substr(summary, inAll - summary);
      if (c.command != Command::info) {
        EXPECT_NE(phases.find(c.command == Command::show ? ", drawing " : ", running SetWgtByDist "), std::string::npos)
            << phases;
        EXPECT_NE(phases.find(", writing " + out.filename().string() + " "), std::string::npos) << phases;
      }
      EXPECT_LT(inAll, report) << "the summary before the report\n" << shown;
    } else {
      EXPECT_EQ(shown.find("in all"), std::string::npos) << shown;
    }
    if (c.stderrToFile) {
      EXPECT_EQ(clitest::readText(errors), "");
    }
    EXPECT_EQ(fs::is_regular_file(out), c.command != Command::info);
  }
}

// Names in the line are short enough for a terminal, and cut between characters.
TEST(ProgressLine, NamesAFileByItsNameCutShort) {
  std::string accented;
  for (int i = 0; i < 20; ++i) accented += "\xc3\xa9";  // 40 bytes
  const struct {
    std::string path, shown;
  } cases[] = {{"/models/arm.lwo", "arm.lwo"},
               {"arm.lwo", "arm.lwo"},
               {"/models/" + std::string(40, 'a'), std::string(40, 'a')},
               {"/models/" + std::string(50, 'a') + ".lwo", std::string(37, 'a') + "..."},
               {accented + "x.lwo", accented.substr(0, 36) + "..."}};
  for (const auto& c : cases) EXPECT_EQ(cli::fileInPhase(c.path), c.shown) << c.path;
}

// A phase of a known size tells the share done and, once a share is done, the time left at the rate so far.
TEST(ProgressLine, TellsTheShareDoneAndTheTimeLeft) {
  using namespace std::chrono_literals;
  const struct {
    cli::Progress::Share share;
    cli::Progress::Duration spent;
    const char* text;
  } cases[] = {
      {{0, 100}, 1s, "0%"},
      {{50, 100}, 2s, "50%, about 2 s left"},
      {{25, 100}, 3s, "25%, about 9 s left"},
      {{99, 100}, 100ms, "99%, about 1 s left"},  // never less than a second
      {{5, 1000}, 4s, "0%"},                       // too little done to tell the rate by
      {{100, 100}, 1s, "100%"},
      {{130, 100}, 1s, "100%"},  // an estimated size the work went past
  };
  for (const auto& c : cases) EXPECT_EQ(cli::shareText(c.share, c.spent), c.text) << c.share.done << " of " << c.share.size;
}

// The line shows what the phase's meter, or its work's telling, says; a phase
// that knows no size shows its time alone.
TEST(ProgressLine, ShowsThePhasesShareAsItsWorkGoesOn) {
  std::FILE* terminal = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  auto drawn = [&] {
    std::fflush(terminal);
    std::rewind(terminal);
    std::string text;
    for (int c; (c = std::fgetc(terminal)) != EOF;) text += char(c);
    std::fseek(terminal, 0, SEEK_END);
    return text;
  };
  // Whether the lines drawn after the first that starts with phase come to show part.
  auto showsAfter = [&](const std::string& phase, const std::string& part) {
    for (int i = 0; i < 200; ++i) {
      const std::string text = drawn();
      const std::size_t at = text.find("brackwen: " + phase + "  ");
      if (at != std::string::npos && text.find(part, at) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  };
  {
    cli::Progress progress(terminal, std::chrono::milliseconds(0));
    std::atomic<std::uint64_t> written{30};
    progress.phase("copying 2 maps", [&] { return cli::Progress::Share{written.load(), 120}; });
    EXPECT_TRUE(showsAfter("copying 2 maps", " s  25%")) << drawn();
    written = 90;
    EXPECT_TRUE(showsAfter("copying 2 maps", " s  75%")) << drawn();
    progress.phase("reading big.lwo");
    progress.tell(1, 4);
    EXPECT_TRUE(showsAfter("reading big.lwo", " s  25%")) << drawn();
    progress.phase("writing");
    EXPECT_TRUE(showsAfter("writing", " s")) << drawn();
    progress.finish();
  }
  const std::string all = drawn();
  const std::size_t writing = all.find("brackwen: writing  ");
  ASSERT_NE(writing, std::string::npos) << all;
  EXPECT_EQ(all.find('%', writing), std::string::npos) << all.substr(writing);
  std::fclose(terminal);
}

}  // namespace
