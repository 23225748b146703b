// brackwen on inputs that would exhaust the machine or hide part of an
// object: streams without end, more memory than there is, layers that share
// a number, and lists of thousands in a message.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using modeler::typeCode;
namespace fs = std::filesystem;

enum Exit { success = 0, usageError = 2, fileError = 3 };

// A FIFO whose writer gives bytes and then zeros without end, until stopped.
class EndlessFifo {
 public:
  EndlessFifo(const fs::path& path, std::vector<std::uint8_t> head) {
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
    // Read and write, so that opening waits for no reader and a reader never sees the end.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    writer_ = std::thread([this, head = std::move(head)] {
      const std::vector<std::uint8_t> zeros(4096);
      const std::vector<std::uint8_t>* block = &head;
      std::size_t done = 0;
      while (!stop_) {
        ssize_t wrote = ::write(fd_, block->data() + done, block->size() - done);
        if (wrote > 0 && (done += std::size_t(wrote)) == block->size()) block = &zeros, done = 0;
        if (wrote < 0) {
          struct pollfd ready = {fd_, POLLOUT, 0};
          ::poll(&ready, 1, 20);
        }
      }
    });
  }
  ~EndlessFifo() {
    stop_ = true;
    writer_.join();
    ::close(fd_);
  }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

std::vector<std::uint8_t> formHeader(std::uint32_t length) {
  return {'F', 'O', 'R', 'M', std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
          std::uint8_t(length), 'L', 'W', 'O', '2'};
}

class HostileInput : public clitest::Workspace {};

// Refused on the first bytes; a reader that read on would take a GiB first.
TEST_F(HostileInput, AStreamIsRefusedOnItsHeader) {
  struct Case {
    const char* stream;
    std::vector<std::uint8_t> head;  // nothing: /dev/zero
    const char* error;
  };
  const Case cases[] = {
      {"/dev/zero", {}, "/dev/zero: not an LWO2 object: not an IFF FORM (byte 0)"},
      {"a FIFO of 4 GiB by its header", formHeader(0xfffffff0u), "its FORM header gives it 4294967288 bytes, more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const std::string input = c.head.empty() ? "/dev/zero" : path("piped.lwo").string();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", input}, {"falloff", input, "--weight-map", "W"}}) {
      std::optional<EndlessFifo> fifo;
      if (!c.head.empty()) {
        fs::remove(input);
        fifo.emplace(input, c.head);
      }
      Outcome run = this->run(command);
      EXPECT_EQ(run.status, fileError) << run.out << run.err;
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' allocator takes no address-space limit
// Exit 4 is the module's; memory running out while the object is read is the run's failure.
TEST_F(HostileInput, RunningOutOfMemoryIsExitThreeWithAClearMessage) {
  modeler::Object object;
  object.layers.push_back({0, 0, {}, "Many", std::nullopt});
  object.points.resize(2'000'000);  // 24 MB in the file, three times that held
  save("many.lwo", object);
  for (const char* command : {"info", "falloff --weight-map W"}) {
    SCOPED_TRACE(command);
    const std::string line = "ulimit -v 60000; exec " + clitest::quoted(BRACKWEN_CLI_FILE) + " " + command + " " +
                             clitest::quoted(path("many.lwo").string()) + " >" +
                             clitest::quoted(path("stdout").string()) + " 2>" + clitest::quoted(path("stderr").string());
    const int raw = std::system(("sh -c " + clitest::quoted(line)).c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string err = clitest::readText(path("stderr"));
    EXPECT_EQ(WEXITSTATUS(raw), fileError) << err;
    EXPECT_EQ(err, "brackwen: out of memory: the run needed more memory than the system would give\n");
  }
}
#endif

}  // namespace
