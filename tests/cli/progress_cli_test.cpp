// The progress line of a long run: shown on a terminal once the run has
// worked about a second, never with -q or when stderr is not a terminal. The
// object comes through a FIFO, so that the test decides how long reading
// lasts and nothing depends on the machine's speed.
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/cli/cli_runner.h"

namespace {

using modeler::typeCode;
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

modeler::Object lineObject() {
  modeler::Object object;
  object.layers.push_back({0, 0, {}, "Line", std::nullopt});
  for (int i = 0; i < 5; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3, 4}});
  return object;
}

class Progress : public clitest::Workspace {};

TEST_F(Progress, ShownOnATerminalDuringALongRunAndNeverWhenQuietOrRedirected) {
  const std::string objectBytes = clitest::readText(save("line.lwo", lineObject()));
  struct Case {
    const char* name;
    std::vector<std::string> before, after;  // options before the command and after its other options
    bool stderrToFile;
    bool shown;
  };
  for (const Case& c : {Case{"on the terminal", {}, {}, false, true}, Case{"quiet", {}, {"-q"}, false, false},
                        Case{"quiet, before the command", {"--quiet"}, {}, false, false},
                        Case{"stderr to a file", {}, {}, true, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path fifo = path("slow.lwo"), out = path("out.lwo"), errors = path("errors");
    fs::remove(fifo);
    fs::remove(out);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> arguments = c.before;
    for (const char* word : {"falloff", fifo.c_str(), "--weight-map", "Falloff", "-o", out.c_str()}) arguments.push_back(word);
    arguments.insert(arguments.end(), c.after.begin(), c.after.end());
    clitest::TerminalRun run(arguments, c.stderrToFile ? errors.string() : "");
    FifoFeed feed(fifo);
    ASSERT_TRUE(feed.waitForReader()) << run.shown();
    const std::string line = "brackwen: reading " + fifo.string() + "  ";
    if (c.shown) {
      ASSERT_TRUE(run.waitFor(line)) << run.shown();
      EXPECT_TRUE(run.waitFor(line + "2.")) << "the line is drawn again as the time goes on\n" << run.shown();
    } else {
      EXPECT_FALSE(run.waitFor("brackwen: reading", std::chrono::seconds(2))) << run.shown();
    }
    feed.give(objectBytes);
    ASSERT_EQ(run.finish(), 0) << run.shown();
    const std::string shown = run.shown();
    EXPECT_NE(shown.find("wrote " + out.string()), std::string::npos) << shown;
    const std::size_t summary = shown.find("brackwen: reading " + fifo.string() + " ");
    if (c.shown) {
      const std::size_t inAll = shown.find(" in all\r\n");
      EXPECT_NE(summary, std::string::npos) << shown;
      EXPECT_NE(inAll, std::string::npos) << shown;
      EXPECT_NE(shown.find(", running SetWgtByDist 0."), std::string::npos) << shown;
      EXPECT_NE(shown.find(", writing " + out.string() + " 0."), std::string::npos) << shown;
      EXPECT_LT(inAll, shown.find("wrote " + out.string())) << "the summary before the report\n" << shown;
    } else {
      EXPECT_EQ(shown.find("in all"), std::string::npos) << shown;
    }
    if (c.stderrToFile) {
      EXPECT_EQ(clitest::readText(errors), "");
    }
    EXPECT_NE(lwo::readObject(out.string()).object.findMap(typeCode("WGHT"), "Falloff"), nullptr);
  }
}

}  // namespace
